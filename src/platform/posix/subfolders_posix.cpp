/*
 * Lists a folder's subfolders in natural order and tests whether a path is a folder; links are
 * followed, so a link to a folder counts as one.
 */
#include "platform/Subfolders.h"

#include "platform/Listing.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quavette::platform {

bool ListSubfolders(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    const int fd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        bool folder = e->d_type == DT_DIR;
        // Links, and file systems that leave d_type unknown, need fstatat, which with flags 0
        // follows links; a broken link is left out.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            folder = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder) names.emplace_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), NaturalLess{});
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace quavette::platform
