#pragma once

#include <string>

namespace touchscreenctl {

// Where doctor --write keeps its restore command while nodes may be
// changed, so that a lost terminal is not a lost node: the folder named by
// TOUCHSCREENCTL_RECORDS, else /run/touchscreenctl on a host and
// /data/local/tmp/touchscreenctl on a device; one file per run,
// restore-PID, a shell script that runs the command.
std::string recordFolder();

class RestoreRecord {
  public:
    RestoreRecord() = default;
    ~RestoreRecord() = default;

    RestoreRecord(const RestoreRecord&) = delete;
    RestoreRecord& operator=(const RestoreRecord&) = delete;

    // Writes |command| whole and syncs the file and its folder; false with
    // why in |error|. A folder that others could change is refused.
    bool write(const std::string& command, std::string* error);

    // Once every node is back.
    void remove();

    const std::string& path() const { return path_; }

  private:
    std::string path_;  // once written
};

}  // namespace touchscreenctl
