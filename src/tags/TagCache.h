#pragma once
// The files' tags for the playlists' extended lines, and the memory of what the program wrote:
// TagLib reads the tags, an SQLite database in the user's cache folder keeps what was read (by
// path, with the file's size and modification time) and a hash of each playlist written in the
// extended form. A rescan reads no tags of files that did not change. Losing the database costs
// time only: it is made again. Outside the core, which sees only the TagSource and
// PlaylistMemory interfaces.
#include "playlist/PlaylistForm.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quavette {

// The tags of one file read with TagLib, without any cache: the length in whole seconds (-1
// where the file gives none), the artist and the title (UTF-8, empty where none). A file TagLib
// cannot read, a broken or empty one, gives an empty TrackInfo; never throws.
TrackInfo ReadTrackTags(const std::string& path);

// The database of a user: $XDG_CACHE_HOME/quavette/tags.sqlite, or ~/.cache/quavette/... when
// XDG_CACHE_HOME is not set (%LOCALAPPDATA%\Quavette\tags.sqlite on Windows).
std::string DefaultTagCacheFile();

class TagCache final : public TagSource, public PlaylistMemory {
public:
    // `file`: the database; opened at the first use, its folder made then. When it cannot be
    // opened or is damaged the cache works in memory for this run (and a damaged file is
    // replaced where possible).
    explicit TagCache(std::string file);
    ~TagCache() override;  // writes what this run learnt
    TagCache(const TagCache&) = delete;
    TagCache& operator=(const TagCache&) = delete;

    TrackInfo Track(const std::string& path) override;
    TrackInfo TrackIn(const platform::FolderHandle& folder, std::string_view name, const std::string& path) override;
    std::uint64_t WrittenHash(const std::string& folder) override;
    void RememberWritten(const std::string& folder, std::uint64_t hash) override;

    // Writes what this run learnt now (also done by the destructor).
    void Flush();

    PlaylistHelpers Helpers() { return {this, this}; }

    // How many files had their tags read by TagLib in this object's life (for tests and bench).
    std::size_t TagReads() const;

private:
    struct Impl;
    // `folder`: the system's handle of a folder holding the file as `name` (a C string), or -1.
    TrackInfo Find(const std::string& path, std::intptr_t folder, const char* name);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quavette
