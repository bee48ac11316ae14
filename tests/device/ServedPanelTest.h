#pragma once

#include <stdint.h>  // before StrongPointer.h, which needs it
#include <sys/types.h>
#include <utils/StrongPointer.h>
#include <vendor/orvane/hardware/touchscreen/1.0/ITouchscreen.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HostService.h"
#include "PanelFixture.h"

// A simulated panel with the service run from its folder, as a device runs
// it, and reached as its clients reach it: from this process (hal_) or from
// a program run beside it (clientEnv()).
class ServedPanelTest : public PanelTest {
  protected:
    void TearDown() override;

    // Starts the service, as |user| when given, from |dir| (the panel's
    // folder by default), and gets its proxy here.
    void startService(std::optional<uid_t> user = std::nullopt, const std::string& dir = "");
    // What a program run beside the service needs to reach it; none before
    // startService().
    std::vector<std::string> clientEnv() const;

    // The write ends of a pipe filled to the brim (non-blocking) and of one
    // whose reader has gone: what a writer must fail on without dying.
    struct UnreadPipes {
        int full = -1;
        int fullReader = -1;  // held open, so that the pipe stays full
        int gone = -1;
        ~UnreadPipes();
    };
    static void makeUnreadPipes(UnreadPipes* pipes);

    std::unique_ptr<HostService> service_;
    ::android::sp<::vendor::orvane::hardware::touchscreen::V1_0::ITouchscreen> hal_;
};
