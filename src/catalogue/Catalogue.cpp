#include "catalogue/Catalogue.h"

#include "catalogue/CatalogueStore.h"
#include "settings/IniFile.h"

#include <algorithm>
#include <unordered_set>

namespace quavette {

namespace {
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string FolderIdentity(std::string_view folder) {
    std::string identity(folder);
    for (char& c : identity) c = foldAscii(c);
    return identity;
}

bool SameFolder(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

void Catalogue::add(Side side, std::string folder, std::string title) {
    entries(side).push_back(Entry{std::move(folder), std::move(title), false});
}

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
    std::vector<std::string> folders = ReadSideFolders(ini, side);
    auto& list = catalogue.entries(side);
    list.reserve(list.size() + folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        catalogue.add(side, std::move(folders[i]), titles ? ReadSideTitle(ini, side, i) : std::string());
}

}  // namespace

void Catalogue::load(const TIniFile& ini, Side side) { LoadSide(*this, ini, side, true); }

void Catalogue::loadFolders(const TIniFile& ini) {
    for (Side side : kAllSides) LoadSide(*this, ini, side, false);
}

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

bool LoadedFrom::Outdated(const TIniFile& ini) const { return !remembered_ || ini.DiskGeneration() != generation_; }

void Catalogue::saveAtClose(TIniFile& ini) const {
    for (Side side : {Side::Left, Side::Right}) WriteSideFolders(ini, side, entries(side));
}

}  // namespace quavette
