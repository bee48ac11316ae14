/*
 * Joining the pool parks the caller forever; calls run on other threads.
 */
#include <hidl/HidlTransportSupport.h>
#include <unistd.h>

namespace android::hardware {

void configureRpcThreadpool(size_t /* maxThreads */, bool /* callerWillJoin */) {}

void joinRpcThreadpool() {
    for (;;) pause();
}

}  // namespace android::hardware
