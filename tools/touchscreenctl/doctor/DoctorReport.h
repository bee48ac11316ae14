#pragma once

#include <vector>

#include "DoctorWrite.h"
#include "NodeCheck.h"

namespace touchscreenctl {

// One node as doctor reports it: what it saw, and with --write what it tried.
struct DoctorEntry {
    NodeReport node;
    bool written = false;
    WriteReport write;
};

void printDoctorTable(const std::vector<DoctorEntry>& entries);
void printDoctorJson(const std::vector<DoctorEntry>& entries);

// The nodes' findings, those of --write included.
size_t findingCount(const std::vector<DoctorEntry>& entries);

}  // namespace touchscreenctl
