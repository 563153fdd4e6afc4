#pragma once
// The catalogue editing commands, over the catalogue model and set.ini, without windows: the
// main window's handlers call these and then redraw the lists from the model.
//
// Keeping set.ini and the model in step, also while a scan adds entries
// ----------------------------------------------------------------------
// Every function here that rewrites a side writes it from the model as it stands: entry i of a
// side goes under its position's keys (CatalogueStore.h), i being its position in the model. No
// function remembers a count or a key number between calls. The commands run entirely on the
// user-interface thread and never run the event loop between reading the model and releasing
// the file, so a scan's additions (which follow the same rule, see ScanCommand's flush) come
// either wholly before a command (and the command rewrites them from the model) or wholly
// after it (and land at the new end). Either way no entry and no key is lost or written twice.
#include "catalogue/Catalogue.h"
#include "playlist/PlaylistForm.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quavette {

// Double click on a side's list: with allTicked false ticks every entry and sets it, otherwise
// unticks every entry and clears it. An empty side changes neither the side nor the state.
// Returns whether the side changed (so its list needs redrawing).
bool ToggleSideTicks(Catalogue& catalogue, Side side, bool& allTicked);

// Select all / Select none: ticks or unticks every Left and Right entry; Scanned is untouched.
void TickLeftAndRight(Catalogue& catalogue, bool on);

// Delete selected. Removes every ticked entry of the three sides, rewrites the six catalogue
// sections of set.ini from what remains, deletes the playlist of each removed folder that no
// remaining entry holds (folders compared without regard to case; a read-only playlist, or one
// whose folder path now passes a symbolic link, stays, and so does a hand-made one), and, when
// anything was ticked, reloads the three sides from the file, so no entry stays ticked. The
// titles written are the ones set.ini holds for each position, not the ones on screen.
//
// With nothing ticked the sections are written back unchanged and the model, ticks included,
// is left as it was. Returns whether any entry was ticked.
//
// set.ini reaches the disk as one whole file: a crash at any moment leaves either the old
// catalogue or the new one. Playlists are deleted only once the new catalogue is written, so a
// refused write leaves every playlist (and the model) in place.
//
// `helpers` tell the program's own playlists from hand-made ones, as the scan's do (IsOwnPlaylist):
// pass the tag cache's (TagCache::Helpers()). Without them the extended form the program wrote,
// which only its memory tells from a hand-made list, would stay on disk.
bool DeleteSelected(Catalogue& catalogue, const std::string& settingsPath, PlaylistHelpers helpers);

// Delete selected cut into small parts, for a window that must keep answering its user while
// ten thousand entries go: the same command with the same outcome, failures included, run by
// RunSlice in turns of the window's event loop. Between two slices nothing else may change the
// catalogue (ticks included) or set.ini; the window keeps its input away meanwhile. set.ini
// still changes on disk in one write, and playlists go only after it.
class DeleteSelectedJob {
public:
    // A slice runs at least this many parts, so a small catalogue's command is over in the
    // first one (each part is an entry read or written, a playlist deleted, or a step such as
    // the write of set.ini).
    static constexpr std::size_t kMinimumSlice = 256;

    // `helpers`: what DeleteSelected's are; kept for the job's life, so they must outlive it.
    DeleteSelectedJob(Catalogue& catalogue, std::string settingsPath, PlaylistHelpers helpers);
    ~DeleteSelectedJob();
    DeleteSelectedJob(const DeleteSelectedJob&) = delete;
    DeleteSelectedJob& operator=(const DeleteSelectedJob&) = delete;

    // Runs at least `minimum` parts (unless the command ends first), then more until `deadline`
    // has passed. Returns whether the command is over. Throws what DeleteSelected throws, and
    // the command is then over.
    bool RunSlice(std::chrono::steady_clock::time_point deadline, std::size_t minimum = kMinimumSlice);
    bool Over() const;
    // Once over: whether any entry was ticked (DeleteSelected's result).
    bool AnyTicked() const;

private:
    struct State;
    void RunPart();
    std::unique_ptr<State> state_;
};

// Delete all (after the user said Yes): erases "edit1", "edit2", "list2" and "list3" and then
// empties the Left and Right sides. The Scanned side, its sections and every playlist stay.
void DeleteAll(Catalogue& catalogue, const std::string& settingsPath);

// The A and Z keys: moves Scanned entry `index` to the end of side `to` (Left or Right) with
// the same folder and title, unticked. Nothing else changes: every other entry of every side
// keeps its place and its tick, and no playlist is deleted (the folder is still held, now by
// `to`). set.ini gets the new entry's keys and the Scanned side rewritten without the entry in
// one write; the Scanned titles written are the ones the file holds for each position, as
// Delete selected writes them.
void MoveScannedTo(Catalogue& catalogue, std::size_t index, Side to, const std::string& settingsPath);

}  // namespace quavette
