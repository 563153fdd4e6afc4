#pragma once
// The per-user places a copy falls back on when its own folder cannot take its settings, and
// the checks that choice needs. What the places are differs per system; the choice itself is
// made in settings/SettingsFile.
#include <string>

namespace quavette::platform {

// The user's configuration folder, without a trailing separator: $XDG_CONFIG_HOME when it holds
// an absolute path, else <home>/.config. Empty when neither is known.
std::string UserConfigDir();
// The same rule with the values given: xdgConfigHome may be null or empty, home may be empty.
std::string UserConfigDirFor(const char* xdgConfigHome, const std::string& home);

// True when this process may make and replace files in the folder: its permission bits, a
// read-only mount and the process's rights all count, as they will when it writes there.
bool FolderWritable(const std::string& dir);

// Creates the folder and its missing parents (new ones readable by the user only). True when
// the folder exists afterwards.
bool MakeFolders(const std::string& dir);

}  // namespace quavette::platform
