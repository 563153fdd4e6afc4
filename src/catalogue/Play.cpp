/*
 * Opens the playlist of every ticked entry through the given opener, walking the sides in
 * kAllSides order, and returns the paths it refused in the order they were tried.
 */
#include "catalogue/Play.h"

#include "playlist/Playlist.h"

namespace quavette {

std::vector<std::string> PlayTicked(const Catalogue& catalogue, platform::IOpener& opener) {
    std::vector<std::string> notOpened;
    for (Side side : kAllSides) {
        for (const Entry& e : catalogue.entries(side)) {
            if (!e.ticked) continue;
            std::string playlist = HeldPlaylistPath(e.folder);
            // A refusal is only recorded, so later entries are still opened.
            if (!opener.Open(playlist, e.folder)) notOpened.push_back(std::move(playlist));
        }
    }
    return notOpened;
}

}  // namespace quavette
