#pragma once
// The Linux start-up entry (Autostart.h): a Desktop Entry file <name>.desktop in the user's
// autostart folder, the place UserStartUpPlace() gives there.
#include <string>
#include <string_view>

#include "platform/Autostart.h"

namespace quavette::platform {

// $XDG_CONFIG_HOME/autostart when that variable holds an absolute path, else
// <home>/.config/autostart.
std::string AutostartDirFor(const char* xdgConfigHome, const std::string& home);

// One argument quoted for the Exec key: enclosed in double quotes with '"', '`', '$' and '\'
// escaped, '%' doubled, then the string escapes of a Desktop Entry value applied.
std::string ExecQuoted(std::string_view argument);

// A string value of a Desktop Entry: '\' escaped. (The values written here never start with a
// space and hold no control character.)
std::string DesktopString(std::string_view value);

// The whole entry text that starts `executable` at log-on under the given name, and that the
// session ignores once `executable` is gone (TryExec).
std::string AutostartEntryText(std::string_view name, std::string_view executable);

// Path of the entry file.
std::string AutostartEntryPath(const std::string& dir, std::string_view name);

}  // namespace quavette::platform
