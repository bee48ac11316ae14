// Host stand-in for the HIDL runtime's GoogleTest helper: names a test
// instantiated per HAL instance by its index and instance, as test names
// allow.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace android::hardware {

static inline std::string Sanitize(std::string name) {
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

static inline std::string PrintInstanceNameToString(const testing::TestParamInfo<std::string>& info) {
    // The index keeps the names unique however the instances sanitize.
    return Sanitize(std::to_string(info.index) + "/" + info.param);
}

}  // namespace android::hardware
