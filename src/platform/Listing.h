#pragma once
// Listing one folder, matching names against patterns, the order names are shown in, and what a
// file's status means to the program. One line per function says what it must deliver; the
// rules shared by every system are in listing_common.cpp, the reading of folders per system.
//
// Names are the bytes the file system stores on Linux (UTF-8 on every current desktop) and the
// ANSI code page on Windows. Letter case is ignored for ASCII, Latin-1, Latin Extended-A, Greek
// and Cyrillic letters; other characters compare by code point. Bytes that do not decode
// compare as themselves.
#include "platform/FolderFiles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quavette::platform {

// File attribute bits, numbered as the finder's attribute set numbers them. Windows keeps all
// seven with each file. Linux has three: read-only (the owner may not write), hidden (the name
// starts with "."), archive (a regular file); system, compressed, offline and temporary are
// never set there.
enum AttributeBit : std::uint8_t {
    kAttrArchive = 1u << 0,
    kAttrReadOnly = 1u << 1,
    kAttrHidden = 1u << 2,
    kAttrSystem = 1u << 3,
    kAttrCompressed = 1u << 4,
    kAttrOffline = 1u << 5,
    kAttrTemporary = 1u << 6,
};

// The attribute bits of an entry named `name`: regular file or not, owner write bit set or not.
std::uint8_t AttributesOf(std::string_view name, bool regularFile, bool ownerWritable);
// The attribute bits of a Windows file attribute word (FILE_ATTRIBUTE_ARCHIVE and the others
// by their documented values); bits the program has no name for are dropped.
std::uint8_t AttributesFromWindows(std::uint32_t fileAttributes);

// Days since 30 December 1899 00:00 local time, the fraction the time of day, for a UTC instant
// given as seconds and nanoseconds since 1970, using the time-zone offset in force at that
// instant (so a file written at local noon on 1 January 2000 gives 36526.5 all year round).
double LocalDayNumber(std::int64_t seconds, std::int64_t nanoseconds);
// The same with an explicit offset east of UTC in seconds; the time-zone-free core of the above.
double DayNumberWithOffset(std::int64_t seconds, std::int64_t nanoseconds, std::int64_t offsetSeconds);
// The current local date-time as a day number.
double NowLocalDayNumber();

// Simple case folding of one code point (see the top of this file for which letters fold).
char32_t FoldCase(char32_t c);

// Natural, case-insensitive order as file managers show names: digit runs compare by value
// ("track 2" before "track 10"), letters without regard to case. Returns <0, 0 or >0; 0 only for
// byte-identical names, so names differing only in case or leading zeros still get a fixed order.
int NaturalCompare(std::string_view a, std::string_view b);
// NaturalCompare(a, b) < 0, for sorting.
struct NaturalLess {
    bool operator()(std::string_view a, std::string_view b) const { return NaturalCompare(a, b) < 0; }
};

// True when name matches the pattern: "*" any run of characters, "?" exactly one, letter case
// ignored, and "*.*" every name (also one without a dot).
bool MatchesPattern(std::string_view name, std::string_view pattern);
// The index of the first pattern name matches; -1 when it matches none.
int FirstMatchingPattern(std::string_view name, const std::vector<std::string>& patterns);

// FirstMatchingPattern for the many names of one listing: each pattern is read once, here,
// rather than once per name, and a "*.ext" pattern then costs a comparison of the name's end.
// Holds views of `patterns`, which must outlive it; makes no allocation.
class PatternMatcher {
public:
    explicit PatternMatcher(const std::vector<std::string>& patterns);
    int First(std::string_view name) const;

private:
    enum class Kind : std::uint8_t { Every, Ending, General };
    struct Compiled {
        Kind kind;
        std::string_view text;  // the ending after "*" (Ending), else the whole pattern
    };
    static constexpr std::size_t kMost = 32;  // beyond these, patterns are matched as they come
    const std::vector<std::string>& patterns_;
    Compiled compiled_[kMost];
    std::size_t count_ = 0;
};

// What a listing reports of one file.
struct FileStatus {
    std::uint64_t size = 0;          // bytes
    std::uint8_t attributes = 0;     // AttributeBit values
    double creationTime = 0;         // birth time where the file system keeps it, else the
                                     // earlier of the last write and the last status change
    double lastWriteTime = 0;
    double lastAccessTime = 0;
};

