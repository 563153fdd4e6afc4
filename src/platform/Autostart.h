#pragma once
// Starting the program when the user logs on: an XDG autostart entry, a Desktop Entry file
// <name>.desktop in the user's autostart folder. The folder is passed in so tests use a
// temporary one; UserAutostartDir() is where the desktop session looks.
#include <stdexcept>
#include <string>
#include <string_view>

namespace quavette::platform {

// A registration that could not be written. what() is "Failed to set data for '<name>'".
class EAutostartError : public std::runtime_error {
public:
    explicit EAutostartError(std::string_view name);
};

// $XDG_CONFIG_HOME/autostart when that variable holds an absolute path, else
// <home>/.config/autostart.
std::string UserAutostartDir();
// The same rule with the values given: xdgConfigHome may be null or empty.
std::string AutostartDirFor(const char* xdgConfigHome, const std::string& home);

// One argument quoted for the Exec key: enclosed in double quotes with '"', '`', '$' and '\'
// escaped, '%' doubled, then the string escapes of a Desktop Entry value applied.
std::string ExecQuoted(std::string_view argument);

// The whole entry text that starts `executable` at log-on under the given name.
std::string AutostartEntryText(std::string_view name, std::string_view executable);

// Writes (or replaces) <dir>/<name>.desktop, creating the folder when missing. Throws
// EAutostartError when the folder or the file cannot be written, or when the executable's
// path cannot stand in a Desktop Entry (it is not valid UTF-8 or holds control characters).
void RegisterAutostart(const std::string& dir, std::string_view name, const std::string& executable);

// Removes <dir>/<name>.desktop. False when there was none or it could not be removed.
bool UnregisterAutostart(const std::string& dir, std::string_view name);

// Path of the entry file.
std::string AutostartEntryPath(const std::string& dir, std::string_view name);

}  // namespace quavette::platform
