#pragma once
// The narrow layer between the program and the operating system. Every call to the OS made by
// the program goes through a function declared under src/platform/; the logic never includes an
// OS header. One line per function says what it must deliver; the POSIX bodies are in
// platform_posix.cpp, and another backend would add its own file.
#include <string>
#include <string_view>

namespace quavette::platform {

// The separator that ends every catalogue folder ("/" here, "\" on Windows).
inline constexpr char kSeparator = '/';

// Full path of the running executable, links resolved. Empty when the system cannot tell.
std::string ExecutablePath();

// ExecutablePath() up to and including its last separator.
std::string ExecutableDir();

// Deletes a file; false when it was missing or could not be deleted (callers may ignore it).
// A path holding a NUL byte is never deleted.
bool DeleteFile(const std::string& path);

// The process's current folder, and changing it; SetCurrentDir returns false when refused.
std::string CurrentDir();
bool SetCurrentDir(const std::string& path);

// The user's home folder ($HOME, else the password database), without a trailing separator.
std::string HomeDir();

// True when the standard error stream is a terminal (progress is shown only there).
bool StderrIsTerminal();

}  // namespace quavette::platform
