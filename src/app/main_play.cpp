#include "app/main.h"

#include "kit/CheckListBox.h"
#include "kit/Dialogs.h"
#include "platform/Opener.h"
#include "playlist/Playlist.h"

namespace quavette {

void Thead::btnPlayClick() {
    for (Side side : kAllSides) {
        const std::vector<Entry>& entries = catalogue_.entries(side);
        const std::size_t n = entries.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The player's own result is its affair; the next entry is opened all the same.
            if (entries[i].ticked) Opener().Open(HeldPlaylistPath(entries[i].folder), entries[i].folder);
        }
    }
    const Choices chosen = choices();
    if (chosen.selectNone) {
        for (Side side : kAllSides)
            for (std::size_t i = 0; i < catalogue_.count(side); ++i) setTicked(side, i, false);
    }
    if (chosen.minimize) showMinimized();
}

}  // namespace quavette
