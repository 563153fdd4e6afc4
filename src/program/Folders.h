#pragma once
// The rules of the folder window's controls, for any front end: paths as the controls keep them,
// the drive a path lies on, the levels of a path, where the controls open, and the folder last
// shown on each drive in this run.
#include <map>
#include <string>
#include <vector>

namespace quavette {

namespace folders {

// dir and name joined by one separator.
std::string Join(const std::string& dir, const std::string& name);
// An absolute folder path as the controls keep it: repeated separators merged, no trailing
// separator except for a root. A relative path is taken from the process's current folder.
std::string Normalize(const std::string& path);
// The drive holding path: the longest of `drives` that is path or a folder above it; the root of
// path itself when none is.
std::string DriveOf(const std::vector<std::string>& drives, const std::string& path);
// The full paths of the levels of path from `root` down to path itself (root first).
std::vector<std::string> Levels(const std::string& root, const std::string& path);
// The folder the controls open on: the process's current folder, else the home folder, else the
// system's main root.
std::string StartFolder();

}  // namespace folders

// The folder last shown on each drive in this run, as Windows keeps one current folder per drive
// letter, so that choosing a drive again goes back where the user was on it. The program keeps
// one for all its folder windows.
class FolderMemory {
public:
    // The folder last shown on the drive, or the drive's root when none was.
    std::string LastOn(const std::string& drive) const;
    void Shown(const std::string& drive, const std::string& folder);

private:
    std::map<std::string, std::string> last_;
};

}  // namespace quavette
