/*
 * Shared by the backends: case-folded comparison and natural ordering of names, wildcard matching
 * with a byte-level shortcut for "*" plus an ASCII ending, attribute bits from POSIX or Windows
 * facts, and local day numbers. A folder listing keeps every file name in one string,
 * listing.names, and each ListedFile holds a view into it. A backend calls ClearListing, then
 * AddListedFile for each match, then SortListing. PatternMatcher classifies up to kMost patterns
 * once, so First does not re-examine each pattern's form for every name.
 */
#include "platform/Listing.h"
#include "platform/name_encoding.h"

#include <algorithm>

// The listing rules that hold on every system: names compared and matched, attributes mapped,
// times turned into day numbers. Only the reading of a folder is left to each backend.

namespace quavette::platform {

namespace {

// Days from 30 December 1899 to 1 January 1970.
constexpr double kUnixEpochDay = 25569.0;

// Decodes the code point at s[i] and its length in bytes; each system's own encoding of names
// decodes what is not ASCII (name_encoding.h).
inline char32_t DecodeAt(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    return DecodeNonAsciiAt(s, i, len);
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// On the ASCII path only A-Z fold; len is set to the number of bytes the character used.
inline char32_t FoldedAt(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        len = 1;
        return (b >= 'A' && b <= 'Z') ? static_cast<char32_t>(b + 32) : b;
    }
    return FoldCase(DecodeAt(s, i, len));
}

}  // namespace

// Earlier patterns take precedence; the result is -1 when none matches.
int FirstMatchingPattern(std::string_view name, const std::vector<std::string>& patterns) {
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (MatchesPattern(name, patterns[i])) return static_cast<int>(i);
    }
    return -1;
}

// E.g. ".cache", a regular file the owner cannot write, gets archive, read-only and hidden.
std::uint8_t AttributesOf(std::string_view name, bool regularFile, bool ownerWritable) {
    std::uint8_t a = 0;
    if (regularFile) a |= kAttrArchive;
    if (!ownerWritable) a |= kAttrReadOnly;
    if (name.starts_with('.')) a |= kAttrHidden;
    return a;
}

// Bits not in the table are dropped.
std::uint8_t AttributesFromWindows(std::uint32_t fileAttributes) {
    // The values of FILE_ATTRIBUTE_*, fixed by the Windows API for good.
    constexpr struct {
        std::uint32_t windows;
        AttributeBit ours;
    } kMap[] = {{0x20, kAttrArchive},     {0x01, kAttrReadOnly}, {0x02, kAttrHidden},   {0x04, kAttrSystem},
                {0x800, kAttrCompressed}, {0x1000, kAttrOffline}, {0x100, kAttrTemporary}};
    std::uint8_t a = 0;
    for (const auto& m : kMap) {
        if (fileAttributes & m.windows) a |= m.ours;
    }
    return a;
}

// Local second -1 truncates to day 0 with rest -1; the adjustment gives day -1 and rest 86399, so
// the result is 25568 + 86399/86400. Local second 129600 gives day 1 and rest 43200, so 25570.5.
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

// Maps capitals to small letters in the ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic
// ranges and returns everything else unchanged. In Latin Extended-A some blocks pair an even
// capital with an odd small letter (0x100 to 0x101) and others an odd capital with an even small
// letter (0x139 to 0x13A).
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

// Digit runs compare by value: leading zeros are skipped, a longer run is larger, and runs of
// equal length go digit by digit, so "file9" < "file10". Other characters compare as folded code
// points. When everything ties, the raw bytes decide, so "a01" < "a1" and only identical strings
// give 0.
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

namespace {

// "*" and a plain ASCII ending, as every music kind's pattern is.
bool IsPlainEnding(std::string_view pattern) {
    return pattern.size() > 1 && pattern[0] == '*' && std::all_of(pattern.begin() + 1, pattern.end(), [](char c) {
               const auto u = static_cast<unsigned char>(c);
               return u < 0x80 && c != '*' && c != '?';
           });
}

// The name's last bytes compared with the ending, ASCII letters folded. Exact, since no other
// letter folds to an ASCII one and a byte of a longer sequence is never ASCII.
bool EndsWithFolded(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const char* n = name.data() + (name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (fold(n[i]) != fold(ending[i])) return false;
    }
    return true;
}

}  // namespace

