// Arbitrary texts to setEdgeGridZone and arbitrary values to the integer and
// pen setters. After each call the node must hold exactly what the rules
// give: the zone text up to its first zero byte, an integer as "%d\n", a pen
// command of three characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzNode.h"
#include "NodeAccess.h"
#include "NodePaths.h"
#include "Touchscreen.h"

using ::android::hardware::hidl_string;
using namespace ::vendor::orvane::hardware::touchscreen::V1_0::implementation;
using fuzznode::check;

namespace {

std::string intText(int32_t value) {
    char text[16];
    snprintf(text, sizeof(text), "%d\n", value);
    return text;
}

const char* penCommand(bool enable, int32_t type) {
    if (!enable) return "0,0";
    return type == 1 ? "1,1" : "1,0";
}

// A plain file keeps the tail of a longer earlier value; a node would not,
// so each call starts from an empty file to compare whole contents.
void expectWritten(bool ok, const std::string& expected, const char* what) {
    check(ok, what);
    check(fuzznode::content() == expected, what);
}

void oneCall(Touchscreen& screen, FuzzedDataProvider& input) {
    fuzznode::replace("", 0);
    switch (input.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: {
            std::string zone = input.ConsumeRandomLengthString(300);
            // Built with its length, so zero bytes inside reach the setter.
            bool ok = screen.setEdgeGridZone(hidl_string(zone.data(), zone.size()));
            expectWritten(ok, zone.substr(0, zone.find('\0')),
                          "setEdgeGridZone did not write the text up to its first zero byte");
            break;
        }
        case 1: {
            int32_t value = input.ConsumeIntegral<int32_t>();
            expectWritten(screen.setBigPalm(value), intText(value), "setBigPalm wrote wrongly");
            break;
        }
        case 2: {
            int32_t value = input.ConsumeIntegral<int32_t>();
            expectWritten(screen.setEdgeInhibition(value), intText(value),
                          "setEdgeInhibition wrote wrongly");
            break;
        }
        case 3: {
            bool enable = input.ConsumeBool();
            expectWritten(screen.setDoubleGesture(enable), enable ? "1\n" : "0\n",
                          "setDoubleGesture wrote wrongly");
            break;
        }
        case 4: {
            bool enable = input.ConsumeBool();
            int32_t type = input.ConsumeIntegral<int32_t>();
            expectWritten(screen.setPenMode(enable, type), penCommand(enable, type),
                          "setPenMode wrote the wrong command");
            break;
        }
        case 5: {
            int32_t value = input.ConsumeIntegral<int32_t>();
            expectWritten(writeInt(GESTURE_PATH, value) == 0, intText(value),
                          "writeInt wrote wrongly");
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /* argc */, char*** /* argv */) {
    fuzznode::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Touchscreen* screen = new Touchscreen();
    FuzzedDataProvider input(data, size);
    // Several calls per input, so sequences of setters are explored too.
    while (input.remaining_bytes() > 0) oneCall(*screen, input);
    return 0;
}
