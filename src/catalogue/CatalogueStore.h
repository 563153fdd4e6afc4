#pragma once
// How the catalogue stands in set.ini, written down once: which section holds a side's folders
// and which its titles, and under which key each position goes. Whoever reads or writes a side
// (load and close, Create's name window, the scan, Move, Delete selected, Delete all) goes
// through these functions and names no section or key of its own.
#include "catalogue/Catalogue.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quavette {

class TIniFile;

// The two sections of a side: Left "list2" and "edit1", Right "list3" and "edit2", Scanned
// "Common" and "CommonTitles".
struct SideSections {
    std::string_view folders;  // folder keys l0, l1, ...
    std::string_view titles;   // title keys l1, l2, ...
};
SideSections SectionsOf(Side side);

// The INI key names of position i of a side: the folder under "l<i>", the title under
// "l<i+1>". Whoever writes a side writes entry i under these names, i being its position in
// the model at that moment, never a number remembered from earlier.
std::string FolderKeyName(std::size_t i);
std::string TitleKeyName(std::size_t i);

// The side's folders in the order of their section's lines (key numbers are not looked at), as
// values only.
std::vector<std::string> ReadSideFolders(const TIniFile& ini, Side side);
// The title of position i, empty when it has none.
std::string ReadSideTitle(const TIniFile& ini, Side side, std::size_t i);

// Position i's folder, then its title.
void WriteSideEntry(TIniFile& ini, Side side, std::size_t i, std::string_view folder, std::string_view title);
void WriteSideFolder(TIniFile& ini, Side side, std::size_t i, std::string_view folder);
void WriteSideTitle(TIniFile& ini, Side side, std::size_t i, std::string_view title);
// The folder keys of every entry, position by position, over the old ones; nothing is erased
// and no title is written.
void WriteSideFolders(TIniFile& ini, Side side, const std::vector<Entry>& entries);

// The side's folder section, then its title section.
void EraseSide(TIniFile& ini, Side side);
void EraseSideFolders(TIniFile& ini, Side side);
void EraseSideTitles(TIniFile& ini, Side side);

}  // namespace quavette
