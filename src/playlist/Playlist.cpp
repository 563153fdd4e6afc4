#include "playlist/Playlist.h"

#include "platform/AtomicFile.h"
#include "platform/Platform.h"
#include "platform/FolderFiles.h"

#include <cerrno>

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

EPlaylistError::EPlaylistError(const std::string& message, int systemError)
    : std::runtime_error(message), systemError_(systemError) {}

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

std::string PlaylistText(const std::string& folder, const std::vector<std::string>& entries) {
    // Made per folder of a scan, a hundred thousand lines: the path is put together only for a
    // message, and the bytes are sized once.
    if (!platform::IsFullPath(folder))
        throw EPlaylistError("Cannot write \"" + Visible(PlaylistPath(folder)) + "\": the folder is not a full path", 0);
    const std::string base = FolderWithSeparator(folder);

    std::size_t size = 0;
    for (const std::string& entry : entries) size += (platform::IsFullPath(entry) ? 0 : base.size()) + entry.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& entry : entries) {
        if (entry.empty())
            throw EPlaylistError("Cannot write \"" + Visible(PlaylistPath(folder)) + "\": a file name is empty", 0);
        const std::size_t start = bytes.size();
        if (!platform::IsFullPath(entry)) bytes += base;
        bytes += entry;
        // A line break inside a path would make the player read two wrong lines instead of one.
        if (HoldsLineBreak(std::string_view(bytes).substr(start)))
            throw EPlaylistError("Cannot list \"" + Visible(std::string_view(bytes).substr(start)) +
                                     "\" in a playlist: the path holds a line break",
                                 0);
        bytes += "\r\n";
    }
    return bytes;
}

std::string PlaylistRefusal(int error, bool readOnly) {
    // The system's own words say what it refused; these say what that means for the playlist.
    if (readOnly) return "the playlist is read-only (" + platform::ErrorText(error) + ")";
    if (error == ELOOP) return "the folder is reached through a symbolic link (" + platform::ErrorText(error) + ")";
    return platform::ErrorText(error);
}

namespace {

void ThrowIfRefused(const std::string& folder, const platform::ReplaceOutcome& out) {
    if (out.error)
        throw EPlaylistError("Cannot write \"" + Visible(PlaylistPath(folder)) + "\": " +
                                 PlaylistRefusal(out.error, out.readOnly),
                             out.error);
}

}  // namespace

std::string WritePlaylist(const std::string& folder, const std::vector<std::string>& entries,
                          platform::Durability durability) {
    const std::string bytes = PlaylistText(folder, entries);
    ThrowIfRefused(folder, platform::ReplaceFileInFolder(folder, std::string(kPlaylistName), bytes, durability,
                                                         platform::WhenSame::Keep, platform::NewSignature::Unread));
    return PlaylistPath(folder);
}

void WritePlaylistIn(const platform::FolderHandle& opened, const std::string& folder,
                     const std::vector<std::string>& entries, platform::Durability durability,
                     platform::Presence presence) {
    const std::string bytes = PlaylistText(folder, entries);
    ThrowIfRefused(folder, platform::ReplaceFileIn(opened, std::string(kPlaylistName), bytes, durability,
                                                   platform::WhenSame::Keep, platform::NewSignature::Unread, presence));
}

bool DeletePlaylist(const std::string& folder) {
    platform::FolderHandle opened;
    if (platform::OpenFolder(folder, platform::Links::Refused, opened) != 0) return false;
    bool deleted = false;
    for (std::string_view name : {kPlaylistName, kPlaylistNameUtf8})
        if (platform::DeleteFileIn(opened, std::string(name)) == 0) deleted = true;
    return deleted;
}

}  // namespace quavette
