#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ReachableCopy.h"
#include "ServiceProcess.h"

// The built service run on the host as a device runs it, from |dir| (where
// the simulated panel's proc/ lies), serving ITouchscreen/default to other
// processes over the host's hwbinder stand-in at |dir|/hw.
class HostService {
  public:
    HostService(std::string dir, std::optional<uid_t> user = std::nullopt);

    // Starts it and waits until it serves; false with its output in |error|.
    bool start(std::string* error);
    // What a client needs to reach it: the socket folder and the manifest.
    std::vector<std::string> clientEnv() const;
    // The same, set in this process, for getService() called here.
    void useFromThisProcess() const;
    ServiceProcess* process() { return mProcess.get(); }

  private:
    std::string mDir;
    std::optional<uid_t> mUser;
    // Where another user runs it from: the build may lie out of its reach.
    std::unique_ptr<ReachableCopy> mCopy;
    std::unique_ptr<ServiceProcess> mProcess;
};
