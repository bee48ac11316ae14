// The stand-ins' own reading of the manifest, shared by the lookup and the
// registration; not in a platform header, since the platform has no such call
// (on a device the service manager answers it).
#pragma once

#include <string>

namespace android::hardware::details {

// The transport that the manifest declares for |descriptor|/|instance|:
// "hwbinder", "passthrough", or empty when it is not declared.
std::string declaredTransport(const std::string& descriptor, const std::string& instance);

}  // namespace android::hardware::details
