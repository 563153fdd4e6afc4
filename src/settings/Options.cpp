/*
 * Reads and writes the Settings window's keys through TIniFile, with one pair of helpers per group
 * and StoreSettings writing every group in a fixed order. The kinds, playlist form, options and
 * drive ticks are booleans in the Options section, read with false as the default. The folders are
 * the values of the Dirs section, whose keys are rebuilt from zero on each write.
 */
#include "settings/Options.h"

#include "settings/FileKinds.h"
#include "settings/IniFile.h"

namespace quavette {

// n is written in plain decimal, so DriveKey(10) is "Drive10".
std::string DriveKey(std::size_t n) { return "Drive" + std::to_string(n); }
std::string DirKey(std::size_t n) { return "Dir" + std::to_string(n); }

FileKindTicks ReadKinds(const TIniFile& ini) {
    // No value holds a line break, so this default tells a missing key from any stored one.
    constexpr std::string_view kMissing = "\n";
    FileKindTicks ticked{};
    bool anyKey = false;
    for (std::size_t i = 0; i < kFileKinds.size(); ++i) {
        // ReadString is asked first because ReadBool's default cannot tell a missing key from a
        // stored false.
        if (ini.ReadString(kOptionsSection, kFileKinds[i].name, kMissing) == kMissing) continue;
        anyKey = true;
        ticked[i] = ini.ReadBool(kOptionsSection, kFileKinds[i].name, false);
    }
    return anyKey ? ticked : FirstStartKinds();
}

void WriteKinds(TIniFile& ini, const FileKindTicks& ticked) {
    for (std::size_t i = 0; i < kFileKinds.size(); ++i) ini.WriteBool(kOptionsSection, kFileKinds[i].name, ticked[i]);
}

PlaylistForm ReadPlaylistForm(const TIniFile& ini) {
    PlaylistForm form;
    form.relative = ini.ReadBool(kOptionsSection, kRelativePathsKey, false);
    form.utf8 = ini.ReadBool(kOptionsSection, kUtf8Key, false);
    form.extended = ini.ReadBool(kOptionsSection, kExtendedKey, false);
    return form;
}

void WritePlaylistForm(TIniFile& ini, const PlaylistForm& form) {
    ini.WriteBool(kOptionsSection, kRelativePathsKey, form.relative);
    ini.WriteBool(kOptionsSection, kUtf8Key, form.utf8);
    ini.WriteBool(kOptionsSection, kExtendedKey, form.extended);
}

bool ReadOption(const TIniFile& ini, std::string_view key) { return ini.ReadBool(kOptionsSection, key, false); }

void WriteOption(TIniFile& ini, std::string_view key, bool on) { ini.WriteBool(kOptionsSection, key, on); }

std::vector<bool> ReadDriveTicks(const TIniFile& ini, std::size_t count) {
    std::vector<bool> ticks(count, false);
    // Positions that were never stored read as unticked, so count may exceed what was ever
    // written.
    for (std::size_t n = 0; n < count; ++n) ticks[n] = ini.ReadBool(kOptionsSection, DriveKey(n), false);
    return ticks;
}

void WriteDriveTicks(TIniFile& ini, const std::vector<bool>& ticks) {
    // Only positions held in ticks are written. Drive keys at higher positions from a longer
    // earlier list stay in the file, because Options is not erased here.
    for (std::size_t n = 0; n < ticks.size(); ++n) ini.WriteBool(kOptionsSection, DriveKey(n), ticks[n]);
}

std::vector<std::string> ReadDirs(const TIniFile& ini) {
    std::vector<std::string> lines;
    ini.ReadSectionValues(kDirsSection, lines);
    KeepValues(lines);
    return lines;
}

void WriteDirs(TIniFile& ini, const std::vector<std::string>& dirs) {
    ini.EraseSection(kDirsSection);
    // Keys are numbered by position from 0, so dirs[0] goes to Dir0. An empty list leaves Dirs
    // erased with no keys.
    for (std::size_t n = 0; n < dirs.size(); ++n) ini.WriteString(kDirsSection, DirKey(n), dirs[n]);
}

void StoreSettings(TIniFile& ini, const SettingsSnapshot& s) {
    WriteAppearance(ini, s.look);
    WriteKinds(ini, s.kinds);
    WritePlaylistForm(ini, s.form);
    WriteDriveTicks(ini, s.driveTicks);
    WriteDirs(ini, s.dirs);
}

}  // namespace quavette
