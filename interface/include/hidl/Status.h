// Host stand-in for the HIDL runtime's result types: only what an in-process
// passthrough HAL and its callers use. Every status a passthrough call builds
// is OK; a failed one only comes from a transport, which the host has none of.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
    explicit return_status(const Status& status) : mStatus(status) {}

    bool isOk() const { return mStatus.isOk(); }
    const Status& getStatus() const { return mStatus; }

  protected:
    // The runtime aborts when a value is taken out of a failed transaction.
    void onValueRetrieval() const {
        if (!mStatus.isOk()) {
            fprintf(stderr, "Return: value taken from a failed status %d\n",
                    mStatus.exceptionCode());
            abort();
        }
    }

  private:
    Status mStatus = Status::ok();
};

}  // namespace details

template <typename T>
class Return : public details::return_status {
  public:
    Return(T value) : mValue(value) {}  // NOLINT(google-explicit-constructor): the platform's shape
    Return(const Status& status)
        : details::return_status(status) {}  // NOLINT(google-explicit-constructor)

    operator T() const {  // NOLINT(google-explicit-constructor): the platform's shape
        onValueRetrieval();
        return mValue;
    }

    T withDefault(T fallback) const { return isOk() ? mValue : fallback; }

  private:
    T mValue{};
};

template <>
class Return<void> : public details::return_status {
  public:
    Return() = default;
    Return(const Status& status)
        : details::return_status(status) {}  // NOLINT(google-explicit-constructor)
};

inline Return<void> Void() {
    return Return<void>();
}

}  // namespace android::hardware
