// Arbitrary node contents through the readers and the five getters. Each
// result is checked against what the node holds, worked out here from the
// rules the readers follow rather than from their code. An input whose
// first byte is a fault's marker (0xf0 and up) reads a node with that
// fault instead: every reader must answer -errno of the open or read that
// failed (-EINVAL for a null path), every getter -2 and the zone its
// failure text. The last byte chooses readChar's limit, a negative one or
// a null buffer too.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzNode.h"
#include "NodeAccess.h"
#include "NodePaths.h"
#include "Touchscreen.h"

using ::android::hardware::hidl_string;
using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
using fuzznode::check;
using fuzznode::Fault;

namespace {

constexpr size_t kIntTextSize = 20;
constexpr size_t kGestureTextSize = 20;
constexpr size_t kZoneLimit = 64;
constexpr uint8_t kFaultMarker = 0xf0;
constexpr char kZoneFailure[] = "fail to getEdgeGridZone";

// The text a reader of |limit| bytes sees: those bytes up to the first zero.
std::string textOf(const std::string& node, size_t limit) {
    std::string head = node.substr(0, limit);
    return head.substr(0, head.find('\0'));
}

// The atoi rule on the first 20 bytes, saturated to 32 bits.
int32_t expectedInt(const std::string& node) {
    std::string text = textOf(node, kIntTextSize);
    long long value = strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A getter's code for what readInt read from the node: a negative number
// is unreadable, as a failed read is; 0..|highest| is the state.
int32_t expectedCode(int32_t read, int32_t highest) {
    if (read < 0) return -2;
    return read <= highest ? read : -1;
}

int32_t expectedGesture(const std::string& node) {
    std::string text = textOf(node, kGestureTextSize);
    if (text.compare(0, 6, "enable") == 0) return 1;
    if (text.compare(0, 7, "disable") == 0) return 0;
    return -1;
}

void checkReadChar(const std::string& node, size_t limit) {
    // Exactly the size the contract asks for, so ASan sees any byte beyond.
    std::unique_ptr<char[]> buf(new char[limit + 1]);
    memset(buf.get(), 'x', limit);
    buf[limit] = '\0';
    check(readChar(EDGE_GRIDZONE_PATH, buf.get(), static_cast<int32_t>(limit)) == 0,
          "readChar failed on a readable node");
    size_t copied = std::min(limit, node.size());
    check(memcmp(buf.get(), node.data(), copied) == 0, "readChar changed the node's bytes");
    for (size_t i = copied; i <= limit; ++i) {
        check(buf[i] == '\0', "readChar left bytes beyond the text uncleared");
    }
}

void checkZone(Touchscreen& screen, const std::string& node) {
    int calls = 0;
    screen.getEdgeGridZone([&](const hidl_string& zone) {
        ++calls;
        check(zone.size() <= kZoneLimit, "the zone is longer than 64 bytes");
        check(std::string(zone.c_str(), zone.size()) == textOf(node, kZoneLimit),
              "the zone is not the node's text up to its first zero byte");
    });
    check(calls == 1, "getEdgeGridZone did not call back exactly once");
}

// readChar's limit: a last byte below 200 gives 0..99, over the sizes the
// callers use and beyond; 200..254 a negative limit; 255 a null buffer.
struct ReadCharCase {
    int32_t limit;
    bool nullBuffer;
};

ReadCharCase readCharCase(const uint8_t* data, size_t size) {
    uint8_t last = size == 0 ? 0 : data[size - 1];
    if (last == 255) return {5, true};
    if (last >= 200) return {199 - last, false};
    return {last % 100, false};
}

// Arguments readChar must refuse: -EINVAL, the buffer untouched.
bool checkReadCharRefuses(ReadCharCase c) {
    if (!c.nullBuffer && c.limit >= 0) return false;
    char buf[8] = "xxxxxxx";
    check(readChar(EDGE_GRIDZONE_PATH, c.nullBuffer ? nullptr : buf, c.limit) == -EINVAL,
          "readChar took a null buffer or a negative limit");
    check(std::string(buf) == "xxxxxxx", "a refused readChar wrote to the buffer");
    return true;
}

void checkHealthy(Touchscreen& screen, const std::string& node, ReadCharCase c) {
    int32_t number = readInt(BIGPALM_PATH);
    check(number == expectedInt(node), "readInt differs from the atoi rule");

    int32_t gesture = screen.getDoubleGesture();
    check(gesture >= -2 && gesture <= 1, "getDoubleGesture out of range");
    check(gesture == expectedGesture(node), "getDoubleGesture misread the text");
    int32_t palm = screen.getBigPalm();
    check(palm >= -2 && palm <= 2, "getBigPalm out of range");
    check(palm == expectedCode(number, 2), "getBigPalm mapped the number wrongly");
    int32_t edge = screen.getEdgeInhibition();
    check(edge >= -2 && edge <= 3, "getEdgeInhibition out of range");
    check(edge == expectedCode(number, 3), "getEdgeInhibition mapped the number wrongly");
    int32_t pen = screen.getPenMode();
    check(pen >= -2 && pen <= 1, "getPenMode out of range");
    check(pen == expectedCode(number, 1), "getPenMode mapped the number wrongly");

    checkZone(screen, node);
    if (!checkReadCharRefuses(c)) checkReadChar(node, static_cast<size_t>(c.limit));
}

// What a reader of |limit| bytes must answer on the failing node.
int32_t expectedFailure(Fault fault, size_t limit) {
    return fault == Fault::kNullPath ? -EINVAL : fuzznode::probeRead(limit);
}

void checkFailing(Touchscreen& screen, Fault fault, ReadCharCase c) {
    int32_t error = expectedFailure(fault, kIntTextSize);
    check(error < 0, "the fault left the node readable");
    check(readInt(BIGPALM_PATH) == error, "readInt did not answer the failed step's -errno");
    check(screen.getDoubleGesture() == (expectedFailure(fault, kGestureTextSize) < 0 ? -2 : -1),
          "getDoubleGesture did not answer -2 for a node it cannot read");
    check(screen.getBigPalm() == -2, "getBigPalm did not answer -2 for a node it cannot read");
    check(screen.getEdgeInhibition() == -2,
          "getEdgeInhibition did not answer -2 for a node it cannot read");
    check(screen.getPenMode() == -2, "getPenMode did not answer -2 for a node it cannot read");
    int calls = 0;
    screen.getEdgeGridZone([&](const hidl_string& zone) {
        ++calls;
        bool failed = expectedFailure(fault, kZoneLimit) < 0;
        check(std::string(zone.c_str(), zone.size()) == (failed ? kZoneFailure : ""),
              "getEdgeGridZone did not give its failure text for a node it cannot read");
    });
    check(calls == 1, "getEdgeGridZone did not call back exactly once");
    if (checkReadCharRefuses(c)) return;
    size_t limit = static_cast<size_t>(c.limit);
    std::unique_ptr<char[]> buf(new char[limit + 1]);
    memset(buf.get(), 'x', limit);
    buf[limit] = '\0';
    check(readChar(EDGE_GRIDZONE_PATH, buf.get(), c.limit) == expectedFailure(fault, limit),
          "readChar did not answer the failed step's -errno");
    for (size_t i = 0; i <= limit; ++i)
        check(buf[i] == '\0', "a failed readChar left bytes uncleared");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Touchscreen* screen = new Touchscreen();
    // A callback that is not there is refused, whatever the node.
    screen->getEdgeGridZone(nullptr);
    ReadCharCase c = readCharCase(data, size);
    auto fault = Fault::kNone;
    if (size > 0 && data[0] >= kFaultMarker && data[0] - kFaultMarker < fuzznode::kFaultCount) {
        fault = static_cast<Fault>(data[0] - kFaultMarker);
    }
    // A file-size limit takes nothing from a read: that node is healthy here.
    if (fault == Fault::kNone || fault == Fault::kShortWrite) {
        std::string node(reinterpret_cast<const char*>(data), size);
        fuzznode::replace(node.data(), node.size());
        checkHealthy(*screen, node, c);
    } else {
        fuzznode::setFault(fault);
        checkFailing(*screen, fault, c);
        fuzznode::replace("", 0);
    }
    return 0;
}
