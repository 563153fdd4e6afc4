#pragma once
// The Settings window's share of set.ini: the file kinds, the three options, the drive ticks
// (Drive<n> belongs to position n of the drive list, not to a particular drive) and the folders
// to scan (section Dirs). Kept apart from the window so the key forms and the order of writes
// can be checked without one.
#include "settings/Appearance.h"
#include "playlist/PlaylistForm.h"
#include "settings/FileKinds.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quavette {

class TIniFile;

inline constexpr std::string_view kOptionsSection = "Options";
inline constexpr std::string_view kDirsSection = "Dirs";

// The three options, each written when its box is clicked.
inline constexpr std::string_view kMinimKey = "Minim";
inline constexpr std::string_view kSelNoneKey = "SelNone";
inline constexpr std::string_view kStartUpKey = "StartUp";

std::string DriveKey(std::size_t n);  // "Drive<n>"
std::string DirKey(std::size_t n);    // "Dir<n>"

// The kinds in kind order (see FileKinds.h). A missing key is unticked, so a set.ini of an older
// copy keeps its ticks and leaves the kinds it did not know unticked; only a set.ini that holds
// no kind key at all (a first start) gives FirstStartKinds().
FileKindTicks ReadKinds(const TIniFile& ini);
void WriteKinds(TIniFile& ini, const FileKindTicks& ticked);

// The playlist form, one key each in [Options] ("1" on, "0" off; a missing key is off, the form
// of the first versions), which a copy that does not know them ignores.
inline constexpr std::string_view kRelativePathsKey = "PlaylistRelative";
inline constexpr std::string_view kUtf8Key = "PlaylistUtf8";
inline constexpr std::string_view kExtendedKey = "PlaylistExtended";
PlaylistForm ReadPlaylistForm(const TIniFile& ini);
void WritePlaylistForm(TIniFile& ini, const PlaylistForm& form);

bool ReadOption(const TIniFile& ini, std::string_view key);
void WriteOption(TIniFile& ini, std::string_view key, bool on);

// The ticks of the first `count` positions of the drive list.
std::vector<bool> ReadDriveTicks(const TIniFile& ini, std::size_t count);
// Drive0.. from the ticks, one key per position.
void WriteDriveTicks(TIniFile& ini, const std::vector<bool>& ticks);

// The folders of section Dirs in line order, each the text after the line's first "=".
std::vector<std::string> ReadDirs(const TIniFile& ini);
// Erases Dirs, then writes Dir0.. from the folders, so no stale key outlives a shorter list.
void WriteDirs(TIniFile& ini, const std::vector<std::string>& dirs);

// Everything the Settings window stores when it is hidden.
struct SettingsSnapshot {
    Appearance look;
    FileKindTicks kinds{};
    PlaylistForm form;
    std::vector<bool> driveTicks;
    std::vector<std::string> dirs;
};

// In this order: captions, fonts, colours (as WriteAppearance), every kind, the playlist
// form, every Drive<n>, then Dirs erased and rewritten. The options are not written here.
void StoreSettings(TIniFile& ini, const SettingsSnapshot& s);

}  // namespace quavette
