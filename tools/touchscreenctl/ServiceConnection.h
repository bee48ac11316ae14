#pragma once

#include <stdint.h>  // before StrongPointer.h, which needs it
#include <utils/StrongPointer.h>

#include <string>

#include "Features.h"

namespace touchscreenctl {

// ITouchscreen/|instance| as the framework reaches it, through the service
// manager: over hwbinder on a device, the running service answering. Found
// within the tool's bound, the one its node operations have, and each call
// on it under the same bound. Null with one line in |error| that names the
// instance and what to check: the manifest for one not declared; the init
// service's state, its logcat line and the caller's find rule for one
// declared that did not answer in time.
::android::sp<ITouchscreen> connectService(const std::string& instance, std::string* error);

// A relative $HIDL_VINTF_MANIFEST (the host stand-in's manifest) named from
// |startDirectory|, before the tool changes into --root.
void resolveManifestVariable(const std::string& startDirectory);

}  // namespace touchscreenctl
