#include "catalogue/Editing.h"

#include "catalogue/CatalogueStore.h"
#include "platform/Platform.h"
#include "playlist/Playlist.h"
#include "settings/IniFile.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quavette {

namespace {

// An entry as Delete selected rewrites it: the folder from the model, the title from the file.
struct Stored {
    std::string folder;
    std::string title;
};
using Sides = std::array<std::vector<Stored>, 3>;

std::vector<Stored>& at(Sides& sides, Side side) { return sides[static_cast<std::size_t>(side)]; }

// How many entries of the sides, as they stand, hold each folder: a look-up per removed folder
// instead of a search of every side, which at ten thousand entries took over a second.
class Holders {
public:
    void Add(std::string_view folder) { ++count_[FolderIdentity(folder)]; }
    void Remove(std::string_view folder) { --count_[FolderIdentity(folder)]; }
    bool Held(std::string_view folder) const {
        const auto it = count_.find(FolderIdentity(folder));
        return it != count_.end() && it->second > 0;
    }

private:
    std::unordered_map<std::string, std::size_t> count_;
};

// Only a folder path proper names a playlist of ours: a folder value that lost its separator
// (or is empty) would otherwise point at some other file, or at one in the current folder.
bool NamesAFolder(std::string_view folder) { return !folder.empty() && folder.back() == platform::kSeparator; }

// Erases the six catalogue sections in the order Delete selected erases them; touched tells
// whether the store's document has changed, so a failure part-way can be told from a refusal.
void EraseCatalogueSections(TIniFile& ini, bool& touched) {
    for (Side side : kAllSides) {
        EraseSide(ini, side);
        touched = true;
    }
}

void ReloadAll(Catalogue& catalogue, const TIniFile& ini) {
    for (Side side : kAllSides) catalogue.clear(side);
    catalogue.load(ini);
}

}  // namespace

bool ToggleSideTicks(Catalogue& catalogue, Side side, bool& allTicked) {
    auto& entries = catalogue.entries(side);
    if (entries.empty()) return false;
    allTicked = !allTicked;
    for (Entry& e : entries) e.ticked = allTicked;
    return true;
}

void TickLeftAndRight(Catalogue& catalogue, bool on) {
    for (Side side : {Side::Left, Side::Right})
        for (Entry& e : catalogue.entries(side)) e.ticked = on;
}

bool DeleteSelected(Catalogue& catalogue, const std::string& settingsPath, PlaylistHelpers helpers) {
    DeleteSelectedJob job(catalogue, settingsPath, helpers);
    job.RunSlice(std::chrono::steady_clock::time_point::max());  // never past its deadline: to the end
    return job.AnyTicked();
}

// The command as a sequence of phases, each a run of small parts; `side` and `at` say where a
// phase that walks the sides or a list has got to.
struct DeleteSelectedJob::State {
    enum class Phase { Open, Read, Count, Select, Doom, Erase, Write, Release, DeletePlaylists, Reload, Over };

    State(Catalogue& c, std::string path, PlaylistHelpers h) : catalogue(c), settingsPath(std::move(path)), helpers(h) {}

    Catalogue& catalogue;
    const std::string settingsPath;
    const PlaylistHelpers helpers;       // tell the program's own playlists from hand-made ones
    Phase phase = Phase::Open;
    std::size_t side = 0;
    std::size_t at = 0;

    std::unique_ptr<TIniFile> ini;
    Sides sides;                         // as they will be written
    std::unique_ptr<Holders> holders;
    std::vector<Stored> remaining;       // of the side being selected
    std::vector<std::string> removed;    // of the side being selected
    std::unordered_set<std::string> doomed;
    std::vector<std::string> playlists;  // the folders whose playlist goes once set.ini is written
    bool anyTicked = false;
    bool touched = false;                // the store's document has changed

    Side CurrentSide() const { return kAllSides[side]; }
    // Moves on to the next side, or to `after` past the last one.
    void NextSide(Phase within, Phase after) {
        at = 0;
        if (++side < kAllSides.size()) {
            phase = within;
        } else {
            side = 0;
            phase = after;
        }
    }
};

