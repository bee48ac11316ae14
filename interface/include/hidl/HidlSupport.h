// Host stand-in for the HIDL runtime's support types: the owned string and the
// few containers that the base interface's signatures name.
#pragma once

#include <cutils/native_handle.h>
#include <hidl/Status.h>
#include <utils/RefBase.h>
#include <utils/StrongPointer.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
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

// The platform's vector: a class of its own, not a std::vector, with only the
// platform's members (no push_back, emplace_back, empty, insert or erase):
// code that grows one builds a std::vector first. Like the platform's, a
// copy owns its elements, and setToExternal borrows a buffer unless told to
// own it. Not stood in for: the platform keeps the size in 32 bits and
// aborts past it; nothing here comes near.
template <typename T>
class hidl_vec {
  public:
    using iterator = T*;
    using const_iterator = const T*;

    hidl_vec() = default;
    hidl_vec(size_t size) { resize(size); }  // NOLINT: platform shape
    hidl_vec(const std::initializer_list<T> list) { copyFrom(list.begin(), list.size()); }
    hidl_vec(const hidl_vec<T>& other) { copyFrom(other.data(), other.size()); }
    hidl_vec(hidl_vec<T>&& other) noexcept { *this = std::move(other); }
    hidl_vec(const std::vector<T>& other) { copyFrom(other.data(), other.size()); }  // NOLINT
    template <typename InputIterator,
              typename = typename std::enable_if<std::is_convertible<
                      typename std::iterator_traits<InputIterator>::iterator_category,
                      std::input_iterator_tag>::value>::type>
    hidl_vec(InputIterator first, InputIterator last) {
        std::vector<T> items(first, last);
        copyFrom(items.data(), items.size());
    }
    ~hidl_vec() { clear(); }

    hidl_vec& operator=(hidl_vec&& other) noexcept {
        if (this != &other) {
            clear();
            mBuffer = other.mBuffer;
            mSize = other.mSize;
            mOwnsBuffer = other.mOwnsBuffer;
            other.mBuffer = nullptr;
            other.mSize = 0;
            other.mOwnsBuffer = true;
        }
        return *this;
    }
    hidl_vec& operator=(const hidl_vec& other) {
        if (this != &other) {
            clear();
            copyFrom(other.data(), other.size());
        }
        return *this;
    }
    hidl_vec& operator=(const std::vector<T>& other) {
        clear();
        copyFrom(other.data(), other.size());
        return *this;
    }

    // Points at |data| without copying it; owned (freed with delete[]) only
    // when |shouldOwn|.
    void setToExternal(T* data, size_t size, bool shouldOwn = false) {
        clear();
        mBuffer = data;
        mSize = size;
        mOwnsBuffer = shouldOwn;
    }
    T* data() { return mBuffer; }
    const T* data() const { return mBuffer; }
    // The buffer, now the caller's to delete[] (a borrowed one is copied
    // first); this vector still points at it but no longer owns it.
    T* releaseData() {
        if (!mOwnsBuffer && mBuffer != nullptr) resize(mSize);
        mOwnsBuffer = false;
        return mBuffer;
    }

    operator std::vector<T>() const {  // NOLINT: platform shape
        return std::vector<T>(begin(), end());
    }

    size_t size() const { return mSize; }
    T& operator[](size_t index) { return mBuffer[index]; }
    const T& operator[](size_t index) const { return mBuffer[index]; }
    void resize(size_t size) {
        T* buffer = size > 0 ? new T[size] : nullptr;
        for (size_t i = 0; i < std::min(size, mSize); ++i) buffer[i] = std::move(mBuffer[i]);
        clear();
        mBuffer = buffer;
        mSize = size;
    }

    iterator begin() { return mBuffer; }
    iterator end() { return mBuffer + mSize; }
    const_iterator begin() const { return mBuffer; }
    const_iterator end() const { return mBuffer + mSize; }
    iterator find(const T& value) { return std::find(begin(), end(), value); }
    const_iterator find(const T& value) const { return std::find(begin(), end(), value); }
    bool contains(const T& value) const { return find(value) != end(); }

  private:
    void clear() {
        if (mOwnsBuffer) delete[] mBuffer;
        mBuffer = nullptr;
        mSize = 0;
        mOwnsBuffer = true;
    }
    void copyFrom(const T* data, size_t size) {
        resize(size);
        for (size_t i = 0; i < size; ++i) mBuffer[i] = data[i];
    }

    T* mBuffer = nullptr;
    size_t mSize = 0;
    bool mOwnsBuffer = true;
};

template <typename T>
bool operator==(const hidl_vec<T>& a, const hidl_vec<T>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

template <typename T>
bool operator!=(const hidl_vec<T>& a, const hidl_vec<T>& b) {
    return !(a == b);
}

// As the platform's: the elements behind accessors, not a public array.
template <typename T, size_t N>
class hidl_array {
  public:
    T* data() { return mBuffer; }
    const T* data() const { return mBuffer; }
    T& operator[](size_t index) { return mBuffer[index]; }
    const T& operator[](size_t index) const { return mBuffer[index]; }
    static constexpr size_t size() { return N; }

  private:
    T mBuffer[N];
};

// A native handle passed to a call, such as debug()'s descriptor. As the
// platform's: one made from a pointer borrows it, a copy clones the handle
// (dup()s its descriptors) and owns the clone, closing and freeing it when
// destroyed, so a copy outlives the call that gave the original.
class hidl_handle {
  public:
    hidl_handle() = default;
    hidl_handle(const native_handle_t* handle) : mHandle(handle) {}  // NOLINT: platform shape
    hidl_handle(const hidl_handle& other) { *this = other; }
    hidl_handle(hidl_handle&& other) noexcept { *this = std::move(other); }
    ~hidl_handle() { freeHandle(); }

    hidl_handle& operator=(const hidl_handle& other) {
        if (this == &other) return *this;
        freeHandle();
        if (other.mHandle != nullptr) {
            mHandle = native_handle_clone(other.mHandle);
            mOwnsHandle = true;
        }
        return *this;
    }
    hidl_handle& operator=(const native_handle_t* handle) {
        freeHandle();
        mHandle = handle;
        return *this;
    }
    hidl_handle& operator=(hidl_handle&& other) noexcept {
        if (this == &other) return *this;
        freeHandle();
        mHandle = other.mHandle;
        mOwnsHandle = other.mOwnsHandle;
        other.mHandle = nullptr;
        other.mOwnsHandle = false;
        return *this;
    }

    void setTo(native_handle_t* handle, bool shouldOwn = false) {
        freeHandle();
        mHandle = handle;
        mOwnsHandle = shouldOwn;
    }

    const native_handle_t* getNativeHandle() const { return mHandle; }
    operator const native_handle_t*() const { return mHandle; }  // NOLINT: platform shape
    const native_handle_t* operator->() const { return mHandle; }

  private:
    void freeHandle() {
        if (mOwnsHandle && mHandle != nullptr) {
            auto* handle = const_cast<native_handle_t*>(mHandle);
            native_handle_close(handle);
            native_handle_delete(handle);
        }
        mHandle = nullptr;
        mOwnsHandle = false;
    }

    const native_handle_t* mHandle = nullptr;
    bool mOwnsHandle = false;
};

struct hidl_death_recipient : virtual public RefBase {
    virtual void serviceDied(uint64_t cookie, const wp<hidl::base::V1_0::IBase>& who) = 0;
};

}  // namespace android::hardware
