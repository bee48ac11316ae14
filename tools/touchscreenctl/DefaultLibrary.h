#pragma once

#include <string>

namespace touchscreenctl {

// The library the tool loads without --library. An absolute |configured|
// path, as a device's vendor hw directory, is taken as it is; a relative one
// is taken from the directory of the tool's own executable. So a build moved
// or copied whole loads its own library, and a tool copied alone fails to
// load one rather than silently loading the library it was built beside.
std::string defaultLibrary(const std::string& configured);

}  // namespace touchscreenctl
