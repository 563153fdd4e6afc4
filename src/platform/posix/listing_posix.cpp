#include "platform/Listing.h"
#include "platform/Platform.h"
#include "platform/posix/posix_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace quavette::platform {

namespace {

// The entries of an open folder, a buffer of them per system call, without a directory stream
// of its own (which would need a descriptor of its own).
class EntryReader {
public:
    explicit EntryReader(int fd) : fd_(fd) {}
    const dirent64* Next() {
        if (offset_ >= length_) {
            ssize_t n;
            do {
                n = ::getdents64(fd_, buffer_, sizeof buffer_);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return nullptr;  // the end, or a failure part-way, as readdir ends
            length_ = static_cast<std::size_t>(n);
            offset_ = 0;
        }
        const auto* e = reinterpret_cast<const dirent64*>(buffer_ + offset_);
        offset_ += e->d_reclen;
        return e;
    }

private:
    int fd_;
    alignas(dirent64) char buffer_[32768];
    std::size_t length_ = 0;
    std::size_t offset_ = 0;
};

double StatxDay(const struct statx_timestamp& t) { return LocalDayNumber(t.tv_sec, t.tv_nsec); }

bool Earlier(const struct statx_timestamp& a, const struct statx_timestamp& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

double LocalDayNumber(std::int64_t seconds, std::int64_t nanoseconds) {
    const auto t = static_cast<time_t>(seconds);
    struct tm tm {};
    std::int64_t offset = 0;
    if (::localtime_r(&t, &tm)) offset = tm.tm_gmtoff;
    return DayNumberWithOffset(seconds, nanoseconds, offset);
}

double NowLocalDayNumber() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return LocalDayNumber(ts.tv_sec, ts.tv_nsec);
}

bool ListFolder(const std::string& dir, const std::vector<std::string>& patterns, FolderListing& out,
                unsigned flags) {
    ClearListing(out);
    const int fd = posix::OpenFolderPath(dir, (flags & kNoFollowLast) ? O_NOFOLLOW : 0);
    if (fd < 0) return false;
    const FolderHandle folder(fd);
    return ListFolder(folder, patterns, out, flags);
}

bool ListFolder(const FolderHandle& folder, const std::vector<std::string>& patterns, FolderListing& out,
                unsigned flags) {
    ClearListing(out);
    if (!folder.IsOpen()) return false;
    // Read straight from the handle, which stays open for what comes after the listing (the
    // walk opens the subfolders through it). An earlier listing may have left it at the end.
    const int fd = static_cast<int>(folder.Get());
    if (!(flags & kUnreadHandle) && ::lseek(fd, 0, SEEK_SET) < 0) return false;
    EntryReader reader(fd);
    const bool wantFolders = (flags & kListFolders) != 0;
    const PatternMatcher matcher(patterns);
    // The folder's own device, asked only where statx cannot tell a mount point itself.
    struct stat self {};
    int haveSelf = -1;  // not asked yet
    constexpr unsigned kStatxFlags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;

    while (const dirent64* e = reader.Next()) {
        const char* cname = e->d_name;
        if (cname[0] == '.' && (cname[1] == 0 || (cname[1] == '.' && cname[2] == 0))) continue;
        const std::string_view name(cname);
        const bool watched = name == out.watched;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            // A file system that leaves the type out: asked here, and the watched name with it.
            struct stat st {};
            if (::fstatat(fd, cname, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (watched) out.watchedPresence = Presence::Unknown;
                continue;
            }
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        if (watched) out.watchedPresence = type == DT_REG ? Presence::ListedFile : Presence::Unknown;
        if (type == DT_DIR) {
            if (!wantFolders) continue;
            if (flags & kMountsKnown) {
                out.folders.emplace_back(name);
                continue;
            }
            // Another file system mounted here is a drive of its own: never walked from its parent.
            struct statx sx {};
            if (::statx(fd, cname, AT_SYMLINK_NOFOLLOW | kStatxFlags, STATX_TYPE, &sx) != 0) continue;
            if (!S_ISDIR(sx.stx_mode)) continue;
            bool mountRoot = false;
            if (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) {
                mountRoot = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
            } else {
                if (haveSelf < 0) haveSelf = ::fstat(fd, &self) == 0 ? 1 : 0;
                if (haveSelf) mountRoot = ::makedev(sx.stx_dev_major, sx.stx_dev_minor) != self.st_dev;
            }
            if (!mountRoot) out.folders.emplace_back(name);
            continue;
        }
        if (type != DT_REG && type != DT_LNK) continue;
        const int mask = matcher.First(name);
        if (mask < 0) continue;
        if (type == DT_REG && (flags & kNoFileStatus)) {
            ListedFile& f = AddListedFile(out, name);
            f.mask = mask;
            f.status.attributes = AttributesOf(name, true, true);
            continue;
        }
        // Links are followed for files only; a link to a folder or a dangling link is skipped.
        struct statx sx {};
        const int follow = type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW;
        if (::statx(fd, cname, follow | kStatxFlags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) continue;
        if (!S_ISREG(sx.stx_mode)) continue;
        ListedFile& f = AddListedFile(out, name);
        f.mask = mask;
        if (flags & kNoFileStatus) {
            f.status.attributes = AttributesOf(name, true, true);
            continue;
        }
        f.status.size = sx.stx_size;
        f.status.attributes = AttributesOf(name, true, (sx.stx_mode & S_IWUSR) != 0);
        f.status.lastWriteTime = StatxDay(sx.stx_mtime);
        f.status.lastAccessTime = StatxDay(sx.stx_atime);
        if (sx.stx_mask & STATX_BTIME) {
            f.status.creationTime = StatxDay(sx.stx_btime);
        } else {
            f.status.creationTime = StatxDay(Earlier(sx.stx_ctime, sx.stx_mtime) ? sx.stx_ctime : sx.stx_mtime);
        }
    }

    SortListing(out, flags);
    return true;
}

std::string CanonicalFolder(const std::string& path) {
    if (path.empty()) return {};
    std::string full = path.starts_with('/') ? path : CurrentDir() + "/" + path;
    if (!full.starts_with('/')) return {};

    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < full.size()) {
        std::size_t end = full.find('/', pos);
        if (end == std::string::npos) end = full.size();
        std::string_view part(full.data() + pos, end - pos);
        if (part == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!part.empty() && part != ".") {
            names.emplace_back(part);
        }
        pos = end + 1;
    }

    int dirfd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return {};
    std::string result;
    for (const std::string& typed : names) {
        std::string stored;
        struct stat st {};
        if (::fstatat(dirfd, typed.c_str(), &st, 0) == 0) {
            if (S_ISDIR(st.st_mode)) stored = typed;
        } else if (errno == ENOENT) {
            // Not there as typed: look for the one entry it names without regard to case.
            int listfd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR* d = listfd >= 0 ? ::fdopendir(listfd) : nullptr;
            if (!d && listfd >= 0) ::close(listfd);
            int matches = 0;
            std::string hit;
            if (d) {
                while (dirent* e = ::readdir(d)) {
                    std::string_view n(e->d_name);
                    if (n == "." || n == "..") continue;
                    if (MatchesPattern(n, typed) && ++matches == 1) hit.assign(n);
                }
                ::closedir(d);
            }
            if (matches == 1 && ::fstatat(dirfd, hit.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) stored = hit;
        }
        int next = stored.empty() ? -1 : ::openat(dirfd, stored.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(dirfd);
        if (next < 0) return {};
        dirfd = next;
        result += '/';
        result += stored;
    }
    ::close(dirfd);
    if (result.empty()) return "/";
    // Links on the way to the root are resolved here, once, at the press: the walk, the catalogue
    // and the playlist writes then name real folders, and a write that later meets a link is one
    // that somebody put there since.
    if (char* real = ::realpath(result.c_str(), nullptr)) {
        result = real;
        std::free(real);
    }
    return result;
}

}  // namespace quavette::platform
