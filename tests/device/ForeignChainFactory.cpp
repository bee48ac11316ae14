// A library whose object says it is another interface: its chain lacks
// ITouchscreen, as an object from a library built for another package does.
// The loader must refuse to register it as ITouchscreen.
#include <android/hidl/base/1.0/IBase.h>

#include "StubTouchscreen.h"

namespace {

struct ForeignTouchscreen : public StubTouchscreen {
    ::android::hardware::Return<void> interfaceChain(interfaceChain_cb _hidl_cb) override {
        _hidl_cb({::android::hardware::hidl_string("vendor.orvane.hardware.other@1.0::IOther"),
                  ::android::hardware::hidl_string(::android::hidl::base::V1_0::IBase::descriptor)});
        return ::android::hardware::Void();
    }
};

}  // namespace

extern "C" ::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen* HIDL_FETCH_ITouchscreen(
        const char* /* name */) {
    return new ForeignTouchscreen();
}
