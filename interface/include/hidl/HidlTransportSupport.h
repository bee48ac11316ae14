// Host stand-in for the HIDL runtime's thread-pool calls. A host process has
// no transport, so no call ever arrives on a pool thread: configuring is a
// no-op and joining only waits, as a device's binder thread does, until a
// signal ends the process.
#pragma once

#include <cstddef>

namespace android::hardware {

void configureRpcThreadpool(size_t maxThreads, bool callerWillJoin);

// Never returns.
void joinRpcThreadpool();

}  // namespace android::hardware
