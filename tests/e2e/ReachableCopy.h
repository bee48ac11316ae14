#pragma once

#include <string>
#include <vector>

// A program of this build and the library it loads, copied with the build's
// own libraries that they load into a new folder under /tmp that every user
// may enter: a child that runs as another user must not depend on where the
// build lies (a checkout under /root, mode 0700, is out of nobody's reach).
// The copy runs through the dynamic loader, which looks in that folder first.
class ReachableCopy {
  public:
    ReachableCopy(const std::string& program, const std::string& library);
    ~ReachableCopy();

    ReachableCopy(const ReachableCopy&) = delete;
    ReachableCopy& operator=(const ReachableCopy&) = delete;

    // Why there is no copy; empty when there is one.
    const std::string& error() const { return error_; }
    // True when the failure is that no folder under /tmp is open to everyone.
    bool noPlace() const { return noPlace_; }
    const std::string& dir() const { return dir_; }
    // Runs the copied program with the copied library as its --library.
    const std::vector<std::string>& command() const { return command_; }
    // Runs the copied program alone, for one that finds the library in dir()
    // by itself, as the service does through HIDL_PASSTHROUGH_HW_DIR.
    const std::vector<std::string>& programCommand() const { return programCommand_; }
    // Copies one more file that the program reads (the service's manifest)
    // into dir(), and gives its path there; error() says why when it fails.
    std::string add(const std::string& file) { return copy(file); }

  private:
    void make(const std::string& program, const std::string& library);
    std::string copy(const std::string& file);
    void copyBuildLibraries(const std::vector<std::string>& loader, const std::string& file);

    std::string dir_;
    std::string error_;
    bool noPlace_ = false;
    std::vector<std::string> command_;
    std::vector<std::string> programCommand_;
};
