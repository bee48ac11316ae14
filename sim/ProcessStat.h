#pragma once

#include <sys/types.h>

namespace touchpanel {

// What /proc/PID/stat says of a process that the panel's supervisor and its
// tests wait for.
struct ProcessStat {
    char state = 0;  // 'R', 'S', ..., 'Z' for a zombie
    pid_t group = -1;
};

// False when the process is gone or its stat line cannot be read.
bool readProcessStat(pid_t pid, ProcessStat* stat);

}  // namespace touchpanel
