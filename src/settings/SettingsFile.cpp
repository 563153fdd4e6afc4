#include "settings/SettingsFile.h"

#include "platform/Platform.h"
#include "platform/UserConfig.h"

namespace quavette {

namespace {

std::string Joined(std::string dir, const std::string& name) {
    if (!dir.empty() && dir.back() != platform::kSeparator) dir += platform::kSeparator;
    return dir + name;
}

}  // namespace

std::string ChooseSettingsFile(const std::string& exeDir, const std::string& userConfigDir,
                               const std::function<bool(const std::string&)>& folderWritable) {
    if (!exeDir.empty() && folderWritable(exeDir)) return Joined(exeDir, kSettingsFileName);
    // Without a configuration folder there is nowhere better: the copy's own folder is named,
    // and a write there reports which file could not be written.
    if (userConfigDir.empty()) return Joined(exeDir, kSettingsFileName);
    return Joined(Joined(userConfigDir, kSettingsSubfolder), kSettingsFileName);
}

std::string SettingsFileFor(const std::string& exeDir) {
    return ChooseSettingsFile(exeDir, platform::UserConfigDir(), platform::FolderWritable);
}

std::string SettingsFileInUse() { return SettingsFileFor(platform::ExecutableDir()); }

bool PrepareSettingsFolder(const std::string& settingsFile) {
    const auto cut = settingsFile.rfind(platform::kSeparator);
    if (cut == std::string::npos || cut == 0) return true;
    return platform::MakeFolders(settingsFile.substr(0, cut));
}

}  // namespace quavette