DeleteSelectedJob::DeleteSelectedJob(Catalogue& catalogue, std::string settingsPath, PlaylistHelpers helpers)
    : state_(std::make_unique<State>(catalogue, std::move(settingsPath), helpers)) {}

DeleteSelectedJob::~DeleteSelectedJob() = default;

bool DeleteSelectedJob::Over() const { return state_->phase == State::Phase::Over; }

bool DeleteSelectedJob::AnyTicked() const { return state_->anyTicked; }

bool DeleteSelectedJob::RunSlice(std::chrono::steady_clock::time_point deadline, std::size_t minimum) {
    for (std::size_t done = 0; !Over(); ++done) {
        if (done >= minimum && std::chrono::steady_clock::now() >= deadline) return false;
        try {
            RunPart();
        } catch (...) {
            State& st = *state_;
            // Writing the document may have begun: a refused first erase changes nothing and
            // the model stays as it is; a later failure leaves the new catalogue in the store,
            // pending for the next write, and the model follows it so that the lists show what
            // set.ini is going to hold.
            if (st.ini && st.touched && st.anyTicked) ReloadAll(st.catalogue, *st.ini);
            st.ini.reset();
            st.phase = State::Phase::Over;
            throw;
        }
    }
    return true;
}

void DeleteSelectedJob::RunPart() {
    using Phase = State::Phase;
    State& st = *state_;
    Catalogue& catalogue = st.catalogue;
    switch (st.phase) {
    case Phase::Open:
        st.ini = std::make_unique<TIniFile>(st.settingsPath);
        st.phase = Phase::Read;
        return;

    case Phase::Read: {
        // The sides as they will be written: each position's folder from the model and its
        // title from the file, read before anything is erased.
        const Side side = st.CurrentSide();
        if (st.at < catalogue.count(side)) {
            at(st.sides, side).push_back(
                {catalogue.entries(side)[st.at].folder, ReadSideTitle(*st.ini, side, st.at)});
            ++st.at;
            return;
        }
        st.NextSide(Phase::Read, Phase::Count);
        if (st.phase == Phase::Count) st.holders = std::make_unique<Holders>();
        return;
    }

    case Phase::Count: {
        const std::vector<Stored>& list = at(st.sides, st.CurrentSide());
        if (st.at < list.size()) {
            st.holders->Add(list[st.at++].folder);
            return;
        }
        st.NextSide(Phase::Count, Phase::Select);
        return;
    }

    // Side by side, Left, Right, Scanned: the ticked entries go, and a removed folder's
    // playlist is doomed when no entry that remains at that moment holds it. The sides after
    // this one still count with their ticked entries, so a folder ticked on two sides keeps
    // its playlist until its last entry goes. The side's own remaining entries count too:
    // another entry of the same folder on the same side still needs the file.
    case Phase::Select: {
        const Side side = st.CurrentSide();
        const std::vector<Entry>& entries = catalogue.entries(side);
        if (st.at == 0 && std::none_of(entries.begin(), entries.end(), [](const Entry& e) { return e.ticked; })) {
            st.NextSide(Phase::Select, Phase::Erase);
            return;
        }
        st.anyTicked = true;
        if (st.at < entries.size()) {
            const std::size_t i = st.at++;
            if (entries[i].ticked) {
                st.removed.push_back(entries[i].folder);
                st.holders->Remove(at(st.sides, side)[i].folder);
            } else {
                st.remaining.push_back(std::move(at(st.sides, side)[i]));
            }
            return;
        }
        at(st.sides, side) = std::exchange(st.remaining, {});
        st.at = 0;
        st.phase = Phase::Doom;
        return;
    }

    case Phase::Doom: {
        if (st.at < st.removed.size()) {
            const std::string& folder = st.removed[st.at++];
            if (!st.holders->Held(folder) && NamesAFolder(folder) && st.doomed.insert(folder).second)
                st.playlists.push_back(folder);
            return;
        }
        st.removed.clear();
        st.NextSide(Phase::Select, Phase::Erase);
        return;
    }

    // All six sections change in the one document and reach the disk together at Release, as
    // one whole file: there is no moment at which set.ini lacks the remaining entries. Nothing
    // writes the document between the parts (the caller sees to that).
    case Phase::Erase:
        st.holders.reset();
        st.doomed.clear();
        EraseCatalogueSections(*st.ini, st.touched);
        st.phase = Phase::Write;
        return;

    case Phase::Write: {
        const Side side = st.CurrentSide();
        const std::vector<Stored>& list = at(st.sides, side);
        if (st.at < list.size()) {
            WriteSideEntry(*st.ini, side, st.at, list[st.at].folder, list[st.at].title);
            ++st.at;
            return;
        }
        st.NextSide(Phase::Write, Phase::Release);
        return;
    }

    // This writes set.ini now, together with whatever a scan had left pending: the removed
    // entries have left the file on disk before their playlists go, or a crash would keep
    // entries without them.
    case Phase::Release:
        st.ini->Release();
        st.ini.reset();
        st.sides = {};
        st.phase = Phase::DeletePlaylists;
        return;

    // Each goes through the folder the catalogue names, never through a link someone put in
    // its place; a read-only or hand-made playlist stays. Failures are ignored.
    case Phase::DeletePlaylists:
        if (st.at < st.playlists.size()) {
            DeletePlaylist(st.playlists[st.at++], st.helpers);
            return;
        }
        st.playlists.clear();
        st.phase = Phase::Reload;
        return;

    case Phase::Reload:
        if (st.anyTicked) {
            TIniFile ini(st.settingsPath);
            ReloadAll(catalogue, ini);
            ini.Release();
        }
        st.phase = Phase::Over;
        return;

    case Phase::Over:
        return;
    }
}

