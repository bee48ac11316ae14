// Host stand-in for hwbinder: a registered service is served to other
// processes over a Unix socket at $HIDL_HWSERVICE_DIR/<descriptor>/<instance>,
// one connection per proxy, one call at a time on it, the descriptors of a
// hidl_handle passed along. Without the variable a service is served in its
// own process only. What the generated proxies and stubs use; the platform's
// own types for this (Parcel, BpHwBinder) are not stood in for.
#pragma once

#include <android/hidl/base/1.0/IBase.h>
#include <utils/StrongPointer.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace android::hardware::details {

// The arguments or the answer of one call. Descriptors read from a received
// parcel are owned by it until taken.
class HostParcel {
  public:
    HostParcel() = default;
    ~HostParcel();
    HostParcel(const HostParcel&) = delete;
    HostParcel& operator=(const HostParcel&) = delete;

    void writeInt32(int32_t value);
    void writeBool(bool value) { writeInt32(value ? 1 : 0); }
    void writeString(const std::string& text);
    // Passes |fd| itself (the receiver gets its own copy); not owned here.
    void writeFd(int fd) { mFds.push_back(fd); }

    // False once the data runs out: the caller answers a transport failure.
    bool readInt32(int32_t* value);
    bool readBool(bool* value);
    bool readString(std::string* text);
    // The next received descriptor, now the caller's; -1 when none is left.
    int takeFd();

    // The wire form: the bytes, and the descriptors beside them.
    std::string& data() { return mData; }
    const std::string& data() const { return mData; }
    std::vector<int>& fds() { return mFds; }
    const std::vector<int>& fds() const { return mFds; }
    void ownFds() { mOwnsFds = true; }

  private:
    std::string mData;
    size_t mRead = 0;
    std::vector<int> mFds;
    size_t mFdsTaken = 0;
    bool mOwnsFds = false;
};

// A service in another process: what the service manager hands a client for
// a hwbinder instance, before the interface's proxy wraps it.
class BpHwBase : public ::android::hidl::base::V1_0::IBase {
  public:
    explicit BpHwBase(int connection) : mConnection(connection) {}
    ~BpHwBase() override;

    bool isRemote() const override { return true; }

    // Sends the call |code| and waits for its answer; false when the
    // connection failed (the service died), which the proxy answers as a
    // failed transaction.
    bool transact(uint32_t code, const HostParcel& request, HostParcel* reply);

  private:
    std::mutex mLock;  // one call at a time on the connection
    int mConnection;
};

// The interface library's side of serving: answers the call |code| on
// |service|, which implements the interface the stub was registered for.
// False for a code it does not know or arguments it cannot read.
using HostStub = bool (*)(::android::hidl::base::V1_0::IBase& service, uint32_t code,
                          HostParcel& request, HostParcel* reply);
void registerHostStub(const std::string& descriptor, HostStub stub);

// How many calls this process serves at once: configureRpcThreadpool's
// maxThreads (1 until it is called).
void setHostBinderThreads(size_t maxThreads);

// Serves |service| as |descriptor|/|instance| to other processes, from a
// thread of its own; false with the reason logged when it cannot. Without
// $HIDL_HWSERVICE_DIR it serves nothing and says so, true.
bool serveHostService(const std::string& descriptor, const std::string& instance,
                      const sp<::android::hidl::base::V1_0::IBase>& service);

// Whether this process has a service manager: $HIDL_HWSERVICE_DIR is set.
// Without one, a service is served in its own process only, and a client of
// a hwbinder instance gets null at once (on a device getService() would wait
// for hwservicemanager to start).
bool hasHostServiceManager();

// The served |descriptor|/|instance|; null, with no line for an instance
// that is not registered (as the platform's lookup has none), and with the
// reason logged for anything else.
sp<BpHwBase> connectHostService(const std::string& descriptor, const std::string& instance);

}  // namespace android::hardware::details
