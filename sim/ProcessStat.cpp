/*
 * Takes a process's state and process group from its /proc stat line, filling the result only when
 * the whole parse succeeds.
 */
#include "ProcessStat.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace touchpanel {

bool readProcessStat(pid_t pid, ProcessStat* stat) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // "PID (COMM) STATE PPID PGRP ...", where COMM may hold anything.
    size_t end = line.rfind(')');
    char state = 0;
    long parent = 0;
    long pgrp = 0;
    // A process already gone leaves |line| empty and fails here; starting after the last ')' keeps
    // a COMM like "a) Z 1" from being read as fields.
    if (end == std::string::npos ||
        sscanf(line.c_str() + end + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3) {
        return false;
    }
    stat->state = state;
    stat->group = static_cast<pid_t>(pgrp);
    return true;
}

}  // namespace touchpanel
