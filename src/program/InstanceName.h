#pragma once
// One running copy per settings file. Two copies on one set.ini undo each other's edits when
// they close (each writes its own Left and Right sides over the other's), so a second start of
// the same copy hands over to the first and ends. Copies installed apart, each beside its own
// set.ini, never meet: the name they meet under is made from the settings file's canonical
// path and the user. Each front end meets under it its own way (a local socket, a named mutex).
#include <string>

namespace quavette {

// The settings file as the system finds it: the same file reached through a link or a
// relative path gives the same text; a file not there yet is named from its folder. On
// Windows the letters' case does not matter.
std::string CanonicalSettingsPath(const std::string& settingsFile);

// "quavette-<user>-<32 hex digits>", the digits from the canonical path; only letters, digits
// and '-', so the name is valid for a socket, a pipe or a kernel object.
std::string InstanceName(const std::string& settingsFile, const std::string& user);

}  // namespace quavette
