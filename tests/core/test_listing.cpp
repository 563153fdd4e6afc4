// Listing one folder on Linux: links, modes, special files, and the folder lookup. The portable
// rules (order, patterns, attributes, day numbers) are tested in test_names.cpp. Last, the
// allocator's setting that the headless scan asks for.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/finder_support.h"
#include "platform/Listing.h"
#include "platform/Platform.h"

namespace quavette::platform {
namespace {

using quavette::testing::MakeDir;
using quavette::testing::MakeFile;
using quavette::testing::TempDir;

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
    for (const auto& f : listing.files) names.emplace_back(f.name);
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
    for (const auto& f : bare.files) names.emplace_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.mp3", "b 9.mp3", "b 10.mp3", "to file.mp3"}));
    EXPECT_EQ(bare.folders, full.folders);
}

// The watched name is met whatever stands under it (a file the patterns leave out, a folder, a
// link), byte for byte only, and each listing says it afresh; only a regular file is called one.
TEST(ListFolderTest, TheWatchedNameIsSeenWhateverItIsAndOnlyWhereItStands) {
    TempDir tmp;
    MakeFile(tmp / "file/PlayList.m3u");
    MakeDir(tmp / "folder/PlayList.m3u");
    MakeFile(tmp / "link/a.mp3");
    ASSERT_EQ(::symlink("nowhere", (tmp / "link/PlayList.m3u").c_str()), 0);
    MakeFile(tmp / "other case/playlist.m3u");
    MakeFile(tmp / "none/a.mp3");
    FolderListing listing;
    listing.watched = "PlayList.m3u";
    for (const auto& [folder, seen] : std::vector<std::pair<std::string, Presence>>{{"file", Presence::ListedFile},
                                                                                  {"none", Presence::NotListed},
                                                                                  {"folder", Presence::Unknown},
                                                                                  {"other case", Presence::NotListed},
                                                                                  {"link", Presence::Unknown},
                                                                                  {"none", Presence::NotListed}}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(ListFolder((tmp / folder), {"*.mp3"}, listing, kListFolders | kNoFileStatus));
        EXPECT_EQ(listing.watchedPresence, seen);
    }
    FolderListing unwatched;
    ASSERT_TRUE(ListFolder((tmp / "file"), {"*.m3u"}, unwatched));
    EXPECT_EQ(unwatched.watchedPresence, Presence::NotListed);
}

// One listing reused for folder after folder keeps every file's name in one room of its own,
// which grows (and moves) while a large folder is read: every name must still be whole, in
// the room the listing holds now.
TEST(ListFolderTest, NamesStayWholeWhileTheirRoomGrowsAndIsReused) {
    TempDir tmp;
    const std::string padding(60, 'n');
    std::vector<std::string> large;
    for (int i = 1; i <= 400; ++i) large.push_back(std::to_string(i) + " " + padding + ".mp3");
    for (const std::string& name : large) MakeFile(tmp / ("large/" + name));
    for (const char* name : {"2 small.mp3", "10 small.mp3"}) MakeFile(tmp / (std::string("small/") + name));

    struct Row {
        const char* folder;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"small", {"2 small.mp3", "10 small.mp3"}},
        {"large", large},  // already in natural order
        {"small", {"2 small.mp3", "10 small.mp3"}},
    };
    FolderListing listing;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.folder);
        ASSERT_TRUE(ListFolder(tmp / r.folder, {"*.mp3"}, listing, 0));
        std::vector<std::string> names;
        for (const ListedFile& f : listing.files) {
            names.emplace_back(f.name);
            const char* room = listing.names.data();
            EXPECT_TRUE(f.name.data() >= room && f.name.data() + f.name.size() <= room + listing.names.size()) << f.name;
        }
        EXPECT_EQ(names, r.expected);
    }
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

#ifdef __GLIBC__
#if __GLIBC_PREREQ(2, 33)
// A block of a megabyte or two comes from the heap, not a mapping of its own, and once freed
// stays with the process for the next one instead of going back to the system; a larger one (a
// large library's settings document) is still mapped apart, so its room leaves no hole.
TEST(KeepFreedMemoryTest, AFreedBlockOfMegabytesStaysForTheNext) {
    KeepFreedMemory();
    constexpr std::size_t kSize = 3u << 19;  // 1.5 MiB: above glibc's default bound of 128 KiB
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    char* volatile block = static_cast<char*>(std::malloc(kSize));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kSize);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    std::free(block);
    EXPECT_GE(mallinfo2().fordblks, kSize);

    constexpr std::size_t kLarge = 3u << 20;
    char* volatile large = static_cast<char*>(std::malloc(kLarge));
    ASSERT_NE(large, nullptr);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + kLarge);
    std::free(large);
}
#endif
#endif

}  // namespace
}  // namespace quavette::platform
