// Host stand-in for the HIDL runtime's thread-pool calls. The host's
// transport serves calls on threads of its own, but no more at once than
// configureRpcThreadpool's maxThreads, as a device's pool does; joining only
// waits, as a device's binder thread does, until a signal ends the process.
#pragma once

#include <cstddef>

namespace android::hardware {

void configureRpcThreadpool(size_t maxThreads, bool callerWillJoin);

// Never returns.
void joinRpcThreadpool();

}  // namespace android::hardware
