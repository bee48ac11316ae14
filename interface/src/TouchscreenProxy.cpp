// Host stand-in for the generated BpHwTouchscreen: each call sent to the
// service's process and its answer read back; a connection that fails is a
// failed transaction, as hwbinder reports a dead service.
#include <hidl/HostTransport.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include "TouchscreenCalls.h"

namespace vendor::orvane::hardware::touchscreen::V1_0 {

namespace {

using ::android::sp;
using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_string;
using ::android::hardware::hidl_vec;
using ::android::hardware::Return;
using ::android::hardware::Status;
using ::android::hardware::Void;
using ::android::hardware::details::BpHwBase;
using ::android::hardware::details::HostParcel;

// Return<T> can be built from a Status, so this one value serves the void, bool and int32_t calls
// alike.
Status transactionFailed() {
    return Status::fromExceptionCode(Status::EX_TRANSACTION_FAILED);
}

// Each call packs its arguments into a request, sends it under the method's code and reads the
// answer back. The stub's handler for that code reads the same types in the same order, so a
// change to either side needs its twin. Base operations not overridden here, such as
// interfaceChain, are answered by ITouchscreen in the caller's own process.
class BpHwTouchscreen : public ITouchscreen {
  public:
    explicit BpHwTouchscreen(sp<BpHwBase> remote) : mRemote(std::move(remote)) {}

    bool isRemote() const override { return true; }

    Return<void> debug(const hidl_handle& fd, const hidl_vec<hidl_string>& options) override {
        HostParcel request;
        const native_handle_t* handle = fd.getNativeHandle();
        // A null handle travels as a count of 0, so the stub always finds a count first.
        int32_t fds = handle != nullptr ? handle->numFds : 0;
        request.writeInt32(fds);
        // Only the first numFds entries of data are descriptors; integers a handle may carry after
        // them are not sent.
        for (int32_t i = 0; i < fds; ++i) request.writeFd(handle->data[i]);
        request.writeInt32(static_cast<int32_t>(options.size()));
        for (const hidl_string& option : options) request.writeString(option);
        HostParcel reply;
        if (!mRemote->transact(kDebug, request, &reply)) return transactionFailed();
        return Void();
    }

    Return<void> ping() override {
        HostParcel reply;
        if (!mRemote->transact(kPing, HostParcel(), &reply)) return transactionFailed();
        return Void();
    }

    Return<bool> setDoubleGesture(bool enable) override {
        HostParcel request;
        request.writeBool(enable);
        return boolCall(kSetDoubleGesture, request);
    }
    Return<int32_t> getDoubleGesture() override { return intCall(kGetDoubleGesture); }
    Return<bool> setBigPalm(int32_t mode) override {
        HostParcel request;
        request.writeInt32(mode);
        return boolCall(kSetBigPalm, request);
    }
    Return<int32_t> getBigPalm() override { return intCall(kGetBigPalm); }
    Return<bool> setEdgeInhibition(int32_t direction) override {
        HostParcel request;
        request.writeInt32(direction);
        return boolCall(kSetEdgeInhibition, request);
    }
    Return<int32_t> getEdgeInhibition() override { return intCall(kGetEdgeInhibition); }
    Return<bool> setPenMode(bool enable, int32_t type) override {
        HostParcel request;
        // The stub reads the bool before the integer, so these two writes must keep this order.
        request.writeBool(enable);
        request.writeInt32(type);
        return boolCall(kSetPenMode, request);
    }
    Return<int32_t> getPenMode() override { return intCall(kGetPenMode); }
    Return<bool> setEdgeGridZone(const hidl_string& zone) override {
        HostParcel request;
        request.writeString(zone);
        return boolCall(kSetEdgeGridZone, request);
    }
    Return<void> getEdgeGridZone(getEdgeGridZone_cb _hidl_cb) override {
        HostParcel reply;
        std::string zone;
        // The reply is read only after a successful transaction, and on either failure the
        // callback never runs.
        if (!mRemote->transact(kGetEdgeGridZone, HostParcel(), &reply) || !reply.readString(&zone)) {
            return transactionFailed();
        }
        // The string passed is a temporary; a callback that keeps the text must copy it before
        // returning.
        _hidl_cb(hidl_string(zone));
        return Void();
    }

  private:
    // A false from the service comes back as a good Return holding false. A lost connection or an
    // unreadable reply gives a failed status instead, so callers can tell a refusal from a dead
    // service.
    Return<bool> boolCall(uint32_t code, const HostParcel& request) {
        HostParcel reply;
        bool value = false;
        if (!mRemote->transact(code, request, &reply) || !reply.readBool(&value)) {
            return transactionFailed();
        }
        return value;
    }

    // The getters take no arguments, so the request is empty. The initial 0 is never returned for
    // a failed read, and a negative code from the service passes through unchanged.
    Return<int32_t> intCall(uint32_t code) {
        HostParcel reply;
        int32_t value = 0;
        if (!mRemote->transact(code, HostParcel(), &reply) || !reply.readInt32(&value)) {
            return transactionFailed();
        }
        return value;
    }

    sp<BpHwBase> mRemote;
};

}  // namespace

// Each call makes a new proxy, so two proxies to one service are different objects.
sp<ITouchscreen> makeTouchscreenProxy(const sp<BpHwBase>& remote) {
    return new BpHwTouchscreen(remote);
}

}  // namespace vendor::orvane::hardware::touchscreen::V1_0
