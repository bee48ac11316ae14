// Host stand-in for the HIDL runtime's result types, with the platform's
// rules: a Return is moved, never copied; isOk() marks its status checked;
// a failed Return destroyed (or overwritten) unchecked ends the process, as
// does taking the value out of a failed one. Every status a passthrough call
// builds is OK; a failed one comes from the host's transport. Not stood in
// for: description(), isDeadObject() and the Return<sp<T>> specialisation,
// which nothing here uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace android::hardware {

class Status {
  public:
    enum Exception : int32_t { EX_NONE = 0, EX_TRANSACTION_FAILED = -129 };

    static Status ok() { return Status(); }
    static Status fromExceptionCode(int32_t exceptionCode) { return Status(exceptionCode); }

    bool isOk() const { return mException == EX_NONE; }
    int32_t exceptionCode() const { return mException; }

  private:
    Status() = default;
    explicit Status(int32_t exception) : mException(exception) {}

    int32_t mException = EX_NONE;
};

namespace details {

class return_status {
  public:
    return_status() = default;
    return_status(const Status& status) : mStatus(status) {}  // NOLINT: platform shape
    return_status(const return_status&) = delete;
    return_status& operator=(const return_status&) = delete;
    return_status(return_status&& other) noexcept { *this = std::move(other); }
    return_status& operator=(return_status&& other) noexcept {
        abortIfUnchecked();
        std::swap(mStatus, other.mStatus);
        std::swap(mCheckedStatus, other.mCheckedStatus);
        return *this;
    }
    ~return_status() { abortIfUnchecked(); }

    bool isOk() const {
        mCheckedStatus = true;
        return mStatus.isOk();
    }
    bool isOkUnchecked() const { return mStatus.isOk(); }
    void assertOk() const {
        if (!isOk()) fatal("Failed HIDL return status not checked");
    }

  protected:
    void onValueRetrieval() const {
        if (!isOk()) fatal("Attempted to retrieve value from failed HIDL call");
    }

  private:
    void abortIfUnchecked() const {
        if (!mCheckedStatus && !mStatus.isOk()) fatal("Failed HIDL return status not checked");
    }
    [[noreturn]] void fatal(const char* what) const {
        fprintf(stderr, "%s: exception %d\n", what, mStatus.exceptionCode());
        abort();
    }

    Status mStatus = Status::ok();
    mutable bool mCheckedStatus = false;
};

}  // namespace details

template <typename T>
class Return : public details::return_status {
  public:
    Return(T value) : mValue(value) {}  // NOLINT(google-explicit-constructor): the platform's shape
    Return(Status status)
        : details::return_status(status) {}  // NOLINT(google-explicit-constructor)
    Return(Return&& other) noexcept = default;
    Return& operator=(Return&& other) noexcept = default;
    ~Return() = default;

    operator T() const {  // NOLINT(google-explicit-constructor): the platform's shape
        onValueRetrieval();
        return mValue;
    }

    // Not const, as the platform's: it marks the status checked.
    T withDefault(T fallback) { return isOk() ? mValue : fallback; }

  private:
    T mValue{};
};

template <>
class Return<void> : public details::return_status {
  public:
    Return() = default;
    Return(const Status& status)
        : details::return_status(status) {}  // NOLINT(google-explicit-constructor)
    Return(Return&& other) noexcept = default;
    Return& operator=(Return&& other) noexcept = default;
};

inline Return<void> Void() {
    return Return<void>();
}

}  // namespace android::hardware
