#pragma once
// What the user chooses in the Settings window, as plain values: the look of the sides, the
// file kinds, how playlists are written, where a scan looks, and the three options. A front end
// shows these and hands every change to the Program; it keeps none of them itself.
#include "playlist/PlaylistForm.h"
#include "settings/Appearance.h"
#include "settings/FileKinds.h"

#include <optional>
#include <string>
#include <vector>

namespace quavette {

class TIniFile;

// A font just picked in a font dialog is shown with its own style until the program ends;
// set.ini keeps only its name, size, colour and character set.
struct FontStyle {
    bool bold = true;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontStyle&) const = default;
};

enum class ScanLocation { Drives, Folders };

struct Preferences {
    Appearance look;
    std::optional<FontStyle> pickedLeft;
    std::optional<FontStyle> pickedRight;

    FileKindTicks kinds{};
    PlaylistForm form;

    // Not stored: each run starts on the drives, as the window always opened.
    ScanLocation location = ScanLocation::Drives;
    // The drives are listed once per run; their ticks are stored by position.
    std::vector<std::string> drives;
    std::vector<bool> driveTicks;
    // The folders as the user entered them (bytes).
    std::vector<std::string> dirs;

    bool minimize = false;    // Play minimises the main window
    bool selectNone = false;  // Play takes every tick off
    bool startUp = false;     // the program starts with the desktop session

    // Where a scan looks: the ticked drives or the listed folders, as the location says.
    std::vector<std::string> Roots() const;

    bool operator==(const Preferences&) const = default;
};

// Everything but the drives (passed in) and the picked styles from the file.
Preferences ReadPreferences(const TIniFile& ini, std::vector<std::string> drives);

}  // namespace quavette
