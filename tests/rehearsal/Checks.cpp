/*
 * Counts and prints check results, and can run a group of checks in a forked child that has given
 * up root. The child keeps its own counts and sends them back through a pipe, where the parent
 * adds them to its own, so that summary() covers both processes.
 */
#include "Checks.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

bool Checks::expect(bool ok, const std::string& what, const std::string& why) {
    if (ok) {
        ++passed_;
        printf("PASS step%d: %s\n", step_, what.c_str());
    } else {
        ++failed_;
        printf("FAIL step%d: %s: %s\n", step_, what.c_str(), why.c_str());
    }
    fflush(stdout);
    return ok;
}

void Checks::summary() const {
    printf("%d passed, %d failed\n", passed_, failed_);
    fflush(stdout);
}

bool becomeUser(uid_t id) {
    gid_t group = id;
    // The groups are set first, while the process may still change them: after setuid to an
    // ordinary user both calls would fail.
    return setgroups(1, &group) == 0 && setgid(id) == 0 && setuid(id) == 0 && getuid() == id &&
           geteuid() == id;
}

void Checks::asSystem(const std::string& what, const std::function<void(Checks&)>& checks) {
    int counts[2];
    if (pipe(counts) != 0) {
        expect(false, what, "no pipe");
        return;
    }
    // Text still buffered here would be copied by fork and printed twice.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(counts[0]);
        Checks child;
        child.step(step_);
        if (child.expect(becomeUser(kSystemId) && chdir("/") == 0,
                         "run as user and group system (1000) in /", "setuid or chdir failed")) {
            checks(child);
        }
        int result[2] = {child.passed_, child.failed_};
        (void)!write(counts[1], result, sizeof(result));
        fflush(stdout);
        _exit(0);
    }
    // With this end closed, read returns 0 rather than blocking when the child dies without
    // reporting.
    close(counts[1]);
    int result[2] = {0, 0};
    ssize_t got = pid > 0 ? read(counts[0], result, sizeof(result)) : -1;
    close(counts[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    passed_ += result[0];
    failed_ += result[1];
    if (got != static_cast<ssize_t>(sizeof(result))) {
        expect(false, what,
               "the child ended before it reported (wait status " + std::to_string(status) + ")");
    }
}
