/*
 * The POSIX backend for folder listings and path lookup. ListFolder opens a folder, even past
 * PATH_MAX through OpenFolderFd, and reads it with readdir. It uses statx to leave out mount roots
 * and to fill in each matching file's size, attributes and times as local day numbers, then sorts
 * the result. CanonicalFolder rebuilds a path from the root one name at a time, keeping each
 * name's spelling on disk and falling back to a case-insensitive match when the typed name is
 * missing. Name folding, natural comparison and pattern matching are defined here too, with UTF-8
 * decoding done inline.
 */
#include "platform/Listing.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
// Defined only when the headers lack it; ListFolder trusts the bit only where statx reports it in
// stx_attributes_mask.
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace quavette::platform {

namespace {

// Days from 30 December 1899 to 1 January 1970.
constexpr double kUnixEpochDay = 25569.0;

// Decodes the code point at s[i] and its length in bytes. A byte that does not start a valid
// sequence stands for itself (as a value no real letter has), so every name has a decoding.
inline char32_t DecodeAt(std::string_view s, std::size_t i, std::size_t& len) {
    // Lead bytes 0xC2 to 0xDF start two bytes, 0xE0 to 0xEF three and 0xF0 to 0xF4 four, each
    // followed by bytes of the form 10xxxxxx. For example, C3 A9 gives (0x03<<6)|0x29 = 0xE9, and
    // a lone 0xFF gives 0x1100FF, which FoldCase leaves alone.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
        len = 2;
        return (static_cast<char32_t>(b0 & 0x1F) << 6) | bits(1);
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
        len = 3;
        return (static_cast<char32_t>(b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
        len = 4;
        return (static_cast<char32_t>(b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
    }
    len = 1;
    return 0x110000u + b0;  // beyond Unicode: never equal to a real character
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline char32_t FoldedAt(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        len = 1;
        return (b >= 'A' && b <= 'Z') ? static_cast<char32_t>(b + 32) : b;
    }
    return FoldCase(DecodeAt(s, i, len));
}

// Opens a folder (or, with O_PATH, just a handle to it) even when the path is longer than
// PATH_MAX, by walking it one name at a time from the root or the current folder.
int OpenFolderFd(const std::string& path, int flags) {
    // Short paths are opened directly; only ENAMETOOLONG, or a path at least PATH_MAX long, leads
    // to the walk. Each step opens the next name as a directory handle and closes the previous
    // one, and the caller's flags apply only to the last name.
    if (path.size() < PATH_MAX) {
        int fd = ::open(path.c_str(), flags);
        if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    }
    int dirfd = ::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return -1;
    std::size_t pos = 0;
    std::string name;
    for (;;) {
        while (pos < path.size() && path[pos] == '/') ++pos;
        // Names are cut at runs of slashes, so "a//b/" holds two names and b is the last.
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        name.assign(path, pos, end - pos);
        std::size_t next = end;
        while (next < path.size() && path[next] == '/') ++next;
        const bool last = next >= path.size();
        if (name.empty()) return dirfd;  // the path was only separators
        int fd = ::openat(dirfd, name.c_str(), last ? flags : (O_PATH | O_DIRECTORY | O_CLOEXEC));
        // close may change errno, so the openat error is saved and restored for the caller.
        int saved = errno;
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

// Gives the index of the first pattern that matches, or -1 when none does.
int FirstMatch(std::string_view name, const std::vector<std::string>& patterns) {
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (MatchesPattern(name, patterns[i])) return static_cast<int>(i);
    }
    return -1;
}

double StatxDay(const struct statx_timestamp& t) { return LocalDayNumber(t.tv_sec, t.tv_nsec); }

// Seconds decide first; nanoseconds count only on a tie.
bool Earlier(const struct statx_timestamp& a, const struct statx_timestamp& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

std::uint8_t AttributesOf(std::string_view name, bool regularFile, bool ownerWritable) {
    std::uint8_t a = 0;
    if (regularFile) a |= kAttrArchive;
    if (!ownerWritable) a |= kAttrReadOnly;
    if (name.starts_with('.')) a |= kAttrHidden;
    return a;
}

// With offset 3600, second 0 becomes 25569 + 3600/86400, about 25569.0417.
double DayNumberWithOffset(std::int64_t seconds, std::int64_t nanoseconds, std::int64_t offsetSeconds) {
    const std::int64_t local = seconds + offsetSeconds;
    // Floor division keeps instants before 1970 on the right day.
    std::int64_t days = local / 86400;
    std::int64_t rest = local % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return kUnixEpochDay + static_cast<double>(days) +
           (static_cast<double>(rest) + static_cast<double>(nanoseconds) / 1e9) / 86400.0;
}

// The offset is the one in force at that instant, so times on either side of a daylight-saving
// change get different offsets; if localtime_r fails, UTC is used.
double LocalDayNumber(std::int64_t seconds, std::int64_t nanoseconds) {
    const auto t = static_cast<time_t>(seconds);
    struct tm tm {};
    std::int64_t offset = 0;
    if (::localtime_r(&t, &tm)) offset = tm.tm_gmtoff;
    return DayNumberWithOffset(seconds, nanoseconds, offset);
}

// Follows the same local-offset rule as file times, so the result compares directly with them.
double NowLocalDayNumber() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return LocalDayNumber(ts.tv_sec, ts.tv_nsec);
}

// E.g. 0x17D gives 0x17E, and 0x178 gives 0xFF.
char32_t FoldCase(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals
    if (c >= 0x100 && c <= 0x17F) {                           // Latin Extended-A
        if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1u;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c + 1 : c;
        if (c == 0x178) return 0xFF;
        return c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek capitals
    if (c >= 0x410 && c <= 0x42F) return c + 32;                 // Cyrillic capitals
    if (c >= 0x400 && c <= 0x40F) return c + 80;                 // Cyrillic Ѐ..Џ
    return c;
}

// E.g. "Track 2" sorts before "track 10": 'T' and 't' fold equal, then 2 has fewer digits than 10.
int NaturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0') ++si;
            while (sj < b.size() && b[sj] == '0') ++sj;
            std::size_t ei = si, ej = sj;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            if (ei - si != ej - sj) return (ei - si) < (ej - sj) ? -1 : 1;
            for (std::size_t k = 0; k < ei - si; ++k) {
                if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k] ? -1 : 1;
            }
            i = ei;
            j = ej;
            continue;
        }
        std::size_t la = 0, lb = 0;
        const char32_t ca = FoldedAt(a, i, la);
        const char32_t cb = FoldedAt(b, j, lb);
        if (ca != cb) return ca < cb ? -1 : 1;
        i += la;
        j += lb;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*") return true;
    // "*" and a plain ASCII ending, as every music kind's pattern is: the name's last bytes
    // compared with ASCII letters folded. Exact, since no other letter folds to an ASCII one
    // and a byte of a longer sequence is never ASCII.
    if (pattern.size() > 1 && pattern[0] == '*' &&
        std::all_of(pattern.begin() + 1, pattern.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x80 && c != '*' && c != '?';
        })) {
        // For "*.MP3" the tail ".MP3" is compared with the last four bytes of "song.mp3", folded
        // on both sides, and matches.
        const std::string_view tail = pattern.substr(1);
        if (name.size() < tail.size()) return false;
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return std::equal(tail.begin(), tail.end(), name.end() - static_cast<std::ptrdiff_t>(tail.size()),
                          [&](char p, char n) { return fold(p) == fold(n); });
    }
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        std::size_t ln = 0;
        // A '?' consumes a whole decoded character, so it matches a two-byte letter as one.
        const char32_t cn = FoldedAt(name, n, ln);
        if (p < pattern.size()) {
            std::size_t lp = 0;
            const char32_t cp = FoldedAt(pattern, p, lp);
            if (cp == U'?' || cp == cn) {
                n += ln;
                p += lp;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        // Let the last star swallow one more character and try again from there.
        std::size_t ls = 0;
        FoldedAt(name, starN, ls);
        starN += ls;
        n = starN;
        p = starP;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Returns false only if opening the folder fails; entries that fail a stat are skipped. Only files
// and folders are reset, not names.
bool ListFolder(const std::string& dir, const std::vector<std::string>& patterns, FolderListing& out,
                unsigned flags) {
    out.files.clear();
    out.folders.clear();
    int openFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // With kNoFollowLast, a path whose last name is a symbolic link fails to open.
    if (flags & kNoFollowLast) openFlags |= O_NOFOLLOW;
    const int fd = OpenFolderFd(dir, openFlags);
    if (fd < 0) return false;
    // On success the DIR owns fd and closedir below closes it; on failure fd is closed here.
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    const bool wantFolders = (flags & kListFolders) != 0;
    // The folder's own device, asked only where statx cannot tell a mount point itself.
    struct stat self {};
    // -1 means not asked yet, 0 means fstat failed, and 1 means self is filled in.
    int haveSelf = -1;  // not asked yet
    // AT_NO_AUTOMOUNT keeps a stat from triggering an automount; AT_STATX_DONT_SYNC lets network
    // file systems answer from cached data.
    constexpr unsigned kStatxFlags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;

    while (dirent* e = ::readdir(d)) {
        const char* cname = e->d_name;
        if (cname[0] == '.' && (cname[1] == 0 || (cname[1] == '.' && cname[2] == 0))) continue;
        const std::string_view name(cname);
        unsigned char type = e->d_type;
        // Some file systems report no type in readdir. fstatat without following links fills it
        // in, and an entry that vanished in the meantime is skipped.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, cname, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        if (type == DT_DIR) {
            if (!wantFolders) continue;
            // Another file system mounted here is a drive of its own: never walked from its parent.
            struct statx sx {};
            if (::statx(fd, cname, AT_SYMLINK_NOFOLLOW | kStatxFlags, STATX_TYPE, &sx) != 0) continue;
            // The entry may have changed since readdir, so only a real folder is kept.
            if (!S_ISDIR(sx.stx_mode)) continue;
            bool mountRoot = false;
            // When statx reports the attribute, it decides. Otherwise a folder on a different
            // device from its parent counts as a mount root, and the parent is checked with fstat
            // once for the whole listing.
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
        const int mask = FirstMatch(name, patterns);
        if (mask < 0) continue;
        // Under kNoFileStatus a regular file is listed without any stat: it gets no size or times,
        // and its attributes are set as if it were writable.
        if (type == DT_REG && (flags & kNoFileStatus)) {
            ListedFile& f = out.files.emplace_back();
            f.name.assign(name);
            f.mask = mask;
            f.status.attributes = AttributesOf(name, true, true);
            continue;
        }
        // Links are followed for files only; a link to a folder or a dangling link is skipped.
        struct statx sx {};
        // A link is followed, so the target's kind and stats are what count.
        const int follow = type == DT_LNK ? 0 : AT_SYMLINK_NOFOLLOW;
        if (::statx(fd, cname, follow | kStatxFlags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) continue;
        if (!S_ISREG(sx.stx_mode)) continue;
        ListedFile& f = out.files.emplace_back();
        f.name.assign(name);
        f.mask = mask;
        // A link that passed the check gets the same bare status that a regular file gets under
        // kNoFileStatus.
        if (flags & kNoFileStatus) {
            f.status.attributes = AttributesOf(name, true, true);
            continue;
        }
        f.status.size = sx.stx_size;
        f.status.attributes = AttributesOf(name, true, (sx.stx_mode & S_IWUSR) != 0);
        f.status.lastWriteTime = StatxDay(sx.stx_mtime);
        f.status.lastAccessTime = StatxDay(sx.stx_atime);
        // Without a birth time, the earlier of the change and write times stands in for creation.
        if (sx.stx_mask & STATX_BTIME) {
            f.status.creationTime = StatxDay(sx.stx_btime);
        } else {
            f.status.creationTime = StatxDay(Earlier(sx.stx_ctime, sx.stx_mtime) ? sx.stx_ctime : sx.stx_mtime);
        }
    }
    ::closedir(d);

    // Gives the same order as SortListing: pattern groups unless kFilesInOneRun is set, natural
    // order within each.
    const bool byPattern = (flags & kFilesInOneRun) == 0;
    std::sort(out.files.begin(), out.files.end(), [byPattern](const ListedFile& x, const ListedFile& y) {
        if (byPattern && x.mask != y.mask) return x.mask < y.mask;
        return NaturalCompare(x.name, y.name) < 0;
    });
    std::sort(out.folders.begin(), out.folders.end(), NaturalLess{});
    return true;
}

// Returns an empty string when any name cannot be resolved to a folder.
std::string CanonicalFolder(const std::string& path) {
    if (path.empty()) return {};
    // A relative path is joined to the current folder; if that is still not absolute, the lookup
    // fails.
    std::string full = path.starts_with('/') ? path : CurrentDir() + "/" + path;
    if (!full.starts_with('/')) return {};

    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < full.size()) {
        std::size_t end = full.find('/', pos);
        if (end == std::string::npos) end = full.size();
        std::string_view part(full.data() + pos, end - pos);
        // ".." is removed by text alone, before any link is followed, and is ignored at the root;
        // "/a/../b" leaves just the name "b".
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
        // fstatat follows links here. A name that exists but is not a folder leaves stored empty,
        // which ends the lookup.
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
                    // The typed name serves as the pattern, so the comparison folds case; only the
                    // first hit is kept, while the count catches any others.
                    if (MatchesPattern(n, typed) && ++matches == 1) hit.assign(n);
                }
                ::closedir(d);
            }
            // Zero or several case-insensitive matches leave stored empty, so "/Music" fails when
            // both "music" and "MUSIC" exist.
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
    // With no names at all, as for "/" or "/..", the result is "/".
    return result.empty() ? std::string("/") : result;
}

}  // namespace quavette::platform
