#pragma once
// Whole-file reading and crash-safe whole-file replacement, for small text stores such as
// set.ini. Errors come back as errno values (0 means success) so the caller chooses its own
// exception and message.
#include "platform/FolderFiles.h"

#include <functional>
#include <string>
#include <string_view>

namespace quavette::platform {

// The signature of the file at path now (links followed); exists is false when nothing is there.
FileSignature StatSignature(const std::string& path);

// Reads the file from its start in pieces of a few dozen kilobytes, handing each to `piece`, which
// stops the reading by returning false. `signature` is filled, with exactly what is read, before
// the first piece. Returns 0, ENOENT when the file is missing, EISDIR for a folder, EINVAL for
// anything else that is not a regular file (never waiting on a FIFO), or the errno of the
// failure.
int ReadFileInPieces(const std::string& path, FileSignature& signature,
                     const std::function<bool(std::string_view piece)>& piece);

// Reads the whole file into bytes and gives the signature of exactly what was read. Returns as
// ReadFileInPieces.
int ReadWholeFile(const std::string& path, std::string& bytes, FileSignature& signature);

// Whether the file holds exactly `bytes` (`same`), and the signature of what was compared; read
// piece by piece, so no copy of a large file is made. Returns as ReadFileInPieces (`same` false
// on failure).
int CompareWholeFile(const std::string& path, std::string_view bytes, FileSignature& signature, bool& same);

// 0 when WriteFileAtomically could replace the file at path (its folder takes new files and an
// existing file is not read-only); otherwise the errno that tells why not. Cheap: no file is made.
int CheckReplaceable(const std::string& path);

struct WriteOutcome {
    int error = 0;              // 0 on success, else the errno of the step that failed
    FileSignature signature;    // the new file's signature, on success
};

// Replaces the file at path by bytes with ReplaceFileIn (Synced), so that a crash at any moment
// leaves either the old or the new file whole. Unlike a playlist, a settings file may be a
// symbolic link kept on purpose: the file it finally points to is replaced and the link itself
// stays a link.
WriteOutcome WriteFileAtomically(const std::string& path, std::string_view bytes);

// path made absolute against the current folder, without resolving links or "..".
std::string AbsolutePath(const std::string& path);

}  // namespace quavette::platform
