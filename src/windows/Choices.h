#pragma once
// What the Settings window's controls hold for the Scan, Create and Play commands: taken from
// it afresh at each command, as the controls are the only store of them while the program runs.
#include "playlist/PlaylistForm.h"
#include "settings/FileKinds.h"

#include <array>
#include <string>
#include <vector>

namespace quavette {

struct Choices {
    FileKindTicks kinds{};           // the file kind ticks, in kind order
    PlaylistForm form;               // how Scan and Create write playlists
    std::vector<std::string> roots;  // the ticked drives or the listed folders, as the location says (bytes)
    bool minimize = false;           // Play minimises the main window
    bool selectNone = false;         // Play takes every tick off
};

}  // namespace quavette
