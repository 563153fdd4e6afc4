#include "catalogue/Editing.h"

#include "platform/FolderFiles.h"
#include "platform/Platform.h"
#include "settings/IniFile.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    explicit Holders(const Sides& sides) {
        for (const std::vector<Stored>& side : sides)
            for (const Stored& e : side) ++count_[FolderIdentity(e.folder)];
    }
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
    const SideSections left = SectionsOf(Side::Left), right = SectionsOf(Side::Right), scanned = SectionsOf(Side::Scanned);
    for (std::string_view section : {left.folders, right.folders, left.titles, right.titles, scanned.folders, scanned.titles}) {
        ini.EraseSection(section);
        touched = true;
    }
}

void WriteSides(TIniFile& ini, const Sides& sides) {
    for (Side side : kAllSides) {
        const SideSections sections = SectionsOf(side);
        const std::vector<Stored>& list = sides[static_cast<std::size_t>(side)];
        for (std::size_t i = 0; i < list.size(); ++i) {
            ini.WriteString(sections.folders, FolderKeyName(i), list[i].folder);
            ini.WriteString(sections.titles, TitleKeyName(i), list[i].title);
        }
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

bool DeleteSelected(Catalogue& catalogue, const std::string& settingsPath) {
    bool anyTicked = false;
    std::vector<std::string> playlists;  // the folders whose playlist goes once the new catalogue is in the file
    {
        TIniFile ini(settingsPath);

        // The sides as they will be written: each position's folder from the model and its
        // title from the file, read before anything is erased.
        Sides sides;
        for (Side side : kAllSides) {
            const std::string_view titles = SectionsOf(side).titles;
            for (std::size_t i = 0; i < catalogue.count(side); ++i)
                at(sides, side).push_back({catalogue.entries(side)[i].folder, ini.ReadString(titles, TitleKeyName(i), "")});
        }

        // Side by side, Left, Right, Scanned: the ticked entries go, and a removed folder's
        // playlist is doomed when no entry that remains at that moment holds it. The sides
        // after this one still count with their ticked entries, so a folder ticked on two
        // sides keeps its playlist until its last entry goes. The side's own remaining entries
        // count too: another entry of the same folder on the same side still needs the file.
        Holders holders(sides);
        std::unordered_set<std::string> doomed;
        for (Side side : kAllSides) {
            const auto& entries = catalogue.entries(side);
            if (std::none_of(entries.begin(), entries.end(), [](const Entry& e) { return e.ticked; })) continue;
            anyTicked = true;
            std::vector<Stored> remaining;
            std::vector<std::string> removed;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].ticked) {
                    removed.push_back(entries[i].folder);
                    holders.Remove(at(sides, side)[i].folder);
                } else {
                    remaining.push_back(std::move(at(sides, side)[i]));
                }
            }
            at(sides, side) = std::move(remaining);
            for (const std::string& folder : removed) {
                if (holders.Held(folder) || !NamesAFolder(folder)) continue;
                if (doomed.insert(folder).second) playlists.push_back(folder);
            }
        }

        // All six sections change in the one document and reach the disk together at Release,
        // as one whole file: there is no moment at which set.ini lacks the remaining entries.
        bool touched = false;
        try {
            EraseCatalogueSections(ini, touched);
            WriteSides(ini, sides);
            ini.Release();
        } catch (...) {
            // The first erase refuses before anything changes, and then the model stays as it is.
            // A later failure leaves the new catalogue in the store, pending for the next write;
            // the model follows it so that the lists show what set.ini is going to hold.
            if (touched && anyTicked) ReloadAll(catalogue, ini);
            throw;
        }
    }

    // The Release above wrote set.ini now, together with whatever a scan had left pending: the
    // removed entries have left the file on disk before their playlists go, or a crash would
    // keep entries without them. Each goes through the folder the catalogue names, never through
    // a link someone put in its place; a read-only playlist stays. Failures are ignored.
    for (const std::string& folder : playlists) platform::DeleteFileInFolder(folder, std::string(kPlaylistName));

    if (anyTicked) {
        TIniFile ini(settingsPath);
        ReloadAll(catalogue, ini);
        ini.Release();
    }
    return anyTicked;
}

void DeleteAll(Catalogue& catalogue, const std::string& settingsPath) {
    TIniFile ini(settingsPath);
    for (Side side : {Side::Left, Side::Right}) ini.EraseSection(SectionsOf(side).titles);
    for (Side side : {Side::Left, Side::Right}) ini.EraseSection(SectionsOf(side).folders);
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
    const SideSections target = SectionsOf(to);
    const SideSections common = SectionsOf(Side::Scanned);

    TIniFile ini(settingsPath);
    std::vector<Stored> remaining;
    remaining.reserve(scanned.size());
    for (std::size_t i = 0; i < scanned.size(); ++i)
        if (i != index) remaining.push_back({scanned[i].folder, ini.ReadString(common.titles, TitleKeyName(i), "")});

    bool touched = false;
    try {
        ini.WriteString(target.folders, FolderKeyName(position), folder);
        touched = true;
        ini.WriteString(target.titles, TitleKeyName(position), title);
        ini.EraseSection(common.folders);
        ini.EraseSection(common.titles);
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            ini.WriteString(common.folders, FolderKeyName(i), remaining[i].folder);
            ini.WriteString(common.titles, TitleKeyName(i), remaining[i].title);
        }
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
