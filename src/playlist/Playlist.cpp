#include "playlist/Playlist.h"

#include "platform/AtomicFile.h"
#include "platform/Platform.h"
#include "platform/FolderFiles.h"
#include "settings/FileKinds.h"

#include <cerrno>
#include <optional>

namespace quavette {

namespace {

constexpr char kSep = platform::kSeparator;

std::string FolderWithSeparator(std::string_view folder) {
    std::string out(folder);
    if (out.empty() || out.back() != kSep) out += kSep;
    return out;
}

// A name as the message shows it: a line break made visible instead of breaking the message.
std::string Visible(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

}  // namespace

EPlaylistError::EPlaylistError(const std::string& message, int systemError, bool handMade)
    : std::runtime_error(message), systemError_(systemError), handMade_(handMade) {}

bool HoldsLineBreak(std::string_view text) {
    // One search per character: find_first_of would look every byte up in the set of two,
    // which costs several times as much over a scan's hundred thousand paths.
    return text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos;
}

std::string PlaylistPath(std::string_view folder, std::string_view name) {
    return FolderWithSeparator(folder) + std::string(name);
}

std::string HeldPlaylistPath(std::string_view folder) {
    std::string utf8 = PlaylistPath(folder, kPlaylistNameUtf8);
    if (platform::StatSignature(utf8).exists) return utf8;
    return PlaylistPath(folder);
}

std::string_view PlaylistFileName(const PlaylistForm& form) { return form.utf8 ? kPlaylistNameUtf8 : kPlaylistName; }

namespace {

// The name of a path inside the folder `base` (ending in the separator), or empty.
std::string_view NameIn(std::string_view path, std::string_view base) {
    if (!path.starts_with(base)) return {};
    const std::string_view name = path.substr(base.size());
    return name.find(kSep) == std::string_view::npos ? name : std::string_view();
}

std::string_view WithoutExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

void AppendFlat(std::string& out, std::string_view text) {
    for (char c : text) out += c == '\r' || c == '\n' ? ' ' : c;
}

// A line as the form writes it: the name alone for a relative path inside the folder. Players
// take a relative line as a reference relative to the playlist (VLC reads it as a URI, where
// "#" starts a fragment and "%" an escape, and a line starting with "#" is a comment to all), so
// a name holding "#", "%" or "?" keeps its full path.
void AppendPathLine(std::string& bytes, std::string_view path, std::string_view base, const PlaylistForm& form) {
    std::string_view name = form.relative ? NameIn(path, base) : std::string_view();
    if (name.find_first_of("#%?") != std::string_view::npos) name = {};
    const std::string_view line = name.empty() ? path : name;
    if (form.utf8)
        bytes += platform::Utf8Of(line);
    else
        bytes += line;
}

}  // namespace

std::string ExtinfLine(const TrackInfo& track, std::string_view fileName) {
    std::string line = "#EXTINF:" + std::to_string(track.seconds < 0 ? -1 : track.seconds) + ",";
    if (!track.artist.empty()) {
        AppendFlat(line, track.artist);
        line += " - ";
    }
    AppendFlat(line, track.title.empty() ? WithoutExtension(fileName) : std::string_view(track.title));
    return line;
}

std::string PlaylistText(const std::string& folder, const std::vector<std::string>& entries, const PlaylistForm& form,
                         TagSource* tags, const platform::FolderHandle* opened) {
    // Made per folder of a scan, a hundred thousand lines: the path is put together only for a
    // message, and the bytes are sized once.
    if (!platform::IsFullPath(folder))
        throw EPlaylistError("Cannot write \"" + Visible(PlaylistPath(folder, PlaylistFileName(form))) +
                                 "\": the folder is not a full path",
                             0);
    const std::string base = FolderWithSeparator(folder);

    std::size_t size = form.utf8 || form.extended ? 9 : 0;
    for (const std::string& entry : entries) size += (platform::IsFullPath(entry) ? 0 : base.size()) + entry.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    if (form.utf8 || form.extended) bytes += "#EXTM3U\r\n";
    std::string path;
    for (const std::string& entry : entries) {
        if (entry.empty())
            throw EPlaylistError("Cannot write \"" + Visible(PlaylistPath(folder, PlaylistFileName(form))) +
                                     "\": a file name is empty",
                                 0);
        const bool full = platform::IsFullPath(entry);
        // A line break inside a path would make the player read two wrong lines instead of one.
        if (HoldsLineBreak(entry) || (!full && HoldsLineBreak(base)))
            throw EPlaylistError("Cannot list \"" + Visible(full ? entry : base + entry) +
                                     "\" in a playlist: the path holds a line break",
                                 0);
        if (!form.relative && !form.extended && !form.utf8) {
            // The plain form, as the first versions wrote it: no copy of the path.
            if (!full) bytes += base;
            bytes += entry;
            bytes += "\r\n";
            continue;
        }
        path.assign(full ? std::string_view() : std::string_view(base));
        path += entry;
        if (form.extended) {
            const auto cut = path.rfind(kSep);
            const std::string_view fileName = std::string_view(path).substr(cut == std::string::npos ? 0 : cut + 1);
            const std::string_view inside = opened ? NameIn(path, base) : std::string_view();
            const TrackInfo track = !tags           ? TrackInfo{}
                                    : inside.empty() ? tags->Track(path)
                                                     : tags->TrackIn(*opened, inside, path);
            const std::string line = ExtinfLine(track, fileName);
            bytes += line;
            bytes += "\r\n";
        }
        AppendPathLine(bytes, path, base, form);
        bytes += "\r\n";
    }
    return bytes;
}

std::uint64_t PlaylistHash(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

namespace {

bool HasKindExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view ext = name.substr(dot);
    for (const FileKind& kind : kFileKinds) {
        const std::string_view want = kind.pattern.substr(1);  // "*.mp3" -> ".mp3"
        if (want.size() != ext.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < ext.size() && same; ++i) {
            const auto a = static_cast<unsigned char>(ext[i]);
            same = (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == static_cast<unsigned char>(want[i]);
        }
        if (same) return true;
    }
    return false;
}

// The name of a music file of the folder that `line` gives as a path, or empty: the full path
// (in the system's text or, for a UTF-8 playlist, as UTF-8), the name alone, or "./" and the name.
std::string_view MusicNameOf(std::string_view line, std::string_view base, std::string_view base8) {
    std::string_view name = NameIn(line, base);
    if (name.empty() && !base8.empty()) name = NameIn(line, base8);
    if (name.empty() && !platform::IsFullPath(line)) {
        name = line;
        if (name.size() > 2 && name[0] == '.' && name[1] == kSep) name.remove_prefix(2);
        if (name.find(kSep) != std::string_view::npos) name = {};
    }
    return !name.empty() && HasKindExtension(name) ? name : std::string_view();
}

}  // namespace

namespace {

bool FollowsTheRule(std::string_view bytes, const std::string& folder, TagSource* tags);

}  // namespace

bool IsOwnPlaylist(std::string_view bytes, const std::string& folder, PlaylistHelpers helpers) {
    // The rule first: it reads nothing else, while the memory may have to be loaded.
    if (FollowsTheRule(bytes, folder, helpers.tags)) return true;
    if (!helpers.memory) return false;
    const std::uint64_t remembered = helpers.memory->WrittenHash(FolderWithSeparator(folder));
    return remembered != 0 && remembered == PlaylistHash(bytes);
}

namespace {

bool FollowsTheRule(std::string_view bytes, const std::string& folder, TagSource* tags) {
    if (bytes.empty()) return true;
    const std::string base = FolderWithSeparator(folder);
    const std::string base8 = platform::Utf8Of(base);
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        const bool ended = end != std::string_view::npos;
        if (!ended) end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        // A last line without its end may still hold the CR of one: a write cut short there.
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        at = ended ? end + 1 : end;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (i == 0 && line == "#EXTM3U") continue;
        if (line.starts_with("#EXTINF:")) {
            // Only the very line the program writes for the path that follows it.
            if (!tags || i + 1 >= lines.size()) return false;
            const std::string_view name = MusicNameOf(lines[i + 1], base, base8);
            if (name.empty()) return false;
            if (line != ExtinfLine(tags->Track(base + std::string(name)), name)) return false;
            continue;
        }
        if (MusicNameOf(line, base, base8).empty()) return false;
    }
    return true;
}

}  // namespace

std::string PlaylistRefusal(int error, bool readOnly) {
    // The system's own words say what it refused; these say what that means for the playlist.
    if (readOnly) return "the playlist is read-only (" + platform::ErrorText(error) + ")";
    if (error == ELOOP) return "the folder is reached through a symbolic link (" + platform::ErrorText(error) + ")";
    return platform::ErrorText(error);
}

namespace {

// Playlists larger than this are not read to be judged: no program of ours writes one (a folder
// of 100,000 files with long paths stays far below), so such a file is kept as hand-made.
constexpr std::size_t kLargestJudged = 64u << 20;

void ThrowIfRefused(const std::string& folder, std::string_view name, const platform::ReplaceOutcome& out) {
    if (out.error)
        throw EPlaylistError("Cannot write \"" + Visible(PlaylistPath(folder, name)) + "\": " +
                                 PlaylistRefusal(out.error, out.readOnly),
                             out.error);
}

[[noreturn]] void ThrowHandMade(const std::string& folder, std::string_view name) {
    throw EPlaylistError("Cannot write \"" + Visible(PlaylistPath(folder, name)) +
                             "\": a playlist this program did not write stands there (a hand-made playlist is kept)",
                         0, true);
}

// Whether the file `name` in the folder is a playlist of the program's own (true), stands there
// hand-made or too large to judge (false), or is not there to judge: missing, a link, anything
// but a regular file, or unreadable (nullopt: the system's rules for it apply as before).
// A file holding exactly `wanted`, what a write would put there, needs no judging: it is kept
// as it is either way (true). A rescan finds every playlist so, and judging one in the extended
// form would ask for every file's tags a second time.
std::optional<bool> Judge(const platform::FolderHandle& opened, const std::string& folder, std::string_view name,
                          PlaylistHelpers helpers, std::string& found, int& error,
                          const std::string* wanted = nullptr) {
    error = platform::ReadFileIn(opened, std::string(name), found, kLargestJudged);
    if (error == E2BIG) return false;
    if (error) return std::nullopt;
    if (wanted && found == *wanted) return true;
    return IsOwnPlaylist(found, folder, helpers);
}

// Only the extended form needs remembering: the rule knows every other form for the program's.
void Remember(const std::string& folder, const std::string& bytes, const PlaylistForm& form, PlaylistHelpers helpers) {
    if (form.extended && helpers.memory)
        helpers.memory->RememberWritten(FolderWithSeparator(folder), PlaylistHash(bytes));
}

}  // namespace

void WritePlaylistIn(const platform::FolderHandle& opened, const std::string& folder,
                     const std::vector<std::string>& entries, platform::Durability durability,
                     platform::Presence presence, const PlaylistForm& form, PlaylistHelpers helpers) {
    const std::string bytes = PlaylistText(folder, entries, form, helpers.tags, &opened);
    const std::string_view name = PlaylistFileName(form);
    const std::string_view other = form.utf8 ? kPlaylistName : kPlaylistNameUtf8;
    std::string found;
    int error = 0;
    // The other form's file first: a hand-made one keeps the whole folder as it is, and the
    // program's own goes once this one is written (a folder holds one of the two).
    const std::optional<bool> otherOwn = Judge(opened, folder, other, helpers, found, error);
    if (otherOwn == false) ThrowHandMade(folder, other);

    platform::WhenSame same = platform::WhenSame::Keep;
    if (presence != platform::Presence::NotListed) {
        const std::optional<bool> own = Judge(opened, folder, name, helpers, found, error, &bytes);
        if (own.has_value() && found == bytes) {
            // Held already: nothing is written (a read-only one is kept too).
            if (otherOwn == true) platform::DeleteFileIn(opened, std::string(other));
            Remember(folder, bytes, form, helpers);
            return;
        }
        if (own == false) ThrowHandMade(folder, name);
        // Read and compared already: replaced without a second reading.
        if (own == true) same = platform::WhenSame::Replace;
    }
    ThrowIfRefused(folder, name,
                   platform::ReplaceFileIn(opened, std::string(name), bytes, durability, same,
                                           platform::NewSignature::Unread, presence));
    if (otherOwn == true) platform::DeleteFileIn(opened, std::string(other));
    Remember(folder, bytes, form, helpers);
}

std::string WritePlaylist(const std::string& folder, const std::vector<std::string>& entries,
                          platform::Durability durability, const PlaylistForm& form, PlaylistHelpers helpers) {
    // The refusals of the text come before the folder is opened.
    PlaylistText(folder, entries, form, nullptr);
    platform::FolderHandle opened;
    const int error = platform::OpenFolder(folder, platform::Links::Refused, opened);
    if (error) ThrowIfRefused(folder, PlaylistFileName(form), platform::ReplaceOutcome{error, false, {}, false});
    WritePlaylistIn(opened, folder, entries, durability, platform::Presence::Unknown, form, helpers);
    return PlaylistPath(folder, PlaylistFileName(form));
}

bool DeletePlaylist(const std::string& folder, PlaylistHelpers helpers) {
    platform::FolderHandle opened;
    if (platform::OpenFolder(folder, platform::Links::Refused, opened) != 0) return false;
    bool deleted = false;
    std::string found;
    int error = 0;
    for (std::string_view name : {kPlaylistName, kPlaylistNameUtf8}) {
        // A link of that name goes itself, as the system's rules say; a hand-made file stays.
        if (Judge(opened, folder, name, helpers, found, error) == false) continue;
        if (platform::DeleteFileIn(opened, std::string(name)) == 0) deleted = true;
    }
    return deleted;
}

}  // namespace quavette
