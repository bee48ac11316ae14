#pragma once

#include <stdint.h>  // before StrongPointer.h, which needs it
#include <utils/StrongPointer.h>

#include <string>

#include "Features.h"

namespace touchscreenctl {

// ITouchscreen/|instance| as the framework reaches it, through the service
// manager: over hwbinder on a device, the running service answering. Null
// with one line in |error| that names the instance and what to check.
::android::sp<ITouchscreen> connectService(const std::string& instance, std::string* error);

}  // namespace touchscreenctl
