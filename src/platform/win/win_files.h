#pragma once
// What the Windows files of the platform layer share among themselves; no contract of the core.
#include "platform/FolderFiles.h"

#include <string>
#include <windows.h>

namespace quavette::platform::win {

// The identity and state of an open file as the program compares it.
FileSignature SignatureOf(HANDLE h);

// A narrow path that names no one file: empty, holding a NUL, or a wildcard ("?" also marks a
// lost name).
bool Unusable(const std::string& path);

// The errno value of the calling thread's last Windows error.
int LastErrno();

// What Windows itself would refuse to replace at `target`: a folder in the way, a read-only file
// (then `readOnly` is set). 0 when nothing is there.
int CheckTarget(const std::wstring& target, bool& readOnly);

}  // namespace quavette::platform::win