// Only the first kMost patterns are compiled. An Ending keeps the text after "*", so "*.flac" is
// stored as ".flac"; the stored views point into the given patterns.
PatternMatcher::PatternMatcher(const std::vector<std::string>& patterns) : patterns_(patterns) {
    count_ = std::min(patterns.size(), kMost);
    for (std::size_t i = 0; i < count_; ++i) {
        const std::string_view p = patterns[i];
        if (p == "*.*") {
            compiled_[i] = {Kind::Every, p};
        } else if (IsPlainEnding(p)) {
            compiled_[i] = {Kind::Ending, p.substr(1)};
        } else {
            compiled_[i] = {Kind::General, p};
        }
    }
}

// The numbering matches FirstMatchingPattern: patterns past kMost are still tried, with
// MatchesPattern.
int PatternMatcher::First(std::string_view name) const {
    for (std::size_t i = 0; i < count_; ++i) {
        const Compiled& c = compiled_[i];
        const bool hit = c.kind == Kind::Every    ? true
                         : c.kind == Kind::Ending ? EndsWithFolded(name, c.text)
                                                  : MatchesPattern(name, c.text);
        if (hit) return static_cast<int>(i);
    }
    for (std::size_t i = count_; i < patterns_.size(); ++i) {
        if (MatchesPattern(name, patterns_[i])) return static_cast<int>(i);
    }
    return -1;
}

// "*.*" matches every name, even one with no dot. Otherwise the scan backtracks: '?' matches one
// decoded character, other characters must match after folding, and a mismatch retries from the
// last star, which then swallows one more character. For "a*c" on "abc", the star first takes
// nothing, 'c' meets 'b', then the star takes "b" and "c" matches. An empty pattern matches only
// an empty name.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*") return true;
    if (IsPlainEnding(pattern)) return EndsWithFolded(name, pattern.substr(1));
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        std::size_t ln = 0;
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

// names is emptied together with files, since each file's name is a view into it.
void ClearListing(FolderListing& listing) {
    listing.files.clear();
    listing.folders.clear();
    listing.names.clear();
    listing.watchedPresence = Presence::NotListed;
}

// Growing names in place could move its bytes and leave earlier views dangling. So a larger string
// is built, each view is re-pointed at the same offset, and the two strings are swapped. With
// capacity 100, size 98 and a 5-byte name, the new room is max(200, 98+5+4096) = 4199.
ListedFile& AddListedFile(FolderListing& listing, std::string_view name) {
    std::string& names = listing.names;
    if (names.capacity() - names.size() < name.size()) {
        // Moved to a larger room: the names listed so far are pointed at their new place.
        std::string larger;
        larger.reserve(std::max<std::size_t>(2 * names.capacity(), names.size() + name.size() + 4096));
        larger.append(names);
        for (ListedFile& f : listing.files) {
            f.name = std::string_view(larger.data() + (f.name.data() - names.data()), f.name.size());
        }
        names.swap(larger);
    }
    const std::size_t at = names.size();
    names.append(name);
    ListedFile& f = listing.files.emplace_back();
    f.name = std::string_view(names.data() + at, name.size());
    return f;
}

// Unless kFilesInOneRun is set, files are grouped by the index of the pattern they matched, each
// group in natural order; folders are sorted in natural order only.
void SortListing(FolderListing& listing, unsigned flags) {
    const bool byPattern = (flags & kFilesInOneRun) == 0;
    std::sort(listing.files.begin(), listing.files.end(), [byPattern](const ListedFile& x, const ListedFile& y) {
        if (byPattern && x.mask != y.mask) return x.mask < y.mask;
        return NaturalCompare(x.name, y.name) < 0;
    });
    std::sort(listing.folders.begin(), listing.folders.end(), NaturalLess{});
}

}  // namespace quavette::platform
