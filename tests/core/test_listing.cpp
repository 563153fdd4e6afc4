// Listing one folder: natural order, patterns, attributes, times, and the folder lookup.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/finder_support.h"
#include "platform/Listing.h"
#include "platform/Platform.h"

namespace quavette::platform {
namespace {

using quavette::testing::MakeDir;
using quavette::testing::MakeFile;
using quavette::testing::TempDir;

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(NaturalOrder, Table) {
    struct Row {
        const char* a;
        const char* b;
        int expected;
    };
    const Row rows[] = {
        {"track 2", "track 10", -1},
        {"Track 2", "track 10", -1},
        {"track 10", "track 9", 1},
        {"a", "B", -1},                 // letter case ignored...
        {"B", "a", 1},
        {"A", "a", -1},                 // ...but equal names still get a fixed order (bytes)
        {"x", "x", 0},
        {"file01", "file1", -1},        // same value: leading zeros decide by bytes
        {"file001", "file2", -1},
        {"abc", "abcd", -1},
        {"a1b", "a1c", -1},
        {"1", "a", -1},                 // digits before letters
        {"99999999999999999999", "100000000000000000000", -1},  // longer than any integer type
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", -1},          // "Été" vs "été": case folded, then bytes
        {"\xC3\xA9", "z", 1},           // non-ASCII letters after ASCII ones
        {"\xD0\x90", "\xD0\xB1", -1},   // Cyrillic А before б without regard to case
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Sign(NaturalCompare(r.a, r.b)), r.expected) << r.a << " vs " << r.b;
        EXPECT_EQ(Sign(NaturalCompare(r.b, r.a)), -r.expected) << r.b << " vs " << r.a;
    }
}

TEST(NaturalOrder, SortsLikeAFileManager) {
    std::vector<std::string> names = {"Track 10.mp3", "track 1.mp3", "Track 2.mp3", "cover.JPG", "Bonus.mp3", "track 01.mp3"};
    std::sort(names.begin(), names.end(), NaturalLess{});
    EXPECT_EQ(names, (std::vector<std::string>{"Bonus.mp3", "cover.JPG", "track 01.mp3", "track 1.mp3", "Track 2.mp3", "Track 10.mp3"}));
}

TEST(Patterns, Table) {
    struct Row {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Row rows[] = {
        {"song.mp3", "*.mp3", true},
        {"SONG.MP3", "*.mp3", true},
        {"song.mp3.bak", "*.mp3", false},
        {"song.mp3", "*.mp", false},
        {"Song.mP3", "*.MP3", true},
        {".mp3", "*.mp3", true},
        {"mp3", "*.mp3", false},
        {"\xC3\x89t\xC3\xA9.Mp3", "*.mp3", true},
        {"song.m\xC3\xB3" "3", "*.mo3", false},  // a letter beyond ASCII never folds into one
        {"README", "*.*", true},  // every name, also one without a dot
        {".hidden", "*.*", true},
        {"README", "*", true},
        {"a.mid", "*.mid", true},
        {"a.midi", "*.mid", false},
        {"a.midi", "*.midi", true},
        {"ab.txt", "a?.txt", true},
        {"a.txt", "a?.txt", false},
        {"\xC3\xA9.txt", "?.txt", true},  // "?" is one character, not one byte
        {"\xC3\x89T\xC3\x89.MP3", "\xC3\xA9t\xC3\xA9.*", true},
        {"abcabc", "*abc", true},
        {"aXbXc", "a*b*c", true},
        {"aXbX", "a*b*c", false},
        {"", "*", true},
        {"x", "", false},
    };
    for (const Row& r : rows) EXPECT_EQ(MatchesPattern(r.name, r.pattern), r.matches) << r.name << " ~ " << r.pattern;
}

TEST(Attributes, LinuxMapping) {
    struct Row {
        const char* name;
        bool regular, writable;
        std::uint8_t expected;
    };
    const Row rows[] = {
        {"a.mp3", true, true, kAttrArchive},
        {"a.mp3", true, false, kAttrArchive | kAttrReadOnly},
        {".a.mp3", true, true, kAttrArchive | kAttrHidden},
        {".dir", false, true, kAttrHidden},
        {"dir", false, false, kAttrReadOnly},
    };
    for (const Row& r : rows) EXPECT_EQ(AttributesOf(r.name, r.regular, r.writable), r.expected) << r.name;
}

TEST(DayNumbers, Table) {
    struct Row {
        std::int64_t seconds, nanos, offset;
        double expected;
    };
    const Row rows[] = {
        {0, 0, 0, 25569.0},                       // 1 January 1970
        {946684800, 0, 0, 36526.0},               // 1 January 2000, UTC
        {946684800 + 12 * 3600, 0, 0, 36526.5},   // its noon
        {946684800 + 11 * 3600, 0, 3600, 36526.5},  // noon one hour east of UTC
        {946684800 + 13 * 3600, 0, -3600, 36526.5}, // noon one hour west
        {946684800, 500000000, 0, 36526.0 + 0.5 / 86400},
        {-86400, 0, 0, 25568.0},                  // before 1970
        {-2209161600, 0, 0, 0.0},                 // 30 December 1899
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(DayNumberWithOffset(r.seconds, r.nanos, r.offset), r.expected) << r.seconds;
}

TEST(ListFolderTest, OneListingGroupsFilesByFirstPatternInNaturalOrder) {
    TempDir tmp;
    for (const char* f : {"b 10.mp3", "b 9.MP3", "a.wav", "x.txt", "sub 10/f", "sub 9/f", "dir.mp3/f", ".hidden.mp3"}) MakeFile(tmp / f);
    ASSERT_EQ(::symlink("sub 9", (tmp / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((tmp / "pipe.mp3").c_str(), 0644), 0);
    FolderListing listing;
    ASSERT_TRUE(ListFolder(tmp.path(), {"*.mp3", "*.wav", "*.mp3"}, listing));
    std::vector<std::pair<std::string, int>> files;
    for (const auto& f : listing.files) files.emplace_back(f.name, f.mask);
    EXPECT_EQ(files, (std::vector<std::pair<std::string, int>>{{".hidden.mp3", 0}, {"b 9.MP3", 0}, {"b 10.mp3", 0}, {"a.wav", 1}}));
    EXPECT_EQ(listing.folders, (std::vector<std::string>{"dir.mp3", "sub 9", "sub 10"}));

    // As a folder view wants it: one run over all patterns, each file once.
    ASSERT_TRUE(ListFolder(tmp.path(), {"*.mp3", "*.wav"}, listing, kFilesInOneRun));
    std::vector<std::string> names;
    for (const auto& f : listing.files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.mp3", "a.wav", "b 9.MP3", "b 10.mp3"}));
    EXPECT_TRUE(listing.folders.empty());  // not asked for

    ASSERT_TRUE(ListFolder(tmp.path(), {}, listing, 0));
    EXPECT_TRUE(listing.files.empty());
    EXPECT_TRUE(listing.folders.empty());
}

// Without the status the same files come in the same order, each with its name-given
// attributes only; links are still followed to see that they name a file.
TEST(ListFolderTest, WithoutFileStatusTheSameFilesComeWithNamesOnly) {
    TempDir tmp;
    MakeFile(tmp / "b 10.mp3", "12345");
    ::chmod(MakeFile(tmp / "b 9.mp3").c_str(), 0444);
    MakeFile(tmp / ".hidden.mp3");
    MakeFile(tmp / "sub/f.mp3");
    ASSERT_EQ(::symlink("b 9.mp3", (tmp / "to file.mp3").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (tmp / "to folder.mp3").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (tmp / "dangling.mp3").c_str()), 0);
    FolderListing full, bare;
    ASSERT_TRUE(ListFolder(tmp.path(), {"*.mp3"}, full));
    ASSERT_TRUE(ListFolder(tmp.path(), {"*.mp3"}, bare, kListFolders | kNoFileStatus));
    ASSERT_EQ(bare.files.size(), full.files.size());
    for (std::size_t i = 0; i < bare.files.size(); ++i) {
        SCOPED_TRACE(bare.files[i].name);
        EXPECT_EQ(bare.files[i].name, full.files[i].name);
        EXPECT_EQ(bare.files[i].mask, full.files[i].mask);
        EXPECT_EQ(bare.files[i].status.size, 0u);
        EXPECT_EQ(bare.files[i].status.lastWriteTime, 0);
        EXPECT_EQ(bare.files[i].status.attributes, AttributesOf(bare.files[i].name, true, true));
    }
    std::vector<std::string> names;
    for (const auto& f : bare.files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.mp3", "b 9.mp3", "b 10.mp3", "to file.mp3"}));
    EXPECT_EQ(bare.folders, full.folders);
}

TEST(ListFolderTest, FailsForWhatIsNotAReadableFolder) {
    TempDir tmp;
    MakeFile(tmp / "file");
    ASSERT_EQ(::symlink(tmp.path().c_str(), (tmp / "link").c_str()), 0);
    FolderListing listing;
    listing.folders.push_back("stale");
    EXPECT_FALSE(ListFolder(tmp / "missing", {"*.*"}, listing));
    EXPECT_TRUE(listing.folders.empty());
    EXPECT_FALSE(ListFolder(tmp / "file", {"*.*"}, listing));
    EXPECT_FALSE(ListFolder(tmp / "link", {"*.*"}, listing, kListFolders | kNoFollowLast));
    EXPECT_TRUE(ListFolder(tmp / "link", {"*.*"}, listing, kListFolders));
}

TEST(CanonicalFolderTest, Table) {
    TempDir tmp;
    MakeDir(tmp / "Music/Rock");
    MakeDir(tmp / "Music/rock band");
    MakeDir(tmp / "Twins/ab");
    MakeDir(tmp / "Twins/AB");
    MakeFile(tmp / "Music/file.mp3");
    struct Row {
        std::string typed, expected;
    };
    const std::vector<Row> rows = {
        {tmp / "music/ROCK/", tmp / "Music/Rock"},
        {tmp / "Music//Rock/.", tmp / "Music/Rock"},
        {tmp / "Music/x/../Rock", tmp / "Music/Rock"},
        {tmp / "Mus*/Ro?k", tmp / "Music/Rock"},   // a pattern naming exactly one folder
        {tmp / "Music/*k", tmp / "Music/Rock"},
        {tmp / "Music/r*", ""},                      // two folders match
        {tmp / "Twins/ab", tmp / "Twins/ab"},        // typed as stored wins over the other case
        {tmp / "Twins/Ab", ""},                      // two case variants
        {tmp / "Music/file.mp3", ""},                // not a folder
        {tmp / "Music/none", ""},
        {"/", "/"},
        {"//", "/"},
        {"/..", "/"},
        {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(CanonicalFolder(r.typed), r.expected) << r.typed;
}

TEST(CanonicalFolderTest, RelativePathsStartAtTheCurrentFolder) {
    TempDir tmp;
    MakeDir(tmp / "Music/Rock");
    const std::string saved = CurrentDir();
    ASSERT_TRUE(SetCurrentDir(tmp / "Music"));
    const std::string got = CanonicalFolder("rock");
    SetCurrentDir(saved);
    EXPECT_EQ(got, tmp / "Music/Rock");
}

}  // namespace
}  // namespace quavette::platform
