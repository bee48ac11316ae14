/*
 * Caps how many hwbinder calls run at once and parks the joining thread.
 */
#include <hidl/HidlTransportSupport.h>
#include <hidl/HostTransport.h>
#include <unistd.h>

namespace android::hardware {

void configureRpcThreadpool(size_t maxThreads, bool /* callerWillJoin */) {
    details::setHostBinderThreads(maxThreads);
}

void joinRpcThreadpool() {
    // pause() returns after a handled signal, hence the loop.
    for (;;) pause();
}

}  // namespace android::hardware
