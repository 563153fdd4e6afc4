#pragma once
// The playlist file of a music folder: written by the Create command and the scan, opened by
// Play, deleted by Delete selected and the scan's clean-up. Below the catalogue and the scan,
// so that every command that touches a playlist does it here, one way.
//
// Form (PlaylistForm): a file named exactly "PlayList.m3u" directly in the folder, in the
// system's text, or "PlayList.m3u8" in UTF-8 opened by a line "#EXTM3U"; one line per music
// file holding the file's full path (its bytes unchanged), or its name alone for relative
// paths (but for a name holding "#", "%" or "?", which players read as a comment, a URI
// fragment or an escape in a relative line: it keeps its full path);
// with extended lines, "#EXTM3U" first and "#EXTINF:<seconds>,<artist> - <title>" before each
// file's line. Every line, the last one too, ends with CR LF. A folder holds one of the two
// files: writing one deletes the program's own other one.
//
// Hand-made playlists are kept: a playlist the program did not write (IsOwnPlaylist) is neither
// replaced nor deleted; a write refuses the folder (EPlaylistError, HandMade()).
//
// Safety: the new playlist replaces an existing one whole (written beside it, renamed over it),
// so a crash, a full disk or a refused write leaves the old playlist untouched rather than
// half-written; a symbolic link named PlayList.m3u is replaced by the playlist, never written
// through. The folder is opened without following any symbolic link in its path, so a folder
// that someone swapped for a link is refused rather than written into; the scan writes most of
// its playlists through the handle the walk opened each folder with (from its parent's, no link
// followed), so they go into the folder the walk listed, wherever it stands by then, never where
// a link put in its place leads. A read-only playlist (its owner may not write it) is neither
// replaced nor deleted. A playlist written on its own is flushed to the disk first, so that not
// even a system crash can leave it empty; the scan, which writes one per music folder, leaves
// them to the system's write-back (platform::Durability::Cached), and on Linux makes a playlist
// where none stood under its name before writing it: nothing stood there to lose, and one that
// a killed scan left short is replaced by the next. A playlist that holds its bytes already is
// left as it is (same file, same modification time), so a rescan of an unchanged library writes
// nothing and a folder synced elsewhere sees no change.
#include "platform/FolderFiles.h"
#include "playlist/PlaylistForm.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quavette {

// The playlist every catalogue folder holds, in exactly this letter case: the system's text, or
// UTF-8 under the second name. A folder holds one of them; Play opens, and a delete removes,
// whichever it holds.
inline constexpr std::string_view kPlaylistName = "PlayList.m3u";
inline constexpr std::string_view kPlaylistNameUtf8 = "PlayList.m3u8";

// A playlist that was not written. what() names the file and gives the reason: the system's
// description of the input/output error, or the line that a playlist cannot hold.
// SystemError() is the errno of the failed step, 0 when the list itself was refused.
class EPlaylistError : public std::runtime_error {
public:
    EPlaylistError(const std::string& message, int systemError, bool handMade = false);
    int SystemError() const { return systemError_; }
    // Refused because a playlist there was not written by the program.
    bool HandMade() const { return handMade_; }

private:
    int systemError_;
    bool handMade_;
};

// True when the text holds CR or LF, which no playlist line can.
bool HoldsLineBreak(std::string_view text);

// The path of a folder's playlist under `name`; the folder may end in the separator or not.
std::string PlaylistPath(std::string_view folder, std::string_view name = kPlaylistName);

// The path of the playlist the folder holds, for Play: PlayList.m3u8 where the folder holds a
// file of that name (only a copy that writes UTF-8, or the user, puts one there), else
// PlayList.m3u, whether it exists or not.
std::string HeldPlaylistPath(std::string_view folder);

// The file name of a playlist of this form: PlayList.m3u8 for UTF-8, else PlayList.m3u.
std::string_view PlaylistFileName(const PlaylistForm& form);

