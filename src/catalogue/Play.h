#pragma once
// PLAY without windows: which playlists go to the default program, in which order, and which
// of them could not be opened.
#include "catalogue/Catalogue.h"
#include "platform/Opener.h"

#include <string>
#include <vector>

namespace quavette {

// Opens the playlist of every ticked entry with `opener`: the Left side, then the Right, then
// the Scanned, each from the top. One that cannot be opened (it is gone, or nothing could be
// started for it) does not stop the others; the paths of those that could not be opened come
// back in the same order, so the user hears of them once, after the others were opened.
std::vector<std::string> PlayTicked(const Catalogue& catalogue, platform::IOpener& opener);

}  // namespace quavette
