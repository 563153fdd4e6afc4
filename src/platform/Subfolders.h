#pragma once
// The folders a person can open from a folder, as a folder browser shows them. Unlike the
// finder's listing, which keeps a walk on one file system and out of link loops, a browser
// offers every way down: links to folders and folders on which another drive is mounted too.
#include <string>
#include <vector>

namespace quavette::platform {

// The names of the entries of `dir` that are folders or links to folders, never "." or "..",
// in natural order (NaturalLess). False, and an empty list, when `dir` cannot be read.
bool ListSubfolders(const std::string& dir, std::vector<std::string>& names);

// True when `path` names a folder (links followed).
bool IsFolder(const std::string& path);

}  // namespace quavette::platform