// The extended line of one file: "#EXTINF:<seconds>,<artist> - <title>", the title alone where
// there is no artist, the file name without its extension where there is no title; a line break
// in a tag becomes a space.
std::string ExtinfLine(const TrackInfo& track, std::string_view fileName);

// The bytes of the playlist of `folder` (an absolute path, with or without the trailing
// separator) in `form`: one line per entry in the order given. An entry that is a full path
// (platform::IsFullPath) is taken as it is; any other entry is a name inside the folder, joined to
// the folder. Relative paths write a path inside the folder as its name alone (a full path
// elsewhere stays whole). Extended lines take each file's tags from `tags` (none: every length
// unknown, the file name as the title); `opened`, when given, is the folder as the caller holds it
// open, through which `tags` may reach the files inside it. Throws EPlaylistError when the folder
// is not absolute or a line would be empty or hold CR or LF.
std::string PlaylistText(const std::string& folder, const std::vector<std::string>& entries,
                         const PlaylistForm& form = {}, TagSource* tags = nullptr,
                         const platform::FolderHandle* opened = nullptr);

// Whether `bytes`, a playlist found in `folder`, is the program's own, which a write may replace
// and a delete remove (the README states the rule): the bytes the memory says it wrote there
// last; or an empty file; or lines (each ended by LF or CR LF, the last one may lack its end)
// that are each a path of a music file of the folder (full, or the name alone, or "./" and the
// name; the file's extension one of the kinds), in any order, with "#EXTM3U" allowed as the first
// line, and "#EXTINF:" lines only where `tags` gives that very line for the path after it. Any
// other line (a comment, a blank line, a path elsewhere) makes it hand-made.
bool IsOwnPlaylist(std::string_view bytes, const std::string& folder, PlaylistHelpers helpers = {});

// A 64-bit hash (FNV-1a) of a playlist's bytes, as PlaylistMemory remembers them.
std::uint64_t PlaylistHash(std::string_view bytes);

// The reason given for a refused write or delete: the system's description of `error`, said
// as "the playlist is read-only" or "the folder is reached through a symbolic link" where so.
std::string PlaylistRefusal(int error, bool readOnly);

// Writes the playlist of `folder`, PlaylistText(folder, entries), into PlaylistPath(folder), and
// returns that path. Throws EPlaylistError: the refusals of PlaylistText, before anything is
// written; and a write refused (PlaylistRefusal gives the reason), including a read-only
// playlist and a folder reached through a symbolic link, also when its bytes would not change.
// After a throw an earlier playlist is as it was.
// A hand-made playlist under either name refuses the write (HandMade()), as does one too large
// to judge; the program's own playlist under the other name is deleted after the write.
std::string WritePlaylist(const std::string& folder, const std::vector<std::string>& entries,
                          platform::Durability durability = platform::Durability::Synced,
                          const PlaylistForm& form = {}, PlaylistHelpers helpers = {});
// The same into `opened`, the folder `folder` names as it was opened earlier (from its parent's
// handle, no link followed): the playlist goes into that folder even if its path leads
// elsewhere by now, and the path is not looked up again. `folder` gives the playlist's lines
// and the messages. `presence`: what the folder's listing said of a playlist there moments ago
// (see platform::Presence). Returns nothing: the scan, its one caller, writes thousands and
// needs no path back.
void WritePlaylistIn(const platform::FolderHandle& opened, const std::string& folder,
                     const std::vector<std::string>& entries, platform::Durability durability,
                     platform::Presence presence = platform::Presence::Unknown, const PlaylistForm& form = {},
                     PlaylistHelpers helpers = {});

// Deletes the playlist of `folder`, under either name (a symbolic link of such a name goes
// itself). Nothing is deleted when the playlist is read-only, hand-made (IsOwnPlaylist), or when
// a symbolic link stands anywhere in the folder's path. Returns whether a file was deleted.
bool DeletePlaylist(const std::string& folder, PlaylistHelpers helpers = {});

}  // namespace quavette
