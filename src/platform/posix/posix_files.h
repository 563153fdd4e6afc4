#pragma once
// What the POSIX files of the platform layer share among themselves; no contract of the core.
#include "platform/FolderFiles.h"

#include <string>
#include <sys/stat.h>

namespace quavette::platform::posix {

// The identity and state of a file as the program compares it.
FileSignature SignatureOf(const struct stat& st);

// Opens the folder at `path` (absolute or relative), following links on the way; `lastFlags`
// (O_NOFOLLOW, say) applies to its last name. Works beyond the system's path limit. -1 and errno
// on failure.
int OpenFolderPath(const std::string& path, int lastFlags);

}  // namespace quavette::platform::posix
