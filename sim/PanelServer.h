#pragma once

#include <string>

#include "SimulatedPanel.h"

namespace touchpanel {

// Prepares a process to serve a panel: blocks the signals that stop it
// (SIGINT, SIGTERM, SIGHUP) in the calling thread, and so in every thread
// started after it, such as the panel's, for serve to take them; and ignores
// SIGPIPE, so that a reader gone away shows as a failed write. Call it before
// the panel starts.
void takeOverSignals();

// Serves until a stop signal arrives, or until |control| ends (whoever drives
// the panel is gone) or says "stop". With |control| -1 only a signal stops
// it. Each command line read from |control| is answered on |answers| (see
// PanelControl.h). Returns at once if the signals cannot be taken. Leaves
// stopping the panel to the caller.
void serve(SimulatedPanel& panel, int control, int answers);

// Writes |line| and a newline to |fd|; false when it cannot.
bool writeLine(int fd, const std::string& line);

}  // namespace touchpanel
