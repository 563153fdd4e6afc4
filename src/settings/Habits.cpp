/*
 * Holds rules for what the windows remember: where the folder window opens, the freedesktop music
 * folder, the main window's place in the [Window] section, and the widths of the main window's
 * columns. UserMusicFolder only reads the user-dirs file and passes its text to UserDirFrom, which
 * does all the parsing. ReadWindowPlace and WriteWindowPlace use the same five keys. The width
 * functions are pure arithmetic on the designed margins.
 */
#include "settings/Habits.h"

#include "settings/IniFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace quavette {

namespace {
constexpr std::string_view kWindow = "Window";
}  // namespace

std::string FolderWindowStart(const std::string& lastChosen, const std::string& musicFolder,
                              const std::string& home, const std::function<bool(const std::string&)>& isFolder) {
    // The candidates are tried in order of preference; isFolder is called only until one passes,
    // and an empty candidate is never passed to it.
    for (const std::string* candidate : {&lastChosen, &musicFolder, &home})
        if (!candidate->empty() && isFolder(*candidate)) return *candidate;
    return {};
}

std::string UserDirFrom(std::string_view text, std::string_view key, const std::string& home) {
    std::string found;
    // The text is split at each LF; a CR left at a line's end and leading blanks are dropped
    // before the key is matched.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // The key must be followed at once by '=', so a longer key such as XDG_MUSIC_DIRS, or a
        // blank before '=', does not match.
        if (!line.starts_with(key) || line.substr(key.size()).find('=') != 0) continue;
        std::string_view value = line.substr(key.size() + 1);
        // Only a value in double quotes counts; the quotes are then stripped.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        value = value.substr(1, value.size() - 2);
        std::string path;
        if (value.starts_with("$HOME")) {
            const std::string_view rest = value.substr(5);
            // "$HOME/Music" with home "/home/u" gives "/home/u/Music"; "$HOMEX" is refused because
            // what follows $HOME must start with '/'.
            if (home.empty() || (!rest.empty() && rest.front() != '/')) continue;
            path = home + std::string(rest);
        } else if (value.starts_with('/')) {
            path = std::string(value);
        } else {
            continue;
        }
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        std::string bareHome = home;
        while (bareHome.size() > 1 && bareHome.back() == '/') bareHome.pop_back();
        // The last line with the key counts, as the shell that reads the file would take it.
        found = path == bareHome ? std::string() : path;
    }
    return found;
}

std::string UserMusicFolder(const std::string& configDir, const std::string& home) {
    // With no config folder, or no readable file, there is no music folder.
    if (configDir.empty()) return {};
    std::ifstream in(configDir + "/user-dirs.dirs", std::ios::binary);
    if (!in) return {};
    // The whole file is read as bytes and parsed in one pass.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return UserDirFrom(text, "XDG_MUSIC_DIR", home);
}

std::optional<WindowPlace> ReadWindowPlace(const TIniFile& ini) {
    // The -1 fallback marks a missing key; a missing or nonpositive width or height gives no
    // place, while a missing Left or Top only defaults to 0.
    constexpr std::int32_t kMissing = -1;
    WindowPlace place;
    place.width = ini.ReadInteger(kWindow, "Width", kMissing);
    place.height = ini.ReadInteger(kWindow, "Height", kMissing);
    if (place.width <= 0 || place.height <= 0) return std::nullopt;
    place.left = ini.ReadInteger(kWindow, "Left", 0);
    place.top = ini.ReadInteger(kWindow, "Top", 0);
    place.maximized = ini.ReadBool(kWindow, "Maximized", false);
    return place;
}

void WriteWindowPlace(TIniFile& ini, const WindowPlace& place) {
    ini.WriteInteger(kWindow, "Left", place.left);
    ini.WriteInteger(kWindow, "Top", place.top);
    ini.WriteInteger(kWindow, "Width", place.width);
    ini.WriteInteger(kWindow, "Height", place.height);
    ini.WriteBool(kWindow, "Maximized", place.maximized);
}

}  // namespace quavette

namespace quavette {

// The design: margins of 8 on the left, 7 between the frames and 6 on the right (423 = 8 + 201
// + 7 + 201 + 6); the panel is 7 + 201 + 8.
int SideColumnWidth(int twoSidesWidth) { return std::max(1, (twoSidesWidth - 21) / 2); }
// At the design, 201 + 15 gives a panel 216 wide.
int ScanPanelWidth(int twoSidesWidth) { return SideColumnWidth(twoSidesWidth) + 15; }
// Inverts the open layout: a client area 639 wide gives (1278 - 9) / 3 = 423, then sides of 201
// and a panel of 216, which add up to 639.
int TwoSidesWidthOf(int openWidth) { return (2 * openWidth - 9) / 3; }

}  // namespace quavette