struct ListedFile {
    std::string_view name;  // bare name as stored; its bytes are the listing's (`names`)
    int mask = 0;           // index of the first pattern the name matches
    FileStatus status;
};

// One folder's listing. The vectors and `names` are cleared, not freed, by each ListFolder, so a
// caller that reuses one listing for many folders keeps their capacity (a walk then makes no
// string per file). Neither copied nor moved, as the files' names point into it.
struct FolderListing {
    FolderListing() = default;
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // The names of `files`, back to back, as the listing read them.
    std::string names;
    // Files that match at least one pattern, grouped by their first matching pattern in pattern
    // order, each group in natural order. A file matched by several patterns appears once.
    // Symbolic links to files count as files with the status of their target; links to
    // folders, dangling links, devices, pipes and sockets are never files.
    std::vector<ListedFile> files;
    // A name to look out for besides the patterns (empty: none), and what the last listing said
    // of an entry of that name, byte for byte as stored: NotListed when it met none, ListedFile
    // when it met one the listing itself calls a regular file, Unknown for anything else (a
    // folder, a link, or a kind the listing did not say). A system that ignores letter case may
    // hold it in another case unseen; so may a folder changed since, so what it says is a hint,
    // never a promise. Kept by ListFolder; `watchedPresence` is reset by it.
    std::string watched;
    Presence watchedPresence = Presence::NotListed;
    // Subfolders in natural order: real folders only (no links), never "." or "..", and never
    // a folder on which another file system is mounted (unless kMountsKnown says the caller
    // tells those itself).
    std::vector<std::string> folders;
};

enum ListFlags : unsigned {
    kListFolders = 1u << 0,    // fill `folders`
    kNoFollowLast = 1u << 1,   // refuse when `dir` itself is a symbolic link
    kFilesInOneRun = 1u << 2,  // files in one natural-order run, not grouped by pattern
    // Reads no file's status: a file keeps its name and the archive and hidden attributes,
    // with size, times and the read-only bit left at zero. A link is still followed to see
    // that it names a file. Reading each file's status is most of a listing's cost.
    kNoFileStatus = 1u << 3,
    // The handle was opened for this listing and has not been read: it is read from where it
    // stands, without rewinding it first.
    kUnreadHandle = 1u << 4,
    // The caller knows which subfolders another file system is mounted on (from the mount
    // table, DriveTable::MountedSubfolders) and drops them itself: `folders` may then hold them,
    // and no subfolder is looked at on its own where that would cost a call each (Linux).
    kMountsKnown = 1u << 5,
};

// Puts a listing in the order described above, whatever order the system gave its entries in;
// every backend ends its listing with it.
void SortListing(FolderListing& listing, unsigned flags);
// Backends: clears a listing for the next folder, keeping its room.
void ClearListing(FolderListing& listing);
// Backends: a file of the listing, `name` kept in its `names` (the files listed before keep
// pointing at theirs when that room grows).
ListedFile& AddListedFile(FolderListing& listing, std::string_view name);

// Lists `dir` once and applies every pattern to that one listing. Returns false and leaves the
// listing empty when the folder cannot be opened or read (missing, no permission, not a folder).
// Works for paths longer than PATH_MAX.
bool ListFolder(const std::string& dir, const std::vector<std::string>& patterns, FolderListing& out,
                unsigned flags = kListFolders);
// The same for a folder already open (kNoFollowLast has no meaning here); the handle stays open.
bool ListFolder(const FolderHandle& dir, const std::vector<std::string>& patterns, FolderListing& out,
                unsigned flags = kListFolders);

// The folder a user named, as stored on disk: made absolute against the current folder, "."
// and ".." resolved by name, repeated separators merged (so "//" is the root folder), and each
// name looked up: a name that exists as typed is kept; otherwise a name (or pattern) that
// matches exactly one entry without regard to case takes that entry's stored name. Links on
// the way are then resolved, so the result names the folder itself. Empty when a name matches
// nothing, more than one entry, or something that is not a folder. No trailing separator except
// for the root "/".
std::string CanonicalFolder(const std::string& path);

}  // namespace quavette::platform
