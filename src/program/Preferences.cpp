/*
 * Reads the Settings window's choices from set.ini and chooses the roots a scan searches.
 */
#include "program/Preferences.h"

#include "settings/IniFile.h"
#include "settings/Options.h"

namespace quavette {

std::vector<std::string> Preferences::Roots() const {
    if (location == ScanLocation::Folders) return dirs;
    std::vector<std::string> roots;
    // A drive whose position has no stored tick counts as unticked.
    for (std::size_t i = 0; i < drives.size() && i < driveTicks.size(); ++i)
        if (driveTicks[i]) roots.push_back(drives[i]);
    return roots;
}

Preferences ReadPreferences(const TIniFile& ini, std::vector<std::string> drives) {
    Preferences p;
    p.look = ReadAppearance(ini);
    p.kinds = ReadKinds(ini);
    p.form = ReadPlaylistForm(ini);
    // The ticks are read to the drives' count before the list is moved into the result.
    p.driveTicks = ReadDriveTicks(ini, drives.size());
    p.drives = std::move(drives);
    p.dirs = ReadDirs(ini);
    p.minimize = ReadOption(ini, kMinimKey);
    p.selectNone = ReadOption(ini, kSelNoneKey);
    p.startUp = ReadOption(ini, kStartUpKey);
    return p;
}

}  // namespace quavette
