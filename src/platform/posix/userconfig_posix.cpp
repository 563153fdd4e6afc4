#include "platform/UserConfig.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quavette::platform {

std::string UserConfigDirFor(const char* xdgConfigHome, const std::string& home) {
    // A relative value is invalid by the base directory rules and is ignored.
    if (xdgConfigHome && xdgConfigHome[0] == '/') {
        std::string base = xdgConfigHome;
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        return base;
    }
    if (home.empty()) return {};
    return (home == "/" ? std::string() : home) + "/.config";
}

std::string UserConfigDir() { return UserConfigDirFor(std::getenv("XDG_CONFIG_HOME"), HomeDir()); }

bool FolderWritable(const std::string& dir) {
    if (dir.empty() || dir.find('\0') != std::string::npos) return false;
    // The effective ids and rights, as open() and rename() will use them; a read-only mount
    // answers EROFS here too.
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool MakeFolders(const std::string& dir) {
    if (dir.empty() || dir.find('\0') != std::string::npos) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Parents first; the XDG rules ask for new folders of the user's own.
    std::string parent = dir;
    while (parent.size() > 1 && parent.back() == kSeparator) parent.pop_back();
    const auto cut = parent.rfind(kSeparator);
    if (cut != std::string::npos && cut > 0 && !MakeFolders(parent.substr(0, cut))) return false;
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace quavette::platform
