/*
 * Folder paths as the folder window's controls keep them, built from the platform's separator,
 * root and current-folder calls: Normalize makes a path absolute and plain, DriveOf and Levels
 * compare such paths through IsAbove, which works on whole names, and FolderMemory maps each drive
 * to the folder last shown on it.
 */
#include "program/Folders.h"

#include "platform/Platform.h"
#include "platform/Subfolders.h"

namespace quavette {

namespace {

constexpr char kSep = platform::kSeparator;

// A folder ending in the separator is a root, above anything starting with it, and "C:" counts as
// "C:\"; otherwise the match must end at a separator, so "/music" is above "/music/a" but not
// "/musical".
bool IsAbove(const std::string& folder, const std::string& path) {
    if (folder.ends_with(kSep)) return path.starts_with(folder) || path + kSep == folder;  // a root
    return path == folder || (path.starts_with(folder) && path[folder.size()] == kSep);
}

}  // namespace

namespace folders {

std::string Join(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == kSep) return dir + name;
    return dir + kSep + name;
}

// Empty parts and "." are dropped, and ".." removes the last name but never climbs above the root:
// "/a//b/../c" gives "/a/c". A path with no root is returned unchanged.
std::string Normalize(const std::string& path) {
    const std::string full = platform::IsFullPath(path) ? path : Join(platform::CurrentDir(), path);
    const std::string root = platform::PathRoot(full);
    if (root.empty()) return full;
    std::vector<std::string> names;
    std::size_t pos = root.size();
    while (pos < full.size()) {
        std::size_t end = full.find(kSep, pos);
        if (end == std::string::npos) end = full.size();
        const std::string part = full.substr(pos, end - pos);
        if (part == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!part.empty() && part != ".") {
            names.push_back(part);
        }
        pos = end + 1;
    }
    std::string out = root;
    for (const std::string& n : names) out = Join(out, n);
    return out;
}

// The longest matching drive wins: with drives "/" and "/media/usb", the path "/media/usb/x" gives
// "/media/usb".
std::string DriveOf(const std::vector<std::string>& drives, const std::string& path) {
    std::string best = platform::PathRoot(path);
    if (best.empty()) best = platform::MainRoot();
    for (const std::string& d : drives)
        if (d.size() > best.size() && IsAbove(d, path)) best = d;
    return best;
}

// Root "/media/usb" and path "/media/usb/a/b" give the root, "/media/usb/a" and "/media/usb/a/b";
// a path not under root gives the root alone.
std::vector<std::string> Levels(const std::string& root, const std::string& path) {
    std::vector<std::string> out{root};
    if (!IsAbove(root, path) || path == root) return out;
    std::string current = root;
    std::size_t pos = root.ends_with(kSep) ? root.size() : root.size() + 1;
    while (pos < path.size()) {
        std::size_t end = path.find(kSep, pos);
        if (end == std::string::npos) end = path.size();
        current = Join(current, path.substr(pos, end - pos));
        out.push_back(current);
        pos = end + 1;
    }
    return out;
}

std::string StartFolder() {
    // An empty candidate or one that is not a folder is skipped.
    for (const std::string& candidate : {platform::CurrentDir(), platform::HomeDir()})
        if (!candidate.empty() && platform::IsFolder(candidate)) return Normalize(candidate);
    return platform::MainRoot();
}

}  // namespace folders

std::string FolderMemory::LastOn(const std::string& drive) const {
    const auto it = last_.find(drive);
    return it == last_.end() ? drive : it->second;
}

void FolderMemory::Shown(const std::string& drive, const std::string& folder) { last_[drive] = folder; }

}  // namespace quavette
