/*
 * Fills the three sides from their set.ini sections and writes the Left and Right folders back at
 * close. Folders compare as stored bytes, with only ASCII letters folded. Loads append, so a
 * reload clears each side first. LoadedFrom compares a remembered disk generation with the file's
 * current one.
 */
#include "catalogue/Catalogue.h"

#include "settings/IniFile.h"

#include <algorithm>
#include <unordered_set>

namespace quavette {

namespace {
// Only A-Z change; every byte outside ASCII, whether UTF-8 or any code page, passes through, so
// the result does not depend on the locale.
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

SideSections SectionsOf(Side side) {
    switch (side) {
    case Side::Left: return {"list2", "edit1"};
    case Side::Right: return {"list3", "edit2"};
    case Side::Scanned: break;
    }
    return {"Common", "CommonTitles"};
}

std::string FolderKeyName(std::size_t i) { return "l" + std::to_string(i); }
// Titles are numbered one ahead of folders: position 0 has folder key l0 and title key l1.
std::string TitleKeyName(std::size_t i) { return "l" + std::to_string(i + 1); }

std::string FolderIdentity(std::string_view folder) {
    std::string identity(folder);
    for (char& c : identity) c = foldAscii(c);
    return identity;
}

// Folding never changes a length, so unequal sizes already mean different folders, and the result
// agrees with comparing FolderIdentity strings.
bool SameFolder(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

void Catalogue::add(Side side, std::string folder, std::string title) {
    entries(side).push_back(Entry{std::move(folder), std::move(title), false});
}

// A linear search; of several matching entries, the lowest position wins.
std::optional<std::size_t> Catalogue::findFolder(Side side, std::string_view folder) const {
    const auto& list = entries(side);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (SameFolder(list[i].folder, folder)) return i;
    return std::nullopt;
}

bool Catalogue::heldElsewhere(Side side, std::string_view folder) const {
    return std::any_of(kAllSides.begin(), kAllSides.end(), [&](Side other) {
        return other != side && findFolder(other, folder).has_value();
    });
}

void Catalogue::load(const TIniFile& ini) {
    for (Side side : kAllSides) load(ini, side);
}

namespace {

void LoadSide(Catalogue& catalogue, const TIniFile& ini, Side side, bool titles) {
    const SideSections sections = SectionsOf(side);
    std::vector<std::string> folders;
    ini.ReadSectionValues(sections.folders, folders);
    KeepValues(folders);
    auto& list = catalogue.entries(side);
    // Load appends, so the reserve counts the entries already on the side.
    list.reserve(list.size() + folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        catalogue.add(side, std::move(folders[i]),
                      titles ? ini.ReadString(sections.titles, TitleKeyName(i), "") : std::string());
}

}  // namespace

void Catalogue::load(const TIniFile& ini, Side side) { LoadSide(*this, ini, side, true); }

void Catalogue::loadFolders(const TIniFile& ini) {
    for (Side side : kAllSides) LoadSide(*this, ini, side, false);
}

// Ticks are gathered per side before it is cleared, so a folder ticked on Left does not tick it on
// Right; every entry of a ticked folder on the side comes back ticked.
void Catalogue::reloadKeepingTicks(const TIniFile& ini) {
    for (Side side : kAllSides) {
        std::unordered_set<std::string> ticked;
        for (const Entry& e : entries(side))
            if (e.ticked) ticked.insert(FolderIdentity(e.folder));
        clear(side);
        load(ini, side);
        if (ticked.empty()) continue;
        for (Entry& e : entries(side)) e.ticked = ticked.contains(FolderIdentity(e.folder));
    }
}

void LoadedFrom::Remember(const TIniFile& ini) {
    generation_ = ini.DiskGeneration();
    remembered_ = true;
}

// A holder that never remembered a read always counts as outdated.
bool LoadedFrom::Outdated(const TIniFile& ini) const { return !remembered_ || ini.DiskGeneration() != generation_; }

void Catalogue::saveAtClose(TIniFile& ini) const {
    for (Side side : {Side::Left, Side::Right}) {
        const auto& list = entries(side);
        const std::string_view section = SectionsOf(side).folders;
        for (std::size_t i = 0; i < list.size(); ++i) ini.WriteString(section, FolderKeyName(i), list[i].folder);
    }
}

}  // namespace quavette