void DeleteAll(Catalogue& catalogue, const std::string& settingsPath) {
    TIniFile ini(settingsPath);
    for (Side side : {Side::Left, Side::Right}) EraseSideTitles(ini, side);
    for (Side side : {Side::Left, Side::Right}) EraseSideFolders(ini, side);
    // The sides follow the store once it holds the erase; a refused erase leaves both.
    catalogue.clear(Side::Left);
    catalogue.clear(Side::Right);
    ini.Release();
}

void MoveScannedTo(Catalogue& catalogue, std::size_t index, Side to, const std::string& settingsPath) {
    if (to == Side::Scanned) throw std::invalid_argument("A scanned entry moves to the Left or the Right side");
    std::vector<Entry>& scanned = catalogue.entries(Side::Scanned);
    const Entry& source = scanned.at(index);
    std::string folder = source.folder;
    std::string title = source.title;
    const std::size_t position = catalogue.count(to);

    TIniFile ini(settingsPath);
    std::vector<Stored> remaining;
    remaining.reserve(scanned.size());
    for (std::size_t i = 0; i < scanned.size(); ++i)
        if (i != index) remaining.push_back({scanned[i].folder, ReadSideTitle(ini, Side::Scanned, i)});

    bool touched = false;
    try {
        WriteSideFolder(ini, to, position, folder);
        touched = true;
        WriteSideTitle(ini, to, position, title);
        EraseSide(ini, Side::Scanned);
        for (std::size_t i = 0; i < remaining.size(); ++i)
            WriteSideEntry(ini, Side::Scanned, i, remaining[i].folder, remaining[i].title);
    } catch (...) {
        // A refused first write changes nothing. A later failure leaves part of the move in the
        // store, pending for its next write; the sides follow the store so that the lists show
        // what set.ini is going to hold (ticks go with the reload).
        if (touched) ReloadAll(catalogue, ini);
        throw;
    }
    // The store holds the move from here on, written or pending, and the model follows it
    // before the write that may be refused.
    catalogue.add(to, std::move(folder), std::move(title));
    scanned.erase(scanned.begin() + static_cast<std::ptrdiff_t>(index));
    ini.Release();
}

}  // namespace quavette
