#pragma once

#include <string>

#include "Features.h"

namespace touchscreenctl {

// After doctor's own checks of the nodes: what the getters of the service
// ITouchscreen/|instance| say beside what the tool's library reads from the
// same nodes. A feature the tool can read and the service cannot is the
// classic SELinux or owner fault. 0, or 1 when they differ or no service
// answers.
int showServiceBeside(ITouchscreen& library, const std::string& instance);

}  // namespace touchscreenctl
