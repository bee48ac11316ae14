// Host stand-in for the HIDL runtime's support types: the owned string and the
// few containers that the base interface's signatures name.
#pragma once

#include <cutils/native_handle.h>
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

// A zero-terminated text, owned unless set to an external buffer. Like the
// platform's, it stops at the first zero byte of a C string it is given, and
// a copy always owns its text.
class hidl_string {
  public:
    hidl_string() = default;
    hidl_string(const char* text) : mText(text != nullptr ? text : "") {}  // NOLINT: platform shape
    hidl_string(const char* data, size_t length) : mText(data, length) {}
    hidl_string(const std::string& text) : mText(text) {}  // NOLINT: platform shape
    hidl_string(const hidl_string& other) : mText(other.c_str(), other.size()) {}

    hidl_string& operator=(const hidl_string& other) {
        if (this != &other) assign(other.c_str(), other.size());
        return *this;
    }
    hidl_string& operator=(const char* text) {
        if (text == nullptr) text = "";
        return assign(text, std::char_traits<char>::length(text));
    }
    hidl_string& operator=(const std::string& text) { return assign(text.data(), text.size()); }

    // Points at |data| without copying or owning it: data[size] must be a zero
    // byte, and the buffer must outlive this string's use of it.
    void setToExternal(const char* data, size_t size) {
        mText.clear();
        mExternal = data;
        mExternalSize = size;
    }

    const char* c_str() const { return mExternal != nullptr ? mExternal : mText.c_str(); }
    size_t size() const { return mExternal != nullptr ? mExternalSize : mText.size(); }
    bool empty() const { return size() == 0; }
    operator std::string() const { return std::string(c_str(), size()); }  // NOLINT: platform shape

  private:
    hidl_string& assign(const char* data, size_t size) {
        mText.assign(data, size);
        mExternal = nullptr;
        mExternalSize = 0;
        return *this;
    }

    std::string mText;
    const char* mExternal = nullptr;
    size_t mExternalSize = 0;
};

inline bool operator==(const hidl_string& a, const char* b) {
    return std::string(a.c_str(), a.size()) == b;
}

// A class of its own, not an alias, so that a signature that takes one is
// named as the platform's is, as the library's exports show.
template <typename T>
class hidl_vec : public std::vector<T> {
  public:
    using std::vector<T>::vector;
};

template <typename T, size_t N>
struct hidl_array {
    T data[N];
};

// A native handle passed to a call, such as debug()'s descriptor. Unlike the
// platform's, a copy does not clone the handle: it is borrowed for the call.
class hidl_handle {
  public:
    hidl_handle() = default;
    hidl_handle(const native_handle_t* handle) : mHandle(handle) {}  // NOLINT: platform shape

    const native_handle_t* getNativeHandle() const { return mHandle; }
    operator const native_handle_t*() const { return mHandle; }  // NOLINT: platform shape
    const native_handle_t* operator->() const { return mHandle; }

  private:
    const native_handle_t* mHandle = nullptr;
};

struct hidl_death_recipient : virtual public RefBase {
    virtual void serviceDied(uint64_t cookie, const wp<hidl::base::V1_0::IBase>& who) = 0;
};

}  // namespace android::hardware
