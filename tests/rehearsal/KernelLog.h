#pragma once

#include <string>
#include <vector>

// The kernel's log as dmesg shows it, for the driver's own lines and for
// the warnings that no step may leave behind.

// The whole log buffer; empty when it cannot be read (the error in |why|).
std::string kernelLog(std::string* why);

// The lines of |log| that are a kernel warning, bug or oops.
std::vector<std::string> kernelFaults(const std::string& log);
