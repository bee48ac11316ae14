#pragma once

#include <stdint.h>  // before StrongPointer.h, which needs it
#include <utils/StrongPointer.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "Features.h"

namespace touchscreenctl {

// Watches the calls through the service from a thread of its own. A HIDL
// call cannot be taken back once sent, nor interrupted (hwbinder retries the
// wait on a signal), so a call that outlasts the bound ends the tool, with
// one line that says the call may still be delivered and which state of the
// service to check.
class ServiceCallBound {
  public:
    ServiceCallBound(std::string instance, std::chrono::milliseconds bound);
    ~ServiceCallBound();

    ServiceCallBound(const ServiceCallBound&) = delete;
    ServiceCallBound& operator=(const ServiceCallBound&) = delete;

    void begin(const char* call);
    void end();

  private:
    void watch();
    [[noreturn]] void endTheTool() const;

    const std::string mInstance;
    const std::chrono::milliseconds mBound;
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mActive = false;
    bool mStopping = false;
    const char* mCall = "";
    std::chrono::steady_clock::time_point mDeadline;
    std::thread mThread;
};

// The service's ITouchscreen with every call under the bound: what
// connectService() hands out.
::android::sp<ITouchscreen> boundedService(const ::android::sp<ITouchscreen>& service,
                                           const std::string& instance,
                                           std::chrono::milliseconds bound);

// "ITouchscreen/default": the line's name for the instance.
std::string serviceName(const std::string& instance);
// What to check of the service's state, for a line that cannot say more.
std::string serviceStateToCheck();

}  // namespace touchscreenctl
