// Arbitrary texts to setEdgeGridZone and arbitrary values to the integer and
// pen setters, each on a node that the input may also make fail. After each
// call on a healthy node, the node must hold exactly what the rules give:
// the zone text up to its first zero byte, an integer as "%d\n", a pen
// command of three characters. On a failing node the setter must answer
// false (writeInt: -errno of the step that failed, -EIO for a write taken
// short) and must not make a missing node.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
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

// Past the longest write (a zone of 300 bytes), so that every length of a
// short write can be chosen.
constexpr size_t kSizeLimitMost = 320;

std::string intText(int32_t value) {
    char text[16];
    snprintf(text, sizeof(text), "%d\n", value);
    return text;
}

const char* penCommand(bool enable, int32_t type) {
    if (!enable) return "0,0";
    return type == 1 ? "1,1" : "1,0";
}

// One call: the bytes it must write, and the call itself, which answers 0
// or -errno (the setters: 0 or -1, for true or false).
struct Call {
    std::string bytes;
    std::function<int32_t()> run;
    bool answersErrno;
    const char* what;
};

std::function<int32_t()> setter(std::function<bool()> call) {
    return [call] { return call() ? 0 : -1; };
}

Call chooseCall(Touchscreen& screen, FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: {
            std::string zone = input.ConsumeRandomLengthString(300);
            // Built with its length, so zero bytes inside reach the setter.
            return {zone.substr(0, zone.find('\0')), setter([&screen, zone] {
                        return screen.setEdgeGridZone(hidl_string(zone.data(), zone.size()));
                    }),
                    false, "setEdgeGridZone did not write the text up to its first zero byte"};
        }
        case 1: {
            int32_t value = input.ConsumeIntegral<int32_t>();
            return {intText(value), setter([&screen, value] { return screen.setBigPalm(value); }),
                    false, "setBigPalm wrote wrongly"};
        }
        case 2: {
            int32_t value = input.ConsumeIntegral<int32_t>();
            return {intText(value),
                    setter([&screen, value] { return screen.setEdgeInhibition(value); }), false,
                    "setEdgeInhibition wrote wrongly"};
        }
        case 3: {
            bool enable = input.ConsumeBool();
            return {enable ? "1\n" : "0\n",
                    setter([&screen, enable] { return screen.setDoubleGesture(enable); }), false,
                    "setDoubleGesture wrote wrongly"};
        }
        case 4: {
            bool enable = input.ConsumeBool();
            int32_t type = input.ConsumeIntegral<int32_t>();
            return {penCommand(enable, type),
                    setter([&screen, enable, type] { return screen.setPenMode(enable, type); }),
                    false, "setPenMode wrote the wrong command"};
        }
        default: {
            int32_t value = input.ConsumeIntegral<int32_t>();
            return {intText(value), [value] { return int32_t(writeInt(GESTURE_PATH, value)); },
                    true, "writeInt wrote wrongly"};
        }
    }
}

// What a write of |length| bytes answers on a node with |fault|, and the
// bytes the node then holds (a plain file keeps what a short write wrote).
int32_t expectedAnswer(Fault fault, size_t length, size_t sizeLimit) {
    switch (fault) {
        case Fault::kNone:
            return 0;
        case Fault::kMissing:
            return -ENOENT;
        case Fault::kDirectory:
            return -EISDIR;
        case Fault::kUnreadable:
            return -EACCES;
        case Fault::kShortWrite:
            // A write of nothing is whole under any limit.
            if (length == 0 || sizeLimit >= length) return 0;
            return sizeLimit == 0 ? -EFBIG : -EIO;
        case Fault::kFailingIo:
            return length == 0 ? 0 : -EIO;
        case Fault::kNullPath:
            return -EINVAL;
    }
    return 0;
}

void oneCall(Touchscreen& screen, FuzzedDataProvider& input) {
    Call call = chooseCall(screen, input);
    // Taken after the call's own bytes; an input that runs out chooses none.
    auto fault =
            static_cast<Fault>(input.ConsumeIntegralInRange<uint8_t>(0, fuzznode::kFaultCount - 1));
    size_t sizeLimit = input.ConsumeIntegralInRange<size_t>(0, kSizeLimitMost);
    // A plain file keeps the tail of a longer earlier value; a node would not,
    // so each call starts from an empty file to compare whole contents.
    fuzznode::setFault(fault, sizeLimit);
    int32_t answer = call.run();
    fuzznode::liftSizeLimit();
    int32_t expected = expectedAnswer(fault, call.bytes.size(), sizeLimit);
    if (call.answersErrno) {
        check(answer == expected, call.what);
    } else {
        check((answer == 0) == (expected == 0), call.what);
    }
    if (fault == Fault::kNone || fault == Fault::kShortWrite) {
        size_t kept = fault == Fault::kNone ? call.bytes.size() : sizeLimit;
        check(fuzznode::content() == call.bytes.substr(0, kept), call.what);
    } else if (fault == Fault::kMissing) {
        check(!fuzznode::present(), "a write made the missing node");
    }
    fuzznode::replace("", 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Touchscreen* screen = new Touchscreen();
    FuzzedDataProvider input(data, size);
    // Several calls per input, so sequences of setters are explored too.
    while (input.remaining_bytes() > 0) oneCall(*screen, input);
    return 0;
}
