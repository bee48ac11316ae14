// Host stand-in for the generated BnHwTouchscreen: a call from another
// process read, made on the service's object, and its answer written.
#include <hidl/HostTransport.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <vector>

#include "TouchscreenCalls.h"

namespace vendor::orvane::hardware::touchscreen::V1_0 {

namespace {

using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_string;
using ::android::hardware::hidl_vec;
using ::android::hardware::details::HostParcel;
using ::android::hidl::base::V1_0::IBase;

using Handler = bool (*)(ITouchscreen& hal, HostParcel& request, HostParcel* reply);

// Like the other handlers that take arguments, this reads them before touching the object: a
// request that ends early returns false with no call made and nothing written to the reply. True
// means the call was made.
bool setDoubleGesture(ITouchscreen& hal, HostParcel& request, HostParcel* reply) {
    bool enable = false;
    if (!request.readBool(&enable)) return false;
    reply->writeBool(hal.setDoubleGesture(enable));
    return true;
}

bool setBigPalm(ITouchscreen& hal, HostParcel& request, HostParcel* reply) {
    int32_t mode = 0;
    if (!request.readInt32(&mode)) return false;
    reply->writeBool(hal.setBigPalm(mode));
    return true;
}

bool setEdgeInhibition(ITouchscreen& hal, HostParcel& request, HostParcel* reply) {
    int32_t direction = 0;
    if (!request.readInt32(&direction)) return false;
    reply->writeBool(hal.setEdgeInhibition(direction));
    return true;
}

bool setPenMode(ITouchscreen& hal, HostParcel& request, HostParcel* reply) {
    bool enable = false;
    int32_t type = 0;
    // Both arguments must be present before the call, so a request with only the bool changes no
    // mode.
    if (!request.readBool(&enable) || !request.readInt32(&type)) return false;
    reply->writeBool(hal.setPenMode(enable, type));
    return true;
}

bool setEdgeGridZone(ITouchscreen& hal, HostParcel& request, HostParcel* reply) {
    std::string zone;
    if (!request.readString(&zone)) return false;
    reply->writeBool(hal.setEdgeGridZone(zone));
    return true;
}

bool getEdgeGridZone(ITouchscreen& hal, HostParcel& /*request*/, HostParcel* reply) {
    std::string zone;
    // The lambda fills a local by reference, so it must run before getEdgeGridZone returns.
    // Copying by size keeps zero bytes inside the text.
    hal.getEdgeGridZone(
            [&zone](const hidl_string& text) { zone.assign(text.c_str(), text.size()); });
    reply->writeString(zone);
    return true;
}

// The getter is a template argument because a Handler is a plain function pointer and has no place
// to carry one. Calling through the member pointer still reaches the implementation's override.
template <::android::hardware::Return<int32_t> (ITouchscreen::*getter)()>
bool getState(ITouchscreen& hal, HostParcel& /*request*/, HostParcel* reply) {
    reply->writeInt32((hal.*getter)());
    return true;
}

// The descriptors passed are the call's: closed once it returns.
bool debug(ITouchscreen& hal, HostParcel& request, HostParcel* /*reply*/) {
    int32_t fds = 0;
    int32_t count = 0;
    if (!request.readInt32(&fds) || fds < 0 || !request.readInt32(&count) || count < 0) {
        return false;
    }
    std::vector<hidl_string> read;
    for (int32_t i = 0; i < count; ++i) {
        std::string option;
        if (!request.readString(&option)) return false;
        read.emplace_back(option);
    }
    hidl_vec<hidl_string> options(read);
    native_handle_t* handle = native_handle_create(fds, 0);
    if (handle == nullptr) return false;
    for (int32_t i = 0; i < fds; ++i) handle->data[i] = request.takeFd();
    hal.debug(hidl_handle(handle), options);
    native_handle_close(handle);
    native_handle_delete(handle);
    return true;
}

bool ping(ITouchscreen& hal, HostParcel& /*request*/, HostParcel* /*reply*/) {
    hal.ping();
    return true;
}

struct Call {
    uint32_t code;
    Handler handler;
};

// A new method needs a code in TouchscreenCall, a handler and a row here; without the row, serve
// returns false for it.
const Call kCalls[] = {
        {kSetDoubleGesture, setDoubleGesture},
        {kGetDoubleGesture, getState<&ITouchscreen::getDoubleGesture>},
        {kSetBigPalm, setBigPalm},
        {kGetBigPalm, getState<&ITouchscreen::getBigPalm>},
        {kSetEdgeInhibition, setEdgeInhibition},
        {kGetEdgeInhibition, getState<&ITouchscreen::getEdgeInhibition>},
        {kSetPenMode, setPenMode},
        {kGetPenMode, getState<&ITouchscreen::getPenMode>},
        {kSetEdgeGridZone, setEdgeGridZone},
        {kGetEdgeGridZone, getEdgeGridZone},
        {kPing, ping},
        {kDebug, debug},
};

// The loader has checked that the registered object implements ITouchscreen.
bool serve(IBase& service, uint32_t code, HostParcel& request, HostParcel* reply) {
    // Codes are compared, not used as an index, since kPing and kDebug lie far outside 1 to 10.
    // Code 4, for example, matches kGetBigPalm in the fourth row.
    for (const Call& call : kCalls) {
        if (call.code == code)
            return call.handler(static_cast<ITouchscreen&>(service), request, reply);
    }
    return false;
}

}  // namespace

// This runs while static objects are being initialized. The descriptor and the call table are
// constant-initialized, so both are ready by then whatever the order of the source files.
void registerTouchscreenStub() {
    ::android::hardware::details::registerHostStub(ITouchscreen::descriptor, serve);
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0
