/*
 * Maps each side and position to its set.ini section and key, and wraps the file's reads, writes
 * and section erases in those names. No helper opens a file itself: the caller passes the TIniFile
 * and decides when it is released.
 */
#include "catalogue/CatalogueStore.h"

#include "settings/IniFile.h"

namespace quavette {

SideSections SectionsOf(Side side) {
    switch (side) {
    case Side::Left: return {"list2", "edit1"};
    case Side::Right: return {"list3", "edit2"};
    case Side::Scanned: break;
    }
    return {"Common", "CommonTitles"};
}

std::string FolderKeyName(std::size_t i) { return "l" + std::to_string(i); }
// Example: position 2 writes its folder under l2 and its title under l3.
std::string TitleKeyName(std::size_t i) { return "l" + std::to_string(i + 1); }

std::vector<std::string> ReadSideFolders(const TIniFile& ini, Side side) {
    std::vector<std::string> folders;
    ini.ReadSectionValues(SectionsOf(side).folders, folders);
    // Folders come in the order of the section's lines, so a gap in the key numbers does not leave
    // an empty position.
    KeepValues(folders);
    return folders;
}

std::string ReadSideTitle(const TIniFile& ini, Side side, std::size_t i) {
    return ini.ReadString(SectionsOf(side).titles, TitleKeyName(i), "");
}

void WriteSideEntry(TIniFile& ini, Side side, std::size_t i, std::string_view folder, std::string_view title) {
    WriteSideFolder(ini, side, i, folder);
    WriteSideTitle(ini, side, i, title);
}

void WriteSideFolder(TIniFile& ini, Side side, std::size_t i, std::string_view folder) {
    ini.WriteString(SectionsOf(side).folders, FolderKeyName(i), folder);
}

void WriteSideTitle(TIniFile& ini, Side side, std::size_t i, std::string_view title) {
    ini.WriteString(SectionsOf(side).titles, TitleKeyName(i), title);
}

void WriteSideFolders(TIniFile& ini, Side side, const std::vector<Entry>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) WriteSideFolder(ini, side, i, entries[i].folder);
}

// Erasing both sections lets a rewritten side start from key l0 with no stale keys left beyond its
// new length.
void EraseSide(TIniFile& ini, Side side) {
    EraseSideFolders(ini, side);
    EraseSideTitles(ini, side);
}

void EraseSideFolders(TIniFile& ini, Side side) { ini.EraseSection(SectionsOf(side).folders); }
void EraseSideTitles(TIniFile& ini, Side side) { ini.EraseSection(SectionsOf(side).titles); }

}  // namespace quavette
