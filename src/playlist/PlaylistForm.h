#pragma once
// How a playlist is written: the user's choice in the Settings window (stored in set.ini) and
// quavette-scan's flags. The default is the form of the first versions.
#include <cstdint>
#include <string>
#include <string_view>

namespace quavette {

namespace platform {
class FolderHandle;
}

struct PlaylistForm {
    // Paths relative to the playlist's folder (the file name alone, as every entry lies there)
    // instead of full ones: the playlist keeps working when the whole tree is moved or copied.
    bool relative = false;
    // PlayList.m3u8 in UTF-8, opened by "#EXTM3U", instead of PlayList.m3u in the system's text.
    bool utf8 = false;
    // "#EXTM3U" and, before each entry, "#EXTINF:<seconds>,<artist> - <title>" from its tags.
    bool extended = false;

    bool operator==(const PlaylistForm&) const = default;
};

// What a playlist's extended line says of one music file.
struct TrackInfo {
    int seconds = -1;    // whole seconds; -1 where no length is known
    std::string artist;  // empty where the tags have none
    std::string title;   // empty where the tags have none
    bool operator==(const TrackInfo&) const = default;
};

// Where the extended lines come from: the files' tags, read by a library outside the core. May be
// called from several threads at once (the scan's playlist writers); never throws for a file it cannot read (it gives
// what it knows, or an empty TrackInfo).
class TagSource {
public:
    virtual ~TagSource() = default;
    // The tags of the music file at `path` (a full path).
    virtual TrackInfo Track(const std::string& path) = 0;
    // The same for the file `name` of a folder the caller holds open as `folder`, `path` being
    // its full path: a source may reach the file from the handle, which costs the system less
    // than looking the whole path up again. By default it goes by the path.
    virtual TrackInfo TrackIn(const platform::FolderHandle& folder, std::string_view name, const std::string& path) {
        (void)folder;
        (void)name;
        return Track(path);
    }
};

// What the program remembers of the playlists it wrote: a hash of the bytes per folder. A
// playlist that a hand-made one resembles (the extended form) is known for the program's own by
// it. Losing it costs nothing but that knowledge; never throws; may be called from several
// threads at once.
class PlaylistMemory {
public:
    virtual ~PlaylistMemory() = default;
    // The hash last remembered for `folder` (as the catalogue writes it), 0 for none.
    virtual std::uint64_t WrittenHash(const std::string& folder) = 0;
    virtual void RememberWritten(const std::string& folder, std::uint64_t hash) = 0;
};

// What a playlist write or delete may use beyond the folder and its files; either may be absent.
struct PlaylistHelpers {
    TagSource* tags = nullptr;
    PlaylistMemory* memory = nullptr;
};

}  // namespace quavette
