#include "platform/FolderFiles.h"
#include "platform/posix/posix_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace quavette::platform {

namespace {

int Fd(const FolderHandle& h) { return static_cast<int>(h.Get()); }

// A name that stands for one entry of a folder: no separator, and no NUL byte (the system reads
// a name only up to the first, so it would name another file).
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

constexpr int kListable = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kPassable = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Opens `name` in `dirfd` as a folder. A folder we may enter and change but not read still
// gives a handle (without listing), so writing and deleting in it work as before.
int OpenDirAt(int dirfd, const char* name, int extra) {
    int fd = ::openat(dirfd, name, kListable | extra);
    if (fd < 0 && errno == EACCES) fd = ::openat(dirfd, name, kPassable | extra);
    return fd;
}

// O_PATH | O_NOFOLLOW on a link gives ENOTDIR rather than ELOOP: say which it was.
int NoFollowError(int dirfd, const char* name, int error) {
    struct stat st {};
    if (error == ENOTDIR && ::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return ELOOP;
    return error;
}

// One name at a time from the root (or the current folder), for paths beyond the system's
// limit and for systems without openat2; `lastFlags` apply to the last name only.
int OpenByComponents(const std::string& path, bool noLinks, int lastFlags = 0) {
    const int follow = noLinks ? O_NOFOLLOW : 0;
    int dirfd = ::open(path.starts_with('/') ? "/" : ".", kPassable);
    if (dirfd < 0) return -1;
    std::size_t pos = 0;
    std::string name;
    for (;;) {
        while (pos < path.size() && path[pos] == '/') ++pos;
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        name.assign(path, pos, end - pos);
        std::size_t next = end;
        while (next < path.size() && path[next] == '/') ++next;
        const bool last = next >= path.size();
        if (name.empty()) {  // the path was only separators (or empty): the start itself
            const int fd = OpenDirAt(dirfd, ".", 0);
            const int saved = errno;
            ::close(dirfd);
            errno = saved;
            return fd;
        }
        int fd = last ? OpenDirAt(dirfd, name.c_str(), follow | lastFlags) : ::openat(dirfd, name.c_str(), kPassable | follow);
        int saved = errno;
        if (fd < 0 && noLinks) saved = NoFollowError(dirfd, name.c_str(), saved);
        ::close(dirfd);
        if (fd < 0) {
            errno = saved;
            return -1;
        }
        if (last) return fd;
        dirfd = fd;
        pos = next;
    }
}

// openat2 where the kernel has it (Linux 5.6), `resolve` ruling every step of the lookup. A
// folder we may enter and change but not read still gives a handle, as with OpenDirAt. Returns
// the descriptor; -1 with errno when refused; -2 when the kernel has no openat2.
int OpenDirResolved(int dirfd, const char* path, std::uint64_t resolve) {
#ifdef SYS_openat2
    static std::atomic<bool> missing{false};
    if (!missing.load(std::memory_order_relaxed)) {
        for (const int flags : {kListable, kPassable}) {
            struct open_how how {};
            how.flags = static_cast<std::uint64_t>(flags);
            how.resolve = resolve;
            const long fd = ::syscall(SYS_openat2, dirfd, path, &how, sizeof how);
            if (fd >= 0) return static_cast<int>(fd);
            if (errno == ENOSYS || errno == E2BIG) {
                missing.store(true, std::memory_order_relaxed);
                break;
            }
            if (errno == EACCES && flags == kListable) continue;
            return -1;
        }
    }
#endif
    return -2;
}

// Every link of the path refused in one call where the kernel can, else one name at a time.
int OpenNoLinks(const std::string& path) {
    const int fd = OpenDirResolved(AT_FDCWD, path.c_str(), RESOLVE_NO_SYMLINKS);
    if (fd >= 0 || (fd == -1 && errno != ENAMETOOLONG)) return fd;
    return OpenByComponents(path, true);
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// The bytes of a new file, flushed to the disk when the durability asks for it: 0 or the errno
// of the step that failed. Both ways of making a file write through here.
int WriteBody(int fd, std::string_view bytes, Durability durability) {
    if (const int error = WriteAll(fd, bytes)) return error;
    if (durability == Durability::Synced && ::fsync(fd) != 0) return errno;
    return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes the fixed temporary name of `name` when it is free, or frees it when what holds it is
// the leftover of a writer that is gone. Every writer locks its temporary file for as long as it
// writes, and only the holder of a temporary file's lock removes or renames it, so a file there
// that nobody has locked is a leftover; one that is locked belongs to a live writer, and then a
// name of our own is used (-2 asks for it). Returns the open, locked file, which holds the name
// until it is closed, with its status in `made`; -1 with errno on failure.
int OpenFixedTemporary(int dirfd, const std::string& temp, mode_t mode, struct stat& made) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = ::openat(dirfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Between our create and our lock another writer may take our file for a leftover:
            // while it removes it, our lock fails; once it has, our file has no name left. Either
            // way the name may be another's by now: start again. Once we hold the lock and the
            // file still has its name, nobody else removes or renames it.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const bool taken = errno == EWOULDBLOCK;
                ::close(fd);
                if (taken) continue;
                // Not locked, the file is nobody's: another writer may take it for a leftover
                // and put its own in its place, so the name is not ours to rename or remove.
                // It stays for a later writer to clear, and the write goes to a name of our own.
                return -2;
            }
            if (::fstat(fd, &made) != 0) {
                const int saved = errno;
                ::close(fd);
                errno = saved;
                return -1;
            }
            if (made.st_nlink == 0) {
                ::close(fd);
                continue;
            }
            return fd;
        }
        if (errno != EEXIST) return -1;
        const int old = ::openat(dirfd, temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (old < 0) {
            // A planted link goes as a link; anything else we cannot open is not ours to remove.
            if (errno == ELOOP && ::unlinkat(dirfd, temp.c_str(), 0) == 0) continue;
            if (errno == ENOENT) continue;  // its writer renamed it meanwhile
            return -2;
        }
        struct stat held {}, named {};
        const bool leftover = ::flock(old, LOCK_EX | LOCK_NB) == 0 && ::fstat(old, &held) == 0 && S_ISREG(held.st_mode);
        if (leftover && ::fstatat(dirfd, temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named))
            ::unlinkat(dirfd, temp.c_str(), 0);
        ::close(old);
        if (!leftover) return -2;
    }
    return -2;
}

// A name of our own, for the rare write beside a live writer of the same file: the process id
// keeps two programs apart, the counter two writes of one. Its status goes to `made`.
int OpenOwnTemporary(int dirfd, const std::string& name, std::string& temp, mode_t mode, struct stat& made) {
    static std::atomic<unsigned> counter{0};
    static const pid_t pid = ::getpid();
    const std::string stem = "." + name + "." + std::to_string(pid) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = stem + std::to_string(counter.fetch_add(1)) + ".tmp";
        const int fd = ::openat(dirfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd >= 0 && ::fstat(fd, &made) != 0) {
            const int saved = errno;
            ::unlinkat(dirfd, temp.c_str(), 0);
            ::close(fd);
            errno = saved;
            return -1;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether the file `name` holds exactly `bytes`. Reads no further than one byte past their end,
// so a file that grew meanwhile shows as changed without being read whole. O_NONBLOCK: should
// a pipe have taken the name since, opening it must not wait for a writer. `status` is the
// file's as asked by name before, when it was: the file opened must be that very file. The
// file opened is asked before anything is read, and its status goes to `opened` when given,
// whatever it holds.
bool HoldsBytes(int dirfd, const std::string& name, std::string_view bytes, const struct stat* status,
                struct stat* opened = nullptr) {
    // A comparison is no reading by the user: the file's access time stays as it was where the
    // system lets us (our own files), so a rescan after a change dirties no file it only reads.
    // Unasked, the file is taken for ours: the system refuses that flag for another's, and the
    // open is tried again without it.
    static const uid_t self = ::geteuid();
    const int noAtime = !status || status->st_uid == self || self == 0 ? O_NOATIME : 0;
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(dirfd, name.c_str(), kFlags | noAtime);
    if (fd < 0 && errno == EPERM && noAtime) fd = ::openat(dirfd, name.c_str(), kFlags);
    if (fd < 0) return false;
    // Only a regular file as long as the bytes is read, and only the one asked about by name
    // when it was: a pipe that took the name since would lose its writer's bytes to us, a
    // device could answer anything, another file would be kept in place of the one whose
    // status the caller holds. The open itself comes first: something other than a file put
    // there since is opened and closed unread (a pipe's waiting writer is let through).
    struct stat own {};
    const bool asked = ::fstat(fd, &own) == 0;
    if (asked && opened) *opened = own;
    if (!asked || !S_ISREG(own.st_mode) || static_cast<std::uint64_t>(own.st_size) != bytes.size() ||
        (status && !SameFile(own, *status))) {
        ::close(fd);
        return false;
    }
    // Kept from file to file: a scan compares thousands, each about as long as the last.
    thread_local std::unique_ptr<char[]> buffer;
    thread_local std::size_t capacity = 0;
    const std::size_t want = bytes.size() + 1;
    if (capacity < want) {
        capacity = std::max(want, 2 * capacity);
        buffer = std::make_unique<char[]>(capacity);
    }
    std::size_t got = 0;
    bool same = true;
    while (got < want) {
        const std::size_t asked = want - got;
        const ssize_t n = ::read(fd, buffer.get() + got, asked);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            same = false;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        // A regular file reads whole unless it ends: a short read is its end, so a file as long
        // as expected costs one read, and one that grew fills the extra byte.
        if (static_cast<std::size_t>(n) < asked) break;
    }
    ::close(fd);
    return same && got == bytes.size() && std::memcmp(buffer.get(), bytes.data(), bytes.size()) == 0;
}

ReplaceOutcome Refused(int error, bool readOnly = false) {
    ReplaceOutcome out;
    out.error = error;
    out.readOnly = readOnly;
    return out;
}

// How a file made without a name gets its name: through its own handle where the kernel lets
// the process that made it (Linux 6.10 on, or a process with the privilege), else through the
// process's view of its handles in /proc. Never re-resolved from a path: both reach the file
// the handle holds.
enum class NamelessLink { ByHandle, ByProc, None };
std::atomic<NamelessLink> namelessLink{NamelessLink::ByHandle};

// Names the nameless file `fd` as `name` in `dirfd`; what stands there already is never
// replaced (EEXIST). 0 or the errno of the last way tried.
int LinkNameless(int fd, int dirfd, const char* name) {
    const NamelessLink way = namelessLink.load(std::memory_order_relaxed);
    if (way == NamelessLink::None) return ENOENT;
    if (way == NamelessLink::ByHandle) {
        if (::linkat(fd, "", dirfd, name, AT_EMPTY_PATH) == 0) return 0;
        // Refused by an older kernel to a process without the privilege; the folder gone
        // meanwhile gives ENOENT too, and then the other way fails as well.
        if (errno != ENOENT && errno != EPERM) return errno;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), dirfd, name, AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        // No /proc, or one a sandbox keeps us from linking through: every later try would write
        // a whole file for nothing.
        if ((error == ENOENT && ::access("/proc/self/fd", X_OK) != 0) || error == EACCES || error == EPERM)
            namelessLink.store(NamelessLink::None, std::memory_order_relaxed);
        return error;
    }
    namelessLink.store(NamelessLink::ByProc, std::memory_order_relaxed);
    return 0;
}

// The end of either way of making a file, once it has its name: the file is closed, the name
// made durable where asked, and the signature filled from `written`. A close that fails leaves
// the file named (on a local disk it never does; a network file system may report a late write
// error there).
ReplaceOutcome Finish(ReplaceOutcome out, int fd, int dirfd, Durability durability, NewSignature signature,
                      const struct stat& written) {
    if (::close(fd) != 0 && errno != EINTR) out.error = errno;
    if (out.error != 0) return out;
    // Some file systems cannot sync a folder; the new file is in place either way, so that is
    // not a failure of the write.
    if (durability == Durability::Synced) ::fsync(dirfd);
    if (signature == NewSignature::Read) out.signature = posix::SignatureOf(written);
    return out;
}

// What became of a file made where none stood.
enum class Creation {
    Made,      // made: the outcome says how it went (see Finish for what a failure leaves)
    Taken,     // a file took the name meanwhile: nothing left on disk
    Unusable,  // no nameless files or no way to name them here: nothing left on disk
};

// A file where none stands yet, made without a temporary name: written while it has no name at
// all and named only when whole, so a reader never sees it half-written, and a failure or a
// crash before it leaves nothing behind (the system drops a nameless file with its last
// handle). No temporary name means no lock to take and no rename: two calls fewer for each
// file made. For files flushed to the disk (Durability::Synced); the others are made in place.
Creation CreateNameless(int dirfd, const std::string& name, std::string_view bytes, NewSignature signature,
                        ReplaceOutcome& out) {
#ifdef O_TMPFILE
    constexpr Durability durability = Durability::Synced;
    // Known to fail at the naming: not worth writing the bytes first.
    if (namelessLink.load(std::memory_order_relaxed) == NamelessLink::None) return Creation::Unusable;
    const int fd = ::openat(dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return Creation::Unusable;
    struct stat written {};
    out.error = WriteBody(fd, bytes, durability);
    if (out.error == 0 && signature == NewSignature::Read && ::fstat(fd, &written) != 0) out.error = errno;
    if (out.error != 0) {
        ::close(fd);
        return Creation::Made;
    }
    out.error = LinkNameless(fd, dirfd, name.c_str());
    if (out.error == EEXIST || out.error == ENOENT || out.error == EPERM || out.error == EACCES) {
        const int error = std::exchange(out.error, 0);
        ::close(fd);
        return error == EEXIST ? Creation::Taken : Creation::Unusable;
    }
    if (out.error != 0) {
        ::close(fd);
        return Creation::Made;
    }
    out = Finish(out, fd, dirfd, durability, signature, written);
    return Creation::Made;
#else
    (void)dirfd, (void)name, (void)bytes, (void)signature, (void)out;
    return Creation::Unusable;
#endif
}

// A file where none stands yet, for a caller content with the system's write-back: made under
// its name and written there, the fewest calls there are, and a first scan makes one per music
// folder. Nothing stood there to lose. A reader may find it short while it is being written, and
// a process killed meanwhile leaves it so, as a system crash soon after may leave any such file;
// the next write of it replaces it, as it would any file that does not hold its bytes. A write
// that fails takes the file away again, as long as the name still stands for the very file made:
// no call removes a name only if it still stands for a given file, so another writer's rename
// landing between the look and the removal (two programs writing this one file, one of them
// failing, within microseconds) would lose that writer's file.
Creation CreateInPlace(int dirfd, const std::string& name, std::string_view bytes, NewSignature signature,
                       ReplaceOutcome& out) {
    // O_EXCL also refuses a link at the name, dangling or not: whatever stands there is replaced
    // as always.
    const int fd = ::openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return Creation::Taken;
        out.error = errno;
        return Creation::Made;
    }
    struct stat written {};
    out.error = WriteAll(fd, bytes);
    if (out.error == 0 && signature == NewSignature::Read && ::fstat(fd, &written) != 0) out.error = errno;
    if (out.error != 0) {
        struct stat made {};
        struct stat there {};
        if (::fstat(fd, &made) == 0 && ::fstatat(dirfd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(made, there))
            ::unlinkat(dirfd, name.c_str(), 0);
        ::close(fd);
        return Creation::Made;
    }
    out = Finish(out, fd, dirfd, Durability::Cached, signature, written);
    return Creation::Made;
}

}  // namespace

const bool kOpenFolderHoldsIt = false;

void FolderHandle::Close() {
    if (native_ != kNone) ::close(static_cast<int>(native_));
    native_ = kNone;
}

namespace {

// Off once the system has refused it (a kernel before 5.9, or a sandbox that does not know the
// call): the handles are then closed one by one.
std::atomic<bool> closeRangeWorks{true};

// Closes descriptors first..last, all of them ours; false when it could not and closed none.
bool CloseRun(int first, int last) {
#ifdef SYS_close_range
    if (closeRangeWorks.load(std::memory_order_relaxed)) {
        if (::syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0u) == 0)
            return true;
        closeRangeWorks.store(false, std::memory_order_relaxed);
    }
#else
    (void)first, (void)last;
#endif
    return false;
}

}  // namespace

void CloseFolders(std::vector<FolderHandle>& handles) noexcept {
    std::sort(handles.begin(), handles.end(),
              [](const FolderHandle& a, const FolderHandle& b) { return a.Get() < b.Get(); });
    std::size_t i = 0;
    while (i < handles.size()) {
        std::size_t j = i;
        if (handles[i].IsOpen()) {
            while (j + 1 < handles.size() && handles[j + 1].Get() == handles[j].Get() + 1) ++j;
            if (j > i && CloseRun(static_cast<int>(handles[i].Get()), static_cast<int>(handles[j].Get())))
                for (std::size_t k = i; k <= j; ++k) handles[k].Release();
        }
        i = j + 1;
    }
    // What no run closed is closed one by one.
    handles.clear();
}

int OpenFolder(const std::string& path, Links links, FolderHandle& out) {
    out.Close();
    if (path.find('\0') != std::string::npos) return EINVAL;
    if (path.empty()) return ENOENT;
    int fd = -1;
    if (links == Links::Refused) {
        fd = OpenNoLinks(path);
    } else {
        fd = posix::OpenFolderPath(path, 0);
    }
    if (fd < 0) return errno;
    out = FolderHandle(fd);
    return 0;
}

int OpenSubfolder(const FolderHandle& parent, const std::string& name, FolderHandle& out) {
    out.Close();
    if (!parent.IsOpen()) return EBADF;
    if (!IsPlainName(name)) return EINVAL;
    // Whether a file system is mounted there is asked of the open itself: a drive mounted since
    // anybody last looked is refused all the same (EXDEV), and an automount point is refused
    // without being mounted. A link as `name` gives ELOOP, as O_NOFOLLOW would.
    const int opened = OpenDirResolved(Fd(parent), name.c_str(), RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS);
    if (opened >= 0) {
        out = FolderHandle(opened);
        return 0;
    }
    if (opened == -1) return errno;
    const int fd = OpenDirAt(Fd(parent), name.c_str(), O_NOFOLLOW);
    if (fd < 0) return NoFollowError(Fd(parent), name.c_str(), errno);
    out = FolderHandle(fd);
    return 0;
}

int DuplicateFolder(const FolderHandle& folder, FolderHandle& out) {
    out.Close();
    if (!folder.IsOpen()) return EBADF;
    const int fd = ::fcntl(Fd(folder), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno;
    out = FolderHandle(fd);
    return 0;
}

FileSignature IdentityOf(const FolderHandle& folder) {
    struct stat st {};
    if (!folder.IsOpen() || ::fstat(Fd(folder), &st) != 0) return {};
    return posix::SignatureOf(st);
}

ReplaceOutcome ReplaceFileIn(const FolderHandle& folder, const std::string& name, std::string_view bytes,
                             Durability durability, WhenSame same, NewSignature signature, Presence presence) {
    if (!folder.IsOpen()) return Refused(EBADF);
    if (!IsPlainName(name)) return Refused(EINVAL);
    const int dirfd = Fd(folder);

    // A file the listing saw is compared before the folder is asked about it: unchanged, as
    // most are on a rescan, it is all there is to do. A link is never read through (O_NOFOLLOW).
    // Whatever else stands there is then asked about as always.
    // What was opened for the comparison stood at the name (no link is opened): its status
    // serves as the folder's answer, and only a name that could not be opened is asked again.
    bool compared = false;
    struct stat old {};
    bool hadOld = false;
    if (presence == Presence::ListedFile) {
        presence = Presence::Unknown;
        if (same == WhenSame::Keep) {
            compared = true;
            if (HoldsBytes(dirfd, name, bytes, nullptr, &old)) {
                ReplaceOutcome out;
                out.kept = true;
                out.signature = posix::SignatureOf(old);
                return out;
            }
            hadOld = old.st_mode != 0;
        }
    }
    if (!hadOld)
        hadOld = presence == Presence::Unknown && ::fstatat(dirfd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!hadOld && (presence == Presence::NotListed || errno == ENOENT)) {
        ReplaceOutcome made;
        const Creation how = durability == Durability::Cached
                                 ? CreateInPlace(dirfd, name, bytes, signature, made)
                                 : CreateNameless(dirfd, name, bytes, signature, made);
        if (how == Creation::Made) return made;
        // Taken meanwhile, or never asked for: a replacement as any other, of whatever stands
        // there now. A folder that only cannot hold nameless files was asked already.
        if (how == Creation::Taken || presence == Presence::NotListed)
            hadOld = ::fstatat(dirfd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (hadOld && S_ISDIR(old.st_mode)) return Refused(EISDIR);
    // The owner's write bit is what "read-only" means to the program; root would be let through
    // by the system, and must not be.
    const bool readOnly = hadOld && S_ISREG(old.st_mode) && (old.st_mode & S_IWUSR) == 0;
    const bool keepsMode = hadOld && S_ISREG(old.st_mode);

    ReplaceOutcome out;
    // A rescan writes what is there already: leaving it spares the disk, and whoever syncs the
    // folder sees no change. A link is never read through: it is replaced as always. A
    // read-only file that holds the bytes is kept too: nothing of it would change.
    if (same == WhenSame::Keep && !compared && keepsMode && static_cast<std::uint64_t>(old.st_size) == bytes.size() &&
        HoldsBytes(dirfd, name, bytes, &old)) {
        out.kept = true;
        out.signature = posix::SignatureOf(old);
        return out;
    }
    if (readOnly) return Refused(EACCES, true);

    // Made with the old file's permission bits (the umask may narrow them, never widen), so
    // the bytes are never readable by more people than the old file was while being written.
    const mode_t mode = keepsMode ? (old.st_mode & 0777) : 0666;
    std::string temp = "." + name + ".tmp";
    // Our new file's status as made: its mode and owner, which the write leaves as they are.
    struct stat made {};
    int fd = OpenFixedTemporary(dirfd, temp, mode, made);
    if (fd == -2) fd = OpenOwnTemporary(dirfd, name, temp, mode, made);
    if (fd < 0) return Refused(errno);
    out.error = WriteBody(fd, bytes, durability);
    if (out.error == 0 && keepsMode) {
        // The bits the umask took away, and those creation cannot give, are set now;
        // a scan's files mostly need neither call.
        if ((made.st_mode & 07777) != (old.st_mode & 07777)) ::fchmod(fd, old.st_mode & 07777);
        if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
                // Only a privileged process may give a file away; the file then stays ours.
            }
        }
    }
    // Its time as the write left it, for a caller that tells this state of the file from a
    // later one.
    struct stat written {};
    if (out.error == 0 && signature == NewSignature::Read && ::fstat(fd, &written) != 0) out.error = errno;
    // rename() never follows a link at the new name: the link itself is replaced. The temporary
    // file stays open (and locked) until it has its final name, so nobody takes it for a
    // leftover meanwhile, and the name stays ours (see OpenFixedTemporary).
    if (out.error == 0 && ::renameat(dirfd, temp.c_str(), dirfd, name.c_str()) != 0) out.error = errno;
    if (out.error != 0) {
        ::unlinkat(dirfd, temp.c_str(), 0);
        ::close(fd);
        return out;
    }
    return Finish(out, fd, dirfd, durability, signature, written);
}

int DeleteFileIn(const FolderHandle& folder, const std::string& name) {
    if (!folder.IsOpen()) return EBADF;
    if (!IsPlainName(name)) return EINVAL;
    struct stat st {};
    if (::fstatat(Fd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return EACCES;
    return ::unlinkat(Fd(folder), name.c_str(), 0) == 0 ? 0 : errno;
}

int ReadFileIn(const FolderHandle& folder, const std::string& name, std::string& bytes, std::size_t limit) {
    bytes.clear();
    if (!IsPlainName(name)) return EINVAL;
    // Read to judge a playlist, not by the user: the access time stays where the system lets us.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(Fd(folder), name.c_str(), kFlags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::openat(Fd(folder), name.c_str(), kFlags);
    if (fd < 0) return errno;
    struct stat own {};
    int error = 0;
    if (::fstat(fd, &own) != 0) {
        error = errno;
    } else if (!S_ISREG(own.st_mode)) {
        error = EINVAL;
    } else if (static_cast<std::uint64_t>(own.st_size) > limit) {
        error = E2BIG;
    } else {
        bytes.resize(static_cast<std::size_t>(own.st_size) + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Grown since the status call: more than the limit may follow, so it is not judged.
        if (!error && got > limit) error = E2BIG;
        bytes.resize(error ? 0 : got);
    }
    ::close(fd);
    return error;
}

ReplaceOutcome ReplaceFileInFolder(const std::string& folder, const std::string& name, std::string_view bytes,
                                   Durability durability, WhenSame same, NewSignature signature) {
    FolderHandle handle;
    if (const int error = OpenFolder(folder, Links::Refused, handle)) return Refused(error);
    return ReplaceFileIn(handle, name, bytes, durability, same, signature);
}

int DeleteFileInFolder(const std::string& folder, const std::string& name) {
    FolderHandle handle;
    if (const int error = OpenFolder(folder, Links::Refused, handle)) return error;
    return DeleteFileIn(handle, name);
}

std::string ErrorText(int error) {
    char buf[256] = {};
    // GNU strerror_r may return a static text instead of filling buf.
    const char* text = ::strerror_r(error, buf, sizeof buf);
    return text ? std::string(text) : std::string("Input/output error");
}

namespace posix {

FileSignature SignatureOf(const struct stat& st) {
    return {true,
            static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

int OpenFolderPath(const std::string& path, int lastFlags) {
    if (path.size() < PATH_MAX) {
        const int fd = OpenDirAt(AT_FDCWD, path.c_str(), lastFlags);
        if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    }
    return OpenByComponents(path, false, lastFlags);
}

}  // namespace posix

}  // namespace quavette::platform
