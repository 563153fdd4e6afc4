// The tag reader and its cache, on files with real tags that the test makes itself: a PCM WAV
// of a known length, tagged with TagLib's own writer.
#include "TempDir.h"
#include "platform/FolderFiles.h"
#include "tags/TagCache.h"
#include "tags/TestAudio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace quavette;
using quavette::testing::TempDir;
namespace fs = std::filesystem;

TEST(ReadTrackTags, RealTagsAndEveryFallback) {
    TempDir dir;
    MakeTaggedWav(dir.file("tagged.wav"), 3, "Nina Simone", "Feeling Good \xE2\x99\xAA");
    MakeTaggedWav(dir.file("untagged.wav"), 2, "", "");
    MakeTaggedWav(dir.file("title only.wav"), 1, "", "Only a Title");
    // Larger than the blocks the reader reads ahead: TagLib finds the tags at the end.
    MakeTaggedWav(dir.file("long.wav"), 40, "Long Artist", "Long Title");
    dir.write("empty.mp3", "");
    dir.write("text.ogg", "not music at all\n");
    dir.write("noise.flac", std::string(4096, '\x5A'));
    std::string cut = dir.read("tagged.wav");
    dir.write("cut.wav", cut.substr(0, 30));
    struct Case {
        const char* name;
        TrackInfo info;
    };
    const Case cases[] = {
        {"tagged.wav", {3, "Nina Simone", "Feeling Good \xE2\x99\xAA"}},
        {"untagged.wav", {2, "", ""}},
        {"title only.wav", {1, "", "Only a Title"}},
        {"long.wav", {40, "Long Artist", "Long Title"}},
        {"empty.mp3", {}},
        {"text.ogg", {}},
        {"noise.flac", {}},
        {"cut.wav", {}},
        {"missing.mp3", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadTrackTags(dir.file(c.name)), c.info);
    }
}

// The cache reads a file's tags once; again only when its size or time changed, or the cache
// was lost or damaged.
TEST(TagCache, ReadsAFilesTagsOnlyWhenItChanged) {
    TempDir dir;
    const std::string song = dir.file("music/a.wav");
    fs::create_directories(dir.file("music"));
    MakeTaggedWav(song, 2, "A", "First");
    const std::string db = dir.file("cache/quavette/tags.sqlite");
    {
        TagCache cache(db);
        EXPECT_EQ(cache.Track(song), (TrackInfo{2, "A", "First"}));
        EXPECT_EQ(cache.Track(song), (TrackInfo{2, "A", "First"}));
        EXPECT_EQ(cache.TagReads(), 1u);
    }
    EXPECT_TRUE(fs::exists(db));
    {
        // Another run: nothing read, even with the file unreadable now (no tag read is tried).
        fs::permissions(song, fs::perms::none);
        TagCache cache(db);
        EXPECT_EQ(cache.Track(song), (TrackInfo{2, "A", "First"}));
        EXPECT_EQ(cache.TagReads(), 0u);
        fs::permissions(song, fs::perms::owner_read | fs::perms::owner_write);
    }
    {
        MakeTaggedWav(song, 3, "A", "Second");
        TagCache cache(db);
        EXPECT_EQ(cache.Track(song), (TrackInfo{3, "A", "Second"}));
        EXPECT_EQ(cache.TagReads(), 1u);
    }
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        fs::remove(db);
        fs::remove(db + "-wal");
        fs::remove(db + "-shm");
        if (damaged) dir.write("cache/quavette/tags.sqlite", std::string(10000, '\x01'));
        {
            TagCache cache(db);
            EXPECT_EQ(cache.Track(song), (TrackInfo{3, "A", "Second"}));
            EXPECT_EQ(cache.TagReads(), 1u);
        }
        TagCache again(db);
        EXPECT_EQ(again.Track(song), (TrackInfo{3, "A", "Second"}));
        EXPECT_EQ(again.TagReads(), 0u);
    }
}

// Through the folder a scan holds open: the same tags, read once, read again after a change;
// and from the folder it was opened as, even when its path leads elsewhere by now.
TEST(TagCache, ReachesTheFilesThroughTheOpenFolder) {
    TempDir dir;
    fs::create_directories(dir.file("music"));
    MakeTaggedWav(dir.file("music/a.wav"), 2, "A", "First");
    platform::FolderHandle folder;
    ASSERT_EQ(platform::OpenFolder(dir.file("music"), platform::Links::Refused, folder), 0);
    const std::string song = dir.file("music/a.wav");
    TagCache cache(dir.file("tags.sqlite"));
    EXPECT_EQ(cache.TrackIn(folder, "a.wav", song), (TrackInfo{2, "A", "First"}));
    EXPECT_EQ(cache.Track(song), (TrackInfo{2, "A", "First"}));
    EXPECT_EQ(cache.TagReads(), 1u);
    MakeTaggedWav(song, 3, "A", "Second");
    EXPECT_EQ(cache.TrackIn(folder, "a.wav", song), (TrackInfo{3, "A", "Second"}));
    EXPECT_EQ(cache.TagReads(), 2u);
    // The folder moved away and another put under its name: the open folder is the one read.
    fs::rename(dir.file("music"), dir.file("moved"));
    fs::create_directories(dir.file("music"));
    MakeTaggedWav(dir.file("music/b.wav"), 1, "B", "Other");
    EXPECT_EQ(cache.TrackIn(folder, "b.wav", dir.file("music/b.wav")), TrackInfo{});
    MakeTaggedWav(dir.file("moved/b.wav"), 4, "B", "Moved");
    EXPECT_EQ(cache.TrackIn(folder, "b.wav", dir.file("music/b.wav")), (TrackInfo{4, "B", "Moved"}));
}

TEST(TagCache, RemembersThePlaylistsWritten) {
    TempDir dir;
    const std::string db = dir.file("tags.sqlite");
    {
        TagCache cache(db);
        EXPECT_EQ(cache.WrittenHash("/m/A/"), 0u);
        cache.RememberWritten("/m/A/", 0xFEDCBA9876543210ULL);
        cache.RememberWritten("/m/B/", 7);
    }
    TagCache cache(db);
    EXPECT_EQ(cache.WrittenHash("/m/A/"), 0xFEDCBA9876543210ULL);
    EXPECT_EQ(cache.WrittenHash("/m/B/"), 7u);
    EXPECT_EQ(cache.WrittenHash("/m/C/"), 0u);
}

// An unwritable cache folder: the cache works for the run, in memory.
TEST(TagCache, WithoutAPlaceOnDiskItWorksInMemory) {
    TempDir dir;
    dir.write("blocked", "a file where the folder would be");
    MakeTaggedWav(dir.file("a.wav"), 1, "A", "T");
    TagCache cache(dir.file("blocked/quavette/tags.sqlite"));
    EXPECT_EQ(cache.Track(dir.file("a.wav")), (TrackInfo{1, "A", "T"}));
    EXPECT_EQ(cache.Track(dir.file("a.wav")), (TrackInfo{1, "A", "T"}));
    EXPECT_EQ(cache.TagReads(), 1u);
    cache.RememberWritten("/m/", 5);
    EXPECT_EQ(cache.WrittenHash("/m/"), 5u);
}

TEST(TagCache, TheUsersCacheFolder) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
    EXPECT_EQ(DefaultTagCacheFile(), "/x/cache/quavette/tags.sqlite");
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    EXPECT_EQ(DefaultTagCacheFile(), std::string(std::getenv("HOME")) + "/.cache/quavette/tags.sqlite");
    if (saved)
        ::setenv("XDG_CACHE_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
}
