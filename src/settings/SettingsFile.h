#pragma once
// Which set.ini a copy of the program uses. A copy whose own folder can be written keeps its
// settings beside itself, so a copy on a stick or in a folder of the user's carries them along;
// a copy installed where the user cannot write (a system folder, a package) keeps them in the
// user's configuration folder instead, under quavette/. The window and quavette-scan ask here,
// so both programs of one copy always share one file.
#include <functional>
#include <string>

namespace quavette {

inline constexpr const char* kSettingsFileName = "set.ini";
inline constexpr const char* kSettingsSubfolder = "quavette";

// The rule itself, with the system's answers passed in. exeDir ends in the separator (empty
// when unknown); userConfigDir is the user's configuration folder (empty when unknown).
std::string ChooseSettingsFile(const std::string& exeDir, const std::string& userConfigDir,
                               const std::function<bool(const std::string&)>& folderWritable);

// The settings file of a copy whose executable lies in exeDir, on this system for this user.
std::string SettingsFileFor(const std::string& exeDir);

// The settings file this copy uses.
std::string SettingsFileInUse();

// Makes the folder the settings file goes into when it is missing (the user's configuration
// folder may not exist yet on a new account). False when the folder is not there afterwards;
// writes then fail with the usual "Unable to write to" error.
bool PrepareSettingsFolder(const std::string& settingsFile);

}  // namespace quavette
