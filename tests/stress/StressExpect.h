#pragma once

#include "StressRun.h"

constexpr int kDefaultCallsPerThread = 2000;

// Fails the test for every violation found, and when any method never ran.
void expectClean(const StressOutcome& outcome);

// Checks the lines logged since the last clear: every call logs one line,
// setPenMode two (its notice first); nothing may fail, so the only
// error-priority lines are the pen notices.
void expectLogOf(const StressOutcome& outcome);
