// quavette-scan writing extended lines from real tags, as a user runs it: what lands on disk,
// that a rescan of an unchanged library writes nothing and reads no tags, and what the cache
// remembers of the playlists it wrote.
#include "TempDir.h"
#include "tags/TestAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace quavette;
using quavette::testing::TempDir;
namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the scan of dir/music with the test's own cache folder; returns the exit status.
int scan(const TempDir& dir, const std::string& flags = "--lines extended", const std::string& root = "music") {
    const std::string command = "XDG_CACHE_HOME=" + quote(dir.file("cache")) + " " + quote(QUAVETTE_SCAN_EXE) +
                                " --kinds wav,mp3 " + flags + " --ini " + quote(dir.file("set.ini")) + " " +
                                quote(dir.file(root)) + " >" + quote(dir.file("out")) + " 2>" + quote(dir.file("err"));
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct Stamp {
    ino_t inode = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
Stamp Aged(const std::string& path) {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    return StampOf(path);
}

void makeLibrary(const TempDir& dir) {
    fs::create_directories(dir.file("music/Album"));
    MakeTaggedWav(dir.file("music/Album/01 Intro.wav"), 3, "Nina Simone", "Feeling Good");
    MakeTaggedWav(dir.file("music/Album/02 Plain.wav"), 2, "", "");
    dir.write("music/Album/03 Broken.mp3", std::string(2000, '\x07'));
}

std::string extendedText(const TempDir& dir, const std::string& intro = "Nina Simone - Feeling Good") {
    const std::string a = dir.file("music/Album") + "/";
    return "#EXTM3U\r\n#EXTINF:3," + intro + "\r\n" + a + "01 Intro.wav\r\n#EXTINF:2,02 Plain\r\n" + a +
           "02 Plain.wav\r\n#EXTINF:-1,03 Broken\r\n" + a + "03 Broken.mp3\r\n";
}

}  // namespace

// Ticks are in kind order: MP3 before WAV. So the broken mp3 comes first.
TEST(ScanExtended, LinesFromTheTagsWithEveryFallback) {
    TempDir dir;
    makeLibrary(dir);
    ASSERT_EQ(scan(dir), 0) << dir.read("err");
    const std::string a = dir.file("music/Album") + "/";
    EXPECT_EQ(dir.read("music/Album/PlayList.m3u"),
              "#EXTM3U\r\n#EXTINF:-1,03 Broken\r\n" + a + "03 Broken.mp3\r\n#EXTINF:3,Nina Simone - Feeling Good\r\n" + a +
                  "01 Intro.wav\r\n#EXTINF:2,02 Plain\r\n" + a + "02 Plain.wav\r\n");
    EXPECT_TRUE(fs::exists(dir.file("cache/quavette/tags.sqlite")));
}

// An unchanged library: nothing written, and no tag read (the music files cannot even be read
// now; their size and time are as the cache has them). With the cache lost the same bytes come
// again from the tags, and still nothing is written.
TEST(ScanExtended, AnUnchangedRescanWritesNothingAndReadsNoTags) {
    TempDir dir;
    makeLibrary(dir);
    ASSERT_EQ(scan(dir, "--lines extended --text utf8 --paths relative"), 0) << dir.read("err");
    const std::string playlist = dir.file("music/Album/PlayList.m3u8");
    const std::string written = dir.read("music/Album/PlayList.m3u8");
    const Stamp before = Aged(playlist);
    for (const char* f : {"01 Intro.wav", "02 Plain.wav", "03 Broken.mp3"})
        fs::permissions(dir.file(std::string("music/Album/") + f), fs::perms::none);
    ASSERT_EQ(scan(dir, "--lines extended --text utf8 --paths relative"), 0) << dir.read("err");
    EXPECT_EQ(StampOf(playlist), before);
    for (const char* f : {"01 Intro.wav", "02 Plain.wav", "03 Broken.mp3"})
        fs::permissions(dir.file(std::string("music/Album/") + f), fs::perms::owner_read | fs::perms::owner_write);
    fs::remove_all(dir.file("cache"));
    ASSERT_EQ(scan(dir, "--lines extended --text utf8 --paths relative"), 0) << dir.read("err");
    EXPECT_EQ(StampOf(playlist), before);
    EXPECT_EQ(dir.read("music/Album/PlayList.m3u8"), written);
}

// The program's own extended playlist is replaced when the tags change, known by the hash the
// cache keeps; with the cache lost as well, it can no longer be told from a hand-made one and is
// kept. A hand-made list that resembles the extended form is kept.
TEST(ScanExtended, OwnExtendedPlaylistsAreKnownByTheCache) {
    {
        TempDir dir;
        makeLibrary(dir);
        ASSERT_EQ(scan(dir), 0) << dir.read("err");
        MakeTaggedWav(dir.file("music/Album/01 Intro.wav"), 3, "Nina Simone", "Sinnerman");
        ASSERT_EQ(scan(dir), 0) << dir.read("err");
        EXPECT_NE(dir.read("music/Album/PlayList.m3u").find("#EXTINF:3,Nina Simone - Sinnerman\r\n"), std::string::npos);
        // Back to the plain form: the extended one is still the program's and is replaced.
        ASSERT_EQ(scan(dir, ""), 0) << dir.read("err");
        EXPECT_EQ(dir.read("music/Album/PlayList.m3u").find("#EXT"), std::string::npos);
    }
    {
        TempDir dir;
        makeLibrary(dir);
        ASSERT_EQ(scan(dir), 0) << dir.read("err");
        const std::string before = dir.read("music/Album/PlayList.m3u");
        MakeTaggedWav(dir.file("music/Album/01 Intro.wav"), 3, "Nina Simone", "Sinnerman");
        fs::remove_all(dir.file("cache"));
        ASSERT_EQ(scan(dir), 0) << dir.read("err");
        EXPECT_EQ(dir.read("music/Album/PlayList.m3u"), before);
        EXPECT_NE(dir.read("err").find("hand-made"), std::string::npos) << dir.read("err");
    }
    {
        TempDir dir;
        makeLibrary(dir);
        // As another player would write it, with the user's own text for the first song.
        const std::string mine = extendedText(dir, "Nina - Feeling Good (my favourite)");
        dir.write("music/Album/PlayList.m3u", mine);
        ASSERT_EQ(scan(dir), 0) << dir.read("err");
        EXPECT_EQ(dir.read("music/Album/PlayList.m3u"), mine);
        EXPECT_NE(dir.read("err").find("hand-made"), std::string::npos) << dir.read("err");
    }
}

// The scan's clean-up knows the program's own extended playlists by the cache as well: a
// folder that leaves the list of scanned songs loses its playlist, also when its files were
// tagged anew since and the next scan writes the plain form; without the cache it is kept.
TEST(ScanExtended, TheCleanUpDeletesOwnExtendedPlaylistsByTheCache) {
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "cache lost" : "cache kept");
        TempDir dir;
        makeLibrary(dir);
        ASSERT_EQ(scan(dir), 0) << dir.read("err");
        ASSERT_TRUE(fs::exists(dir.file("music/Album/PlayList.m3u")));
        MakeTaggedWav(dir.file("music/Album/01 Intro.wav"), 3, "Nina Simone", "Sinnerman");
        if (lost) fs::remove_all(dir.file("cache"));
        // Another folder is scanned now: the album's entry is an old one no side holds.
        fs::create_directories(dir.file("other/New"));
        MakeTaggedWav(dir.file("other/New/a.wav"), 1, "", "");
        ASSERT_EQ(scan(dir, "", "other"), 0) << dir.read("err");
        EXPECT_TRUE(fs::exists(dir.file("other/New/PlayList.m3u")));
        EXPECT_EQ(fs::exists(dir.file("music/Album/PlayList.m3u")), lost);
    }
}
