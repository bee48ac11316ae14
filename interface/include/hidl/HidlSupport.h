// Host stand-in for the HIDL runtime's support types: the owned string and the
// few containers that the base interface's signatures name.
#pragma once

#include <hidl/Status.h>
#include <utils/RefBase.h>
#include <utils/StrongPointer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace android::hidl::base::V1_0 {
struct IBase;
}  // namespace android::hidl::base::V1_0

namespace android::hardware {

// An owned, zero-terminated text. Like the platform's, it stops at the first
// zero byte of a C string it is given.
class hidl_string {
  public:
    hidl_string() = default;
    hidl_string(const char* text) : mText(text != nullptr ? text : "") {}  // NOLINT: platform shape
    hidl_string(const char* data, size_t length) : mText(data, length) {}
    hidl_string(const std::string& text) : mText(text) {}  // NOLINT: platform shape

    hidl_string& operator=(const char* text) {
        mText = text != nullptr ? text : "";
        return *this;
    }
    hidl_string& operator=(const std::string& text) {
        mText = text;
        return *this;
    }

    const char* c_str() const { return mText.c_str(); }
    size_t size() const { return mText.size(); }
    bool empty() const { return mText.empty(); }
    operator std::string() const { return mText; }  // NOLINT: platform shape

  private:
    std::string mText;
};

inline bool operator==(const hidl_string& a, const char* b) {
    return std::string(a.c_str(), a.size()) == b;
}

template <typename T>
using hidl_vec = std::vector<T>;

template <typename T, size_t N>
struct hidl_array {
    T data[N];
};

struct hidl_handle {};

struct hidl_death_recipient : virtual public RefBase {
    virtual void serviceDied(uint64_t cookie, const wp<hidl::base::V1_0::IBase>& who) = 0;
};

}  // namespace android::hardware
