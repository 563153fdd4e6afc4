#pragma once
// The catalogue: three ordered lists of playlist folders ("sides"). Each entry keeps its folder
// and title as the bytes set.ini holds them, so a name that is not valid UTF-8 survives every
// load and rewrite unchanged; the windows only decode them for the screen.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quavette {

class TIniFile;

enum class Side { Left = 0, Right = 1, Scanned = 2 };
inline constexpr std::array<Side, 3> kAllSides{Side::Left, Side::Right, Side::Scanned};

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

struct Entry {
    std::string folder;  // full path ending in the separator
    std::string title;   // may be empty
    bool ticked = false; // never stored
};

class Catalogue {
public:
    std::vector<Entry>& entries(Side side) { return sides_[index(side)]; }
    const std::vector<Entry>& entries(Side side) const { return sides_[index(side)]; }
    std::size_t count(Side side) const { return entries(side).size(); }

    void add(Side side, std::string folder, std::string title);
    void clear(Side side) { entries(side).clear(); }

    // First position whose folder equals the text, letters compared without regard to case.
    std::optional<std::size_t> findFolder(Side side, std::string_view folder) const;
    // True when a side other than `side` holds the folder (same comparison as findFolder).
    bool heldElsewhere(Side side, std::string_view folder) const;

    // Appends each side's entries from the file, Left, Right, Scanned: folders in the order of
    // the folder section's lines (key numbers are not looked at), the title of position i read
    // by name under "l<i+1>". Every loaded entry starts unticked.
    void load(const TIniFile& ini);
    void load(const TIniFile& ini, Side side);
    // The same without the titles (every title empty), for a caller that only asks which
    // folders the sides hold: the scan without windows, which shows no title and empties the
    // Scanned side before it adds to it. Reading a title section costs as much as its folders.
    void loadFolders(const TIniFile& ini);

    // The three sides again from the file, as load() reads them, for a catalogue that another
    // program changed on disk: an entry keeps its tick when its side still holds its folder
    // (SameFolder), every other entry starts unticked.
    void reloadKeepingTicks(const TIniFile& ini);

    // Writes the Left and then the Right folder keys l0.. over the old ones; no section is
    // erased, titles and the Scanned side are not written.
    void saveAtClose(TIniFile& ini) const;

private:
    static std::size_t index(Side side) { return static_cast<std::size_t>(side); }
    std::array<std::vector<Entry>, 3> sides_;
};

// Whether what a holder read from set.ini (the catalogue, the settings) is still what the file
// holds: Remember() when it reads, Outdated() before it trusts its copy again, above all before
// it writes anything from it, so that a change another program made is never written back over.
class LoadedFrom {
public:
    void Remember(const TIniFile& ini);
    bool Outdated(const TIniFile& ini) const;

private:
    std::uint64_t generation_ = 0;
    bool remembered_ = false;
};

// The one rule for "the same folder", within a side and between sides (whether a side holds a
// folder, whether a playlist is still needed): the bytes as stored, ASCII letters without
// regard to case, every other byte (any code page, any UTF-8) exactly. Two folders are the same
// exactly when their FolderIdentity strings are equal, so the identity serves as a hash key.
std::string FolderIdentity(std::string_view folder);
bool SameFolder(std::string_view a, std::string_view b);

}  // namespace quavette
