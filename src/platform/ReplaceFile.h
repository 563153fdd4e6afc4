#pragma once
// Replacing a small file whole, for files that other programs read (playlists): a reader sees
// the old file or the new one, never a part, and a symbolic link standing at the name is
// replaced itself rather than written through, so a playlist can never overwrite the file a
// planted link points to. Errors come back as errno values (0 means success).
#include <string>
#include <string_view>

namespace quavette::platform {

// When the new file reaches the disk. Either way a reader, and a program that crashes, sees the
// old file or the new one whole; the difference is a crash of the whole system.
enum class Durability {
    // Flushed to the disk before it replaces the old file, and the folder after: a system crash
    // leaves the old file or the new one. Costs two waits on the disk per file.
    Synced,
    // Left to the system's write-back, as most files are: a system crash soon after may leave
    // the file empty. For files written by the thousand that the program writes again anyway.
    Cached,
};

// Writes bytes to a new temporary file in the folder of path and renames it over path (flushing
// both to the disk first when Synced). An existing regular file's permission bits (and, where
// allowed, its owner) are kept; anything else at path (a link, a new name) gives a file with
// 0666 less the umask. A folder standing at path is refused with EISDIR. On failure nothing at
// path has changed and no temporary file is left.
int ReplaceFileNoFollow(const std::string& path, std::string_view bytes, Durability durability = Durability::Synced);

// The system's description of an errno value, such as "Permission denied".
std::string ErrorText(int error);

}  // namespace quavette::platform
