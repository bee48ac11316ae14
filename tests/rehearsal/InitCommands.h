#pragma once

#include <string>
#include <vector>

// Whether |path| is one of the driver's five nodes, e.g. "/proc/game_mode".
bool isDriverNode(const std::string& path);

// Runs one init script command, split into words, as init does: `chown USER
// [GROUP] PATH` or `chmod MODE PATH`, with the users and groups root and
// system. False with |why| when it is another command or fails.
bool runInitCommand(const std::vector<std::string>& words, std::string* why);
