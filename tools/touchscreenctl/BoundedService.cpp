/*
 * Wraps an ITouchscreen so that a call which outlasts a time bound ends the process instead of
 * hanging it. Each watched call holds a Watched on its stack, which calls begin() and end() on the
 * wrapper's ServiceCallBound. Those set the deadline and the active flag under mLock and wake the
 * thread in watch(), which prints one line and exits the process if the call is still active at
 * the deadline. A wrapper has a single deadline and flag, so calls through it must come one at a
 * time.
 */
#include "BoundedService.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace touchscreenctl {

namespace {

using ::android::sp;
using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_string;
using ::android::hardware::hidl_vec;
using ::android::hardware::Return;

// The init service of the device's .rc.
constexpr char kInitService[] = "vendor.touchscreen-hal-1-0";

// Whole seconds print as seconds and the rest stays in milliseconds, so nothing is rounded: 3000
// gives "3 s", 1500 gives "1500 ms".
std::string seconds(std::chrono::milliseconds bound) {
    auto ms = static_cast<long>(bound.count());
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// One call under the bound, however it returns.
class Watched {
  public:
    // |call| is kept as a bare pointer for the message, so it has to outlive the call; the methods
    // below pass string literals.
    Watched(ServiceCallBound& bound, const char* call) : mBound(bound) { mBound.begin(call); }
    ~Watched() { mBound.end(); }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

  private:
    ServiceCallBound& mBound;
};

class BoundedTouchscreen : public ITouchscreen {
  public:
    BoundedTouchscreen(sp<ITouchscreen> service, const std::string& instance,
                       std::chrono::milliseconds bound)
        : mService(std::move(service)), mBound(instance, bound) {}

    // Not put under the bound: it asks the local object what it is and sends no transaction.
    bool isRemote() const override { return mService->isRemote(); }

    Return<void> debug(const hidl_handle& fd, const hidl_vec<hidl_string>& options) override {
        Watched call(mBound, "debug");
        return mService->debug(fd, options);
    }
    Return<void> ping() override {
        Watched call(mBound, "ping");
        return mService->ping();
    }
    Return<bool> setDoubleGesture(bool enable) override {
        Watched call(mBound, "setDoubleGesture");
        return mService->setDoubleGesture(enable);
    }
    Return<int32_t> getDoubleGesture() override {
        Watched call(mBound, "getDoubleGesture");
        return mService->getDoubleGesture();
    }
    Return<bool> setBigPalm(int32_t mode) override {
        Watched call(mBound, "setBigPalm");
        return mService->setBigPalm(mode);
    }
    Return<int32_t> getBigPalm() override {
        Watched call(mBound, "getBigPalm");
        return mService->getBigPalm();
    }
    Return<bool> setEdgeInhibition(int32_t direction) override {
        Watched call(mBound, "setEdgeInhibition");
        return mService->setEdgeInhibition(direction);
    }
    Return<int32_t> getEdgeInhibition() override {
        Watched call(mBound, "getEdgeInhibition");
        return mService->getEdgeInhibition();
    }
    Return<bool> setPenMode(bool enable, int32_t type) override {
        Watched call(mBound, "setPenMode");
        return mService->setPenMode(enable, type);
    }
    Return<int32_t> getPenMode() override {
        Watched call(mBound, "getPenMode");
        return mService->getPenMode();
    }
    Return<bool> setEdgeGridZone(const hidl_string& zone) override {
        Watched call(mBound, "setEdgeGridZone");
        return mService->setEdgeGridZone(zone);
    }
    Return<void> getEdgeGridZone(getEdgeGridZone_cb _hidl_cb) override {
        // The callback runs before the service's method returns, so its time counts against the
        // bound too.
        Watched call(mBound, "getEdgeGridZone");
        return mService->getEdgeGridZone(_hidl_cb);
    }

  private:
    sp<ITouchscreen> mService;
    ServiceCallBound mBound;
};

}  // namespace

// The thread starts in the last initializer, and mThread is the last member of the class, so the
// lock, the flags and the deadline exist before watch() reads them.
ServiceCallBound::ServiceCallBound(std::string instance, std::chrono::milliseconds bound)
    : mInstance(std::move(instance)), mBound(bound), mThread([this] { watch(); }) {}

ServiceCallBound::~ServiceCallBound() {
    {
        std::lock_guard<std::mutex> hold(mLock);
        mStopping = true;
    }
    mChanged.notify_all();
    mThread.join();
}

void ServiceCallBound::begin(const char* call) {
    {
        std::lock_guard<std::mutex> hold(mLock);
        mCall = call;
        mActive = true;
        mDeadline = std::chrono::steady_clock::now() + mBound;
    }
    mChanged.notify_all();
}

void ServiceCallBound::end() {
    {
        std::lock_guard<std::mutex> hold(mLock);
        mActive = false;
    }
    mChanged.notify_all();
}

void ServiceCallBound::endTheTool() const {
    (void)fflush(stdout);
    (void)fprintf(stderr,
                  "touchscreenctl: %s did not answer %s within %s; the call may still be "
                  "delivered later, so check %s before you call again\n",
                  serviceName(mInstance).c_str(), mCall, seconds(mBound).c_str(),
                  serviceStateToCheck().c_str());
    (void)fflush(stderr);
    // _exit() runs no destructors or exit handlers, which could try to join this very thread. It
    // does not flush stdio either, hence the explicit flushes above.
    _exit(1);
}

void ServiceCallBound::watch() {
    std::unique_lock<std::mutex> hold(mLock);
    while (!mStopping) {
        if (!mActive) {
            mChanged.wait(hold);
            continue;
        }
        // A timeout alone is not enough: while the lock was being retaken, the call may have ended
        // or a new one begun with a later deadline. So the flags and the clock are read again
        // under the lock, and if they disagree the loop waits anew.
        if (mChanged.wait_until(hold, mDeadline) == std::cv_status::timeout && mActive &&
            !mStopping && std::chrono::steady_clock::now() >= mDeadline) {
            endTheTool();
        }
    }
}

sp<ITouchscreen> boundedService(const sp<ITouchscreen>& service, const std::string& instance,
                                std::chrono::milliseconds bound) {
    // |service| must not be null, since the wrapper dereferences it without a check.
    return new BoundedTouchscreen(service, instance, bound);
}

std::string serviceName(const std::string& instance) {
    return "ITouchscreen/" + instance;
}

std::string serviceStateToCheck() {
    return std::string("the service's state (`getprop init.svc.") + kInitService +
           "`; on the host, whether its process runs or is stopped)";
}

}  // namespace touchscreenctl
