#pragma once
// The narrow layer between the program and the operating system. Every call to the OS made by
// the program goes through a function declared under src/platform/; the logic never includes an
// OS header. One line per function says what it must deliver; the bodies are in
// posix/platform_posix.cpp and win/platform_win.cpp, the portable ones in platform_common.cpp.
//
// Paths are narrow strings in the system's own encoding: the bytes of the name on Linux, the
// ANSI code page on Windows (converted to and from UTF-16 only inside the Windows backend).
#include <filesystem>
#include <string>
#include <string_view>

namespace quavette::platform {

// The separator between names in a path and at the end of every catalogue folder: '/' on Linux,
// '\\' on Windows, as the standard library knows it for the system built for.
inline constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// True when path is a full path, not one taken from the current folder: "/..." on Linux; a
// drive root ("C:\...") or a network share ("\\SERVER\SHARE...") on Windows.
bool IsFullPath(std::string_view path);

// The root part of a full path: "/" on Linux; "C:\" or "\\SERVER\SHARE\" on Windows. Empty
// when path is not a full path.
std::string PathRoot(std::string_view path);

// The root every system has, for a folder control with nowhere else to go: "/" on Linux, the
// root of the drive Windows is installed on ("C:\") on Windows.
std::string MainRoot();

// Full path of the running executable, links resolved. Empty when the system cannot tell.
std::string ExecutablePath();

// ExecutablePath() up to and including its last separator.
std::string ExecutableDir();

// Deletes a file; false when it was missing or could not be deleted (callers may ignore it).
// A path holding a NUL byte is never deleted.
bool RemoveFile(const std::string& path);

// The process's current folder, and changing it; SetCurrentDir returns false when refused.
std::string CurrentDir();
bool SetCurrentDir(const std::string& path);

// The user's home folder ($HOME, else the password database; %USERPROFILE% on Windows), without
// a trailing separator.
std::string HomeDir();

// True when a listed name stands in a lossy form because the system's narrow strings cannot hold
// it (on Windows, a character outside the ANSI code page, shown as "?", which no Windows name
// holds). Such a name names no file: it is reported, never opened. Never true on Linux.
bool NameLost(std::string_view name);

// The program's narrow text (a name, a path) in UTF-8, for a file that is UTF-8 whatever the
// system's text (PlayList.m3u8): the same bytes on Linux, the ANSI code page's characters as
// UTF-8 on Windows.
std::string Utf8Of(std::string_view text);

// True when the standard error stream is a terminal (progress is shown only there).
bool StderrIsTerminal();

// For a short run that frees and asks for buffers of megabytes as it goes (the headless scan):
// memory the program frees stays with it for its next allocation instead of being given back to
// the system and asked for again, page by page. Does nothing where the allocator has no say.
void KeepFreedMemory();

}  // namespace quavette::platform
