#pragma once

#include <string>

#include "Checks.h"

// The reference driver's own contract, checked as root beside the HAL's
// steps: how it loads, how its nodes read under a writer, what bad input
// gets, and that none of it leaves a warning in the kernel's log.

// finit_module of |module| with |args|: 0, or the errno.
int loadModule(const std::string& module, const std::string& args);

// Step 1: each malformed refuse= fails the load with EINVAL and one line
// in the kernel's log naming what is wrong.
void malformedLoadsFail(Checks& checks, const std::string& module);
// Step 1, once loaded: refuse= cannot be changed through sysfs.
void refuseIsReadOnly(Checks& checks);

// Step 5: a writer switching the zone between two texts while readers read
// it in pieces of 1, 7 and 16 bytes; each open sees one text whole.
void readsSeeOneValue(Checks& checks);
// Step 5: oversized, empty, zero-byte and unmapped writes, positioned writes
// and reads from every offset, each with its documented outcome.
void badInputIsRefused(Checks& checks);

// The last check: no "WARNING:", "BUG:" or "Oops" line in the kernel's log.
void kernelLogIsClean(Checks& checks);
