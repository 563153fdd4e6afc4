#pragma once
// The descriptors a test's process holds, to see that the program closed its handles.
#include <filesystem>
#include <string>
#include <system_error>

namespace quavette::testing {

// How many of the process's descriptors stand for something under `path` (a folder opened
// there, a file in it): the program's handles that are still open.
inline int OpenDescriptorsUnder(const std::string& path) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code gone;
        const std::string target = std::filesystem::read_symlink(e.path(), gone).string();
        if (!gone && (target == path || target.rfind(path + "/", 0) == 0)) ++n;
    }
    return n;
}

}  // namespace quavette::testing
