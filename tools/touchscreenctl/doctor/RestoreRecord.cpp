/*
 * Keeps a command as an executable script in a folder that other users cannot change. Writing
 * checks the folder, makes the file anew, syncs it and only then remembers its path, which removal
 * relies on. Destroying the object leaves the script on disk; only remove() deletes a finished
 * one.
 */
#include "RestoreRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Escape.h"
#include "HalLog.h"

#ifndef TOUCHSCREENCTL_RECORD_FOLDER
#ifdef TOUCHSCREENCTL_NO_SIMULATOR
#define TOUCHSCREENCTL_RECORD_FOLDER "/data/local/tmp/touchscreenctl"
#else
#define TOUCHSCREENCTL_RECORD_FOLDER "/run/touchscreenctl"
#endif
#endif

namespace touchscreenctl {

namespace {

constexpr char kFolderVariable[] = "TOUCHSCREENCTL_RECORDS";
constexpr mode_t kOthersMayWrite = S_IWGRP | S_IWOTH;

// A write may take only part of the text, so the loop goes on from |done|; a count of 0 is a
// failure, which keeps it from spinning.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

// A folder this process made or one only root and this user may change.
std::string folderProblem(const std::string& folder) {
    // A folder that exists already is fine here, as the checks below judge it. Only the last part
    // of the path is made, so a missing parent is an error.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot make " + escaped(folder) + ": " + describeErrno(errno);
    }
    // lstat does not follow a link, so a link to a folder is refused as not a folder.
    struct stat st = {};
    if (lstat(folder.c_str(), &st) != 0) {
        return "cannot look at " + escaped(folder) + ": " + describeErrno(errno);
    }
    if (!S_ISDIR(st.st_mode)) return escaped(folder) + " is not a folder";
    // Mode 0755 passes; 0775 has the group's write bit and is refused, whoever owns the folder.
    if ((st.st_uid != 0 && st.st_uid != geteuid()) || (st.st_mode & kOthersMayWrite) != 0) {
        return escaped(folder) + " may be changed by users other than root and this one";
    }
    return "";
}

}  // namespace

std::string recordFolder() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any thread starts
    const char* folder = getenv(kFolderVariable);
    // A variable set to nothing counts as not set.
    return folder != nullptr && folder[0] != '\0' ? folder : TOUCHSCREENCTL_RECORD_FOLDER;
}

bool RestoreRecord::write(const std::string& command, std::string* error) {
    std::string folder = recordFolder();
    *error = folderProblem(folder);
    if (!error->empty()) return false;
    std::string path = folder + "/restore-" + std::to_string(getpid());
    (void)unlink(path.c_str());  // a run's that ended before it could remove it
    // O_EXCL makes the open fail if the name is taken again after the unlink, so the command never
    // goes into a file that someone else made.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) {
        *error = "cannot make " + escaped(path) + ": " + describeErrno(errno);
        return false;
    }
    bool written = writeAll(fd, "#!/bin/sh\n" + command + "\n") && fsync(fd) == 0;
    // Kept now because close and the calls after it may change errno.
    int err = errno;
    close(fd);
    // Syncing the file does not cover its name in the folder, which needs a sync of its own.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (written && dir >= 0) {
        written = fsync(dir) == 0;
        err = errno;
    }
    if (dir >= 0) close(dir);
    if (!written) {
        (void)unlink(path.c_str());
        *error = "cannot write " + escaped(path) + ": " + describeErrno(err);
        return false;
    }
    // Set on full success only, so remove() after a failed write does nothing.
    path_ = path;
    return true;
}

void RestoreRecord::remove() {
    if (path_.empty()) return;
    (void)unlink(path_.c_str());
    path_.clear();
}

}  // namespace touchscreenctl
