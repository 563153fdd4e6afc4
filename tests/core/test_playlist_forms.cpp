// The playlist forms (paths, text, extended lines) and the rule that keeps hand-made playlists.
#include "PlaylistFakes.h"
#include "TempDir.h"
#include "playlist/Playlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

using namespace quavette;
using quavette::testing::FakeMemory;
using quavette::testing::FakeTags;
using quavette::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Equal stamps mean the file kept its inode and its modification time, so it was neither replaced
// nor written in place.
struct Stamp {
    ino_t inode = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

// The file's identity and time, after setting its time an hour back (so a rewrite shows).
Stamp Aged(const std::string& path) {
    // Moves the time an hour back first, so a rewrite within the same clock tick still shows as a
    // new time.
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
// Reads the stamp without touching the time, for the comparison after a write.
Stamp StampOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

TEST(PlaylistForms, TextOfEachForm) {
    FakeTags tags;
    // Traced from the expected text: length in seconds, then artist and title. A missing artist
    // leaves the title alone, a CR and an LF each become a blank, an empty title becomes the file
    // name without its kind, and a file without tags gets -1.
    tags.byName["a.mp3"] = {215, "Nina Simone", "Feeling Good"};
    tags.byName["b.flac"] = {61, "", "Only a Title"};
    tags.byName["c\xC3\xA9.ogg"] = {-1, "Line\r\nBreak", ""};
    struct Case {
        const char* what;
        PlaylistForm form;
        std::string text;  // with F for the folder
    };
    // A name holding "#", "%" or "?" keeps its full path in every form (see AppendPathLine).
    const std::vector<std::string> names = {"a.mp3", "b.flac", "c\xC3\xA9.ogg", "#1 hit.mp3"};
    // Relative drops the folder from each line except the name with '#'; UTF-8 and extended both
    // open with #EXTM3U, and only extended adds an #EXTINF line before each path.
    const Case cases[] = {
        {"plain", {}, "F/a.mp3\r\nF/b.flac\r\nF/c\xC3\xA9.ogg\r\nF/#1 hit.mp3\r\n"},
        {"relative", {true, false, false}, "a.mp3\r\nb.flac\r\nc\xC3\xA9.ogg\r\nF/#1 hit.mp3\r\n"},
        {"UTF-8", {false, true, false}, "#EXTM3U\r\nF/a.mp3\r\nF/b.flac\r\nF/c\xC3\xA9.ogg\r\nF/#1 hit.mp3\r\n"},
        {"UTF-8, relative", {true, true, false}, "#EXTM3U\r\na.mp3\r\nb.flac\r\nc\xC3\xA9.ogg\r\nF/#1 hit.mp3\r\n"},
        {"extended",
         {false, false, true},
         "#EXTM3U\r\n#EXTINF:215,Nina Simone - Feeling Good\r\nF/a.mp3\r\n#EXTINF:61,Only a Title\r\nF/b.flac\r\n"
         "#EXTINF:-1,Line  Break - c\xC3\xA9\r\nF/c\xC3\xA9.ogg\r\n#EXTINF:-1,#1 hit\r\nF/#1 hit.mp3\r\n"},
        {"extended, relative, UTF-8",
         {true, true, true},
         "#EXTM3U\r\n#EXTINF:215,Nina Simone - Feeling Good\r\na.mp3\r\n#EXTINF:61,Only a Title\r\nb.flac\r\n"
         "#EXTINF:-1,Line  Break - c\xC3\xA9\r\nc\xC3\xA9.ogg\r\n#EXTINF:-1,#1 hit\r\nF/#1 hit.mp3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string want = c.text;
        // Each F/ becomes the folder with its separator, while PlaylistText gets the folder
        // without one, so the code under test adds it.
        for (std::size_t at; (at = want.find("F/")) != std::string::npos;) want.replace(at, 2, "/m/Album/");
        EXPECT_EQ(PlaylistText("/m/Album", names, c.form, &tags), want);
        // The file name depends on the UTF-8 flag alone.
        EXPECT_EQ(PlaylistFileName(c.form), c.form.utf8 ? "PlayList.m3u8" : "PlayList.m3u");
    }
    // Without a tag source: every length unknown, the file name as the title.
    EXPECT_EQ(PlaylistText("/m/", {"x.y.mp3"}, {false, false, true}), "#EXTM3U\r\n#EXTINF:-1,x.y\r\n/m/x.y.mp3\r\n");
}

// Every form, written twice over the same files: the second write leaves the file as it was.
TEST(PlaylistForms, RewritingTheSameFilesWritesNothingInEveryForm) {
    FakeTags tags;
    tags.byName["a.mp3"] = {3, "A", "T"};
    for (int bits = 0; bits < 8; ++bits) {
        // Bit 0 is relative, bit 1 UTF-8, bit 2 extended, so the eight values cover every form; 5,
        // for one, is relative and extended.
        const PlaylistForm form{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        SCOPED_TRACE(bits);
        TempDir dir;
        FakeMemory memory;
        // The first write creates the playlist and returns its path, named by the form.
        const std::string path = WritePlaylist(dir.dir(), {"a.mp3", "b.opus"}, platform::Durability::Cached, form,
                                               {&tags, &memory});
        EXPECT_EQ(path, dir.dir() + std::string(PlaylistFileName(form)));
        EXPECT_EQ(dir.read(std::string(PlaylistFileName(form))), PlaylistText(dir.dir(), {"a.mp3", "b.opus"}, form, &tags));
        const Stamp before = Aged(path);
        WritePlaylist(dir.dir(), {"a.mp3", "b.opus"}, platform::Durability::Cached, form, {&tags, &memory});
        // Same list, tags and form: the stamp is unchanged, so nothing was written.
        EXPECT_EQ(StampOf(path), before);
        // The memory was not needed: a lost one keeps the file as it is too.
        FakeMemory lost;
        // A fresh FakeMemory knows no earlier write, yet the file is still kept: matching bytes
        // are enough.
        WritePlaylist(dir.dir(), {"a.mp3", "b.opus"}, platform::Durability::Cached, form, {&tags, &lost});
        EXPECT_EQ(StampOf(path), before);
    }
}

// A folder holds one of the two files: switching the text form replaces the program's own
// other file; a hand-made other one keeps the folder as it is.
TEST(PlaylistForms, SwitchingTheTextFormReplacesTheOwnOtherFileOnly) {
    for (const bool toUtf8 : {true, false}) {
        SCOPED_TRACE(toUtf8);
        // from and to differ only in the UTF-8 flag, so they name the folder's two files.
        const PlaylistForm from{false, !toUtf8, false}, to{false, toUtf8, false};
        TempDir dir;
        WritePlaylist(dir.dir(), {"a.mp3"}, platform::Durability::Synced, from);
        WritePlaylist(dir.dir(), {"a.mp3"}, platform::Durability::Synced, to);
        EXPECT_TRUE(fs::exists(dir.file(std::string(PlaylistFileName(to)))));
        // The program's own file under the other name is gone once the new one is written.
        EXPECT_FALSE(fs::exists(dir.file(std::string(PlaylistFileName(from)))));

        TempDir mine;
        // An #EXTINF title that no tag source confirms makes this other file hand-made.
        mine.write(std::string(PlaylistFileName(from)), "#EXTM3U\r\n#EXTINF:1,My order\r\n" + mine.dir() + "a.mp3\r\n");
        try {
            WritePlaylist(mine.dir(), {"a.mp3"}, platform::Durability::Synced, to);
            FAIL() << "a hand-made playlist was not noticed";
        } catch (const EPlaylistError& e) {
            // HandMade tells this refusal from other playlist errors.
            EXPECT_TRUE(e.HandMade());
            EXPECT_NE(std::string(e.what()).find("hand-made"), std::string::npos) << e.what();
        }
        // Neither file changes: the new one is not created and the hand-made one keeps its bytes.
        EXPECT_FALSE(fs::exists(mine.file(std::string(PlaylistFileName(to)))));
        EXPECT_EQ(mine.read(std::string(PlaylistFileName(from))), "#EXTM3U\r\n#EXTINF:1,My order\r\n" + mine.dir() + "a.mp3\r\n");
    }
}

// The rule, edge by edge. F stands for the folder (with its separator).
TEST(PlaylistOwner, WhatCountsAsTheProgramsOwn) {
    FakeTags tags;
    tags.byName["a.mp3"] = {215, "Nina Simone", "Feeling Good"};
    struct Case {
        const char* what;
        std::string bytes;
        bool own;
        bool withTags = false;
    };
    // Traced, only lines naming music files directly in the folder, full, bare or with ./, count
    // as own, in any order and with any line ends, after an optional leading #EXTM3U. Comments,
    // blank lines, a CR inside a line or another folder make it hand-made; an #EXTINF line is own
    // only when the tags give its text and a path follows.
    const Case cases[] = {
        {"empty file", "", true},
        {"CR LF lines", "F/a.mp3\r\nF/b.wav\r\n", true},
        {"LF lines", "F/a.mp3\nF/b.wav\n", true},
        {"mixed line ends", "F/a.mp3\nF/b.wav\r\n", true},
        {"trailing line without end", "F/a.mp3\r\nF/b.wav", true},
        {"trailing CR without LF (a write cut short)", "F/a.mp3\r\nF/b.wav\r", true},
        {"a CR inside a line", "F/a.mp3\rF/b.wav\r\n", false},
        {"another order (an older copy)", "F/b.wav\r\nF/a.mp3\r\n", true},
        {"names alone", "a.mp3\r\n./b.wav\r\n", true},
        {"a kind in capitals", "F/A.MP3\r\n", true},
        {"a kind the user has not ticked", "F/x.kar\r\n", true},
        {"#EXTM3U first", "#EXTM3U\r\nF/a.mp3\r\n", true},
        {"#EXTM3U not first", "F/a.mp3\r\n#EXTM3U\r\n", false},
        {"a comment", "# my favourites\r\nF/a.mp3\r\n", false},
        {"a blank line", "F/a.mp3\r\n\r\nF/b.wav\r\n", false},
        {"only a line end", "\r\n", false},
        {"a file of a subfolder", "F/sub/a.mp3\r\n", false},
        {"a file elsewhere", "/elsewhere/a.mp3\r\n", false},
        {"not a music file", "F/cover.jpg\r\n", false},
        {"a web address", "http://radio.example/stream.mp3\r\n", false},
        {"the program's extended line, no tags to check it", "#EXTM3U\r\n#EXTINF:215,Nina Simone - Feeling Good\r\nF/a.mp3\r\n",
         false},
        {"the program's extended line, checked with the tags",
         "#EXTM3U\r\n#EXTINF:215,Nina Simone - Feeling Good\r\nF/a.mp3\r\n", true, true},
        {"a hand-made one that resembles it", "#EXTM3U\r\n#EXTINF:215,Feeling Good (live)\r\nF/a.mp3\r\n", false, true},
        {"an extended line without a path after it", "#EXTM3U\r\nF/a.mp3\r\n#EXTINF:215,Nina Simone - Feeling Good\r\n",
         false, true},
    };
    const std::string folder = "/m/Album/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.bytes;
        // Replaces every F/ with the folder, its separator included.
        for (std::size_t at; (at = bytes.find("F/")) != std::string::npos;) bytes.replace(at, 2, folder);
        // Only the tag source varies; with no memory given, the rule alone decides.
        EXPECT_EQ(IsOwnPlaylist(bytes, folder, {c.withTags ? &tags : nullptr, nullptr}), c.own);
        // The folder without its separator must be judged the same.
        EXPECT_EQ(IsOwnPlaylist(bytes, "/m/Album", {c.withTags ? &tags : nullptr, nullptr}), c.own);
    }
}

// What the program wrote last is its own by the memory, whatever it resembles; a lost memory
// leaves only the rule above.
TEST(PlaylistOwner, TheMemoryKnowsWhatTheProgramWrote) {
    const std::string folder = "/m/Album/";
    // With no tag source this #EXTINF line cannot be confirmed, so only the memory can make the
    // bytes own.
    const std::string bytes = "#EXTM3U\r\n#EXTINF:215,Old Tags - Feeling Good\r\n/m/Album/a.mp3\r\n";
    FakeMemory memory;
    EXPECT_FALSE(IsOwnPlaylist(bytes, folder, {nullptr, &memory}));
    // The memory holds the hash of the written bytes for the folder.
    memory.RememberWritten(folder, PlaylistHash(bytes));
    EXPECT_TRUE(IsOwnPlaylist(bytes, folder, {nullptr, &memory}));
    // The folder without its separator is the same folder to the memory.
    EXPECT_TRUE(IsOwnPlaylist(bytes, "/m/Album", {nullptr, &memory}));
    // Edited by hand since: no longer what was written.
    EXPECT_FALSE(IsOwnPlaylist(bytes + "#EXTINF:1,Mine\r\n/m/Album/b.mp3\r\n", folder, {nullptr, &memory}));
    // The memory is per folder: the same bytes under another folder are not own.
    EXPECT_FALSE(IsOwnPlaylist(bytes, "/m/Other/", {nullptr, &memory}));
}

// A hand-made playlist is neither replaced nor deleted, under either name; the program's own
// extended playlist is replaced and deleted while the memory holds it.
TEST(PlaylistOwner, HandMadeIsKeptByWriteAndDelete) {
    // Under either name a hand-made list, ending without a line end, must stop both write and
    // delete and keep its bytes and stamp.
    for (const char* name : {"PlayList.m3u", "PlayList.m3u8"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string mine = "#EXTM3U\r\n#EXTINF:1,Intro\r\n" + dir.dir() + "b.mp3\r\n" + dir.dir() + "a.mp3";
        dir.write(name, mine);
        const Stamp before = Aged(dir.file(name));
        // The form names the same file as the hand-made one, so the write meets it directly.
        const PlaylistForm form{false, std::string(name) == "PlayList.m3u8", false};
        EXPECT_THROW(WritePlaylist(dir.dir(), {"a.mp3", "b.mp3"}, platform::Durability::Synced, form), EPlaylistError);
        EXPECT_FALSE(DeletePlaylist(dir.dir()));
        EXPECT_EQ(dir.read(name), mine);
        EXPECT_EQ(StampOf(dir.file(name)), before);
    }
    TempDir dir;
    FakeMemory memory;
    const PlaylistForm extended{false, false, true};
    // The memory records this extended write, whose #EXTINF lines have no tag source to confirm
    // them.
    WritePlaylist(dir.dir(), {"a.mp3"}, platform::Durability::Synced, extended, {nullptr, &memory});
    // Replaced because the memory holds the first write.
    WritePlaylist(dir.dir(), {"a.mp3", "b.mp3"}, platform::Durability::Synced, extended, {nullptr, &memory});
    EXPECT_EQ(dir.read("PlayList.m3u"), PlaylistText(dir.dir(), {"a.mp3", "b.mp3"}, extended));
    FakeMemory lost;
    // A lost memory leaves only the rule, under which the unconfirmed extended lines are not own,
    // so the delete refuses.
    EXPECT_FALSE(DeletePlaylist(dir.dir(), {nullptr, &lost}));
    EXPECT_TRUE(DeletePlaylist(dir.dir(), {nullptr, &memory}));
    EXPECT_FALSE(fs::exists(dir.file("PlayList.m3u")));
}

// Too large to be judged: kept as hand-made.
TEST(PlaylistOwner, APlaylistTooLargeToJudgeIsKept) {
    TempDir dir;
    {
        std::ofstream out(dir.file("PlayList.m3u"), std::ios::binary);
        const std::string line = dir.dir() + "a.mp3\r\n";
        // Writes while the count before each line is at most 64 << 20 = 67108864 bytes, so the
        // file ends larger than that.
        for (std::size_t written = 0; written <= (64u << 20); written += line.size()) out << line;
    }
    const auto size = fs::file_size(dir.file("PlayList.m3u"));
    // The write refuses the file, and it keeps its size.
    EXPECT_THROW(WritePlaylist(dir.dir(), {"a.mp3"}), EPlaylistError);
    EXPECT_EQ(fs::file_size(dir.file("PlayList.m3u")), size);
}
