#pragma once
// Changing files inside folders that someone else may change at the same moment (a family NAS,
// a synced folder). A folder is opened once and every later step names a file inside that open
// folder, so a folder swapped for a symbolic link after it was opened is never acted on, and a
// folder opened with Links::Refused is one that no link led to. The one whole-file replacement
// of the program (set.ini, playlists, the start-up entry) and its one file deletion are here.
//
// Errors come back as errno values (0 means success); ErrorText describes them. Another
// system's backend maps its own errors onto the nearest of these.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quavette::platform {

// What identifies one state of a file on disk: a rewrite in place changes the size or the
// modification time, a replacement by rename changes the file's identity (device and inode).
struct FileSignature {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeSec = 0;
    std::int64_t mtimeNsec = 0;

    bool operator==(const FileSignature&) const = default;
};

// An open folder. Move-only; closed when destroyed.
class FolderHandle {
public:
    // The system's handle type, wide enough for a descriptor or a pointer-sized handle.
    using Native = std::intptr_t;
    static constexpr Native kNone = -1;

    FolderHandle() = default;
    explicit FolderHandle(Native native) : native_(native) {}
    ~FolderHandle() { Close(); }
    FolderHandle(FolderHandle&& other) noexcept : native_(other.Release()) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept {
        if (this != &other) {
            Close();
            native_ = other.Release();
        }
        return *this;
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    bool IsOpen() const { return native_ != kNone; }
    Native Get() const { return native_; }
    Native Release() {
        const Native n = native_;
        native_ = kNone;
        return n;
    }
    void Close();

private:
    Native native_ = kNone;
};

// Whether an open folder handle keeps other programs from renaming or deleting the folder: such
// a handle is then closed as soon as it is no longer needed.
extern const bool kOpenFolderHoldsIt;

// Closes every handle of `handles` and empties it. Where the system can close a run of
// consecutive handles in one call, sorted handles are closed run by run: a walk that opens and
// lets go of folders one after the other is given numbers in a row, and a scan closes one handle
// per folder.
void CloseFolders(std::vector<FolderHandle>& handles) noexcept;

// Whether symbolic links on the way to a folder may be followed.
enum class Links {
    Followed,  // as the system resolves any path
    Refused,   // no component of the path may be a link: such a path fails with ELOOP
};

// Opens the folder at `path` (absolute, or relative to the current folder) for listing and for
// the functions below. Fails with ENOTDIR when it is not a folder, ELOOP when links are refused
// and one stands anywhere in the path. Works for paths longer than the system's path limit.
int OpenFolder(const std::string& path, Links links, FolderHandle& out);

// Opens the folder `name` directly inside `parent`, never through a link (ELOOP when `name` is
// one). The walk goes down a tree this way, so a parent swapped meanwhile cannot steer it.
// Where the system can tell at the open (Linux 5.6 on), it never enters another file system
// either: EXDEV when one is mounted on `name`, and an automount point there stays unmounted.
int OpenSubfolder(const FolderHandle& parent, const std::string& name, FolderHandle& out);

// A second handle of the same open folder, for a holder that outlives the first one's holder
// (the walk hands one to the scan's playlist writer while it goes on below the folder). The same
// folder, whatever its path leads to by now.
int DuplicateFolder(const FolderHandle& folder, FolderHandle& out);

// The identity (device and inode, `exists` set) of an open folder; empty when it cannot be read.
FileSignature IdentityOf(const FolderHandle& folder);

// When a replaced file reaches the disk. Either way a reader, and a program that crashes, sees
// the old file or the new one whole; the difference is a crash of the whole system, and, on
// Linux, a file made where none stood (see Cached).
enum class Durability {
    // Flushed to the disk before it replaces the old file, and the folder after: a system crash
    // leaves the old file or the new one. Costs two waits on the disk per file.
    Synced,
    // Left to the system's write-back, as most files are: a system crash soon after may leave
    // the file empty. For files written by the thousand that the program writes again anyway:
    // where none stood, one may be made under its name before it is written, so a reader may
    // find it short meanwhile and a program killed meanwhile may leave it so (see ReplaceFileIn).
    Cached,
};

// What a replacement does with a file that holds the very bytes to be written already.
enum class WhenSame {
    Replace,  // replaced all the same, as every other file
    Keep,     // left as it is: no write, same file, same modification time
};

// Whether a replacement reads the new file's signature back: a status call after the write,
// which a caller that never compares the file with a later state of it does without.
enum class NewSignature {
    Read,
    Unread,  // ReplaceOutcome::signature stays empty unless the file was kept (some systems fill it anyway)
};

// What the caller knows of the file before a replacement, from a listing of the folder moments
// ago; a hint, never a promise: the folder may have changed since.
enum class Presence {
    Unknown,    // the folder is asked
    // No entry of that name was listed: the file is made at once, never over anything that
    // stands there by now; should the name be taken meanwhile, the replacement goes on as with
    // Unknown.
    NotListed,
    // A regular file of that name was listed: with WhenSame::Keep it is opened and compared at
    // once, without asking the folder about it first (a rescan then looks each file it keeps up
    // once, not twice); only a regular file as long as the bytes is read. Whatever stands there
    // by now and does not hold the bytes, and any replacement that compares nothing, goes on as
    // with Unknown.
    ListedFile,
};

struct ReplaceOutcome {
    int error = 0;           // 0 on success, else the errno of the step that failed
    bool readOnly = false;   // refused because the file there is read-only (error is EACCES)
    FileSignature signature; // the new file's, on success (the kept file's when kept); see NewSignature
    bool kept = false;       // success without a write: the file held the bytes already (WhenSame::Keep)
};

// Replaces the whole content of the file `name` in `folder` by `bytes`, so that a reader sees the
// old file or the new one whole. Where no file stands, the new one is written without a name
// and named when whole, where the system can (Linux's nameless files); on Linux a Cached one is
// made under its name and written there instead: nothing stood there to lose, a reader may find
// it short while it is written, and a process killed meanwhile leaves it so, for the next write
// to replace. Otherwise, and to replace a file, the bytes go to a temporary file beside it that
// is renamed over it. The temporary name is fixed per file (".<name>.tmp"), so one left by a
// process killed while replacing the file is taken over by the next replacement rather than
// left for good; a live writer's is never taken over.
// An existing regular file keeps its permission bits (and, where allowed, its owner); a
// symbolic link standing at `name` is replaced itself, never written through; a folder there is
// refused with EISDIR. A read-only file (its owner may not write it, whoever we are) is refused
// with EACCES and readOnly set. On failure nothing at `name` has changed and no temporary file
// is left, but for a close that fails once the file has its name (a network file system may
// report a late write error there): the file then stays. With WhenSame::Keep a regular file
// (not a link) that holds `bytes` already is left as it is: its size is compared first, then
// its content, read through `folder`; the rules above for read-only files and folders apply to
// it all the same.
ReplaceOutcome ReplaceFileIn(const FolderHandle& folder, const std::string& name, std::string_view bytes,
                             Durability durability = Durability::Synced, WhenSame same = WhenSame::Replace,
                             NewSignature signature = NewSignature::Read, Presence presence = Presence::Unknown);

// Deletes the file `name` in `folder`; a symbolic link there is deleted itself. A read-only
// file is refused with EACCES, a folder with EISDIR; a missing file gives ENOENT.
int DeleteFileIn(const FolderHandle& folder, const std::string& name);

// Reads the whole regular file `name` in `folder` into `bytes`, never through a symbolic link
// (ELOOP or EINVAL for one) and never anything but a regular file (EINVAL, a pipe is not waited
// on); ENOENT when there is none, E2BIG when it is longer than `limit` (nothing then read).
int ReadFileIn(const FolderHandle& folder, const std::string& name, std::string& bytes, std::size_t limit);

// The same two by the folder's path: the folder is opened with links refused, so a folder that
// now resolves through a link anywhere in its path is never acted on (ELOOP).
ReplaceOutcome ReplaceFileInFolder(const std::string& folder, const std::string& name, std::string_view bytes,
                                   Durability durability = Durability::Synced, WhenSame same = WhenSame::Replace,
                                   NewSignature signature = NewSignature::Read);
int DeleteFileInFolder(const std::string& folder, const std::string& name);

// The system's description of an errno value, such as "Permission denied".
std::string ErrorText(int error);

}  // namespace quavette::platform
