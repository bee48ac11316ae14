#include "DefaultLibrary.h"

#include <limits.h>
#include <unistd.h>

#include <filesystem>

namespace touchscreenctl {

std::string defaultLibrary(const std::string& configured) {
    if (configured.empty() || configured[0] == '/') return configured;
    char exe[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    // Unknown: left relative, and the loader's error names what it tried.
    if (length <= 0) return configured;
    std::filesystem::path dir = std::filesystem::path(std::string(exe, length)).parent_path();
    // The link names the executable with no link or ".." left in it, so the
    // ".." of |configured| can be taken away by the text alone.
    return (dir / configured).lexically_normal().string();
}

}  // namespace touchscreenctl
