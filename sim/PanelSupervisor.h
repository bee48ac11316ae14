#pragma once

#include <functional>
#include <string>

namespace touchpanel {

// Runs |serve| in a child process, the server, and watches it from this one,
// the supervisor, so that the mount at |mount| goes away whichever of the two
// is killed:
// - the server stops when the supervisor ends (it gets SIGTERM then), and
//   unmounts as on a stop signal; it runs in a process group of its own, so
//   that a SIGKILL to the program's group does not reach it;
// - when the server dies by a signal, the supervisor waits for its process
//   group (fusermount3 while it mounts) to end, unmounts the dead mount it
//   left and removes |mount| if it did not exist before.
// SIGINT, SIGTERM and SIGHUP to the supervisor stop the server. Call it
// with those signals taken over (takeOverSignals) and before any thread
// starts. |keepGroup| leaves the server in the caller's process group, for
// a server that reads a terminal. Returns the exit status for the program:
// the server's own, or 1 when it was killed or could not be started.
int superviseServer(const std::string& mount, bool keepGroup, const std::function<int()>& serve);

}  // namespace touchpanel
