#include "TempDir.h"
#include "platform/FolderFiles.h"
#include "playlist/Playlist.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sys/stat.h>

using namespace quavette;
using quavette::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Every name in the folder, so a test can see that no temporary file was left behind.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Playlist, OneFullPathPerLineEachEndedByCrLf) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string path = WritePlaylist(folder, {"b.mp3", "a.wav"});
    EXPECT_EQ(path, folder + "/PlayList.m3u");
    EXPECT_EQ(dir.read("PlayList.m3u"), folder + "/b.mp3\r\n" + folder + "/a.wav\r\n");
}

TEST(Playlist, FolderWithOrWithoutSeparatorGivesTheSameFile) {
    TempDir dir;
    WritePlaylist(dir.dir(), {"x.mp3"});
    const std::string withSep = dir.read("PlayList.m3u");
    WritePlaylist(dir.path().string(), {"x.mp3"});
    EXPECT_EQ(dir.read("PlayList.m3u"), withSep);
    EXPECT_EQ(withSep, dir.dir() + "x.mp3\r\n");
    EXPECT_EQ(PlaylistPath("/"), "/PlayList.m3u");
    EXPECT_EQ(PlaylistPath("/m/a/"), "/m/a/PlayList.m3u");
}

TEST(Playlist, FullPathsAreWrittenAsGivenAndBytesUnchanged) {
    TempDir dir;
    // A Latin-1 byte that is not UTF-8, Cyrillic in UTF-8, and a name with blanks and brackets.
    const std::string latin1 = "caf\xE9.mp3";
    const std::string cyrillic = "\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3";
    WritePlaylist(dir.dir(), {latin1, "/elsewhere/" + cyrillic, " [01] Intro .mp3"});
    EXPECT_EQ(dir.read("PlayList.m3u"),
              dir.dir() + latin1 + "\r\n/elsewhere/" + cyrillic + "\r\n" + dir.dir() + " [01] Intro .mp3\r\n");
}

// Play opens the playlist the folder holds: the UTF-8 one where there is one.
TEST(Playlist, HeldPlaylistIsTheUtf8OneWhereTheFolderHoldsIt) {
    struct Case {
        std::vector<std::string> names;
        const char* held;
    };
    const Case cases[] = {
        {{}, "PlayList.m3u"},
        {{"PlayList.m3u"}, "PlayList.m3u"},
        {{"PlayList.m3u8"}, "PlayList.m3u8"},
        {{"PlayList.m3u", "PlayList.m3u8"}, "PlayList.m3u8"},
        {{"playlist.m3u8"}, "PlayList.m3u"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const std::string& name : c.names) dir.write(name, "x");
        EXPECT_EQ(HeldPlaylistPath(dir.dir()), dir.dir() + c.held) << c.held;
        EXPECT_EQ(HeldPlaylistPath(dir.path().string()), dir.dir() + c.held) << c.held;
    }
}

TEST(Playlist, DeleteRemovesEitherNameAndNothingElse) {
    TempDir dir;
    for (const char* name : {"PlayList.m3u", "PlayList.m3u8", "a.m3u", "PlayList.m3u.bak"}) dir.write(name, "x.mp3\r\n");
    EXPECT_TRUE(DeletePlaylist(dir.dir()));
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"PlayList.m3u.bak", "a.m3u"}));
    EXPECT_FALSE(DeletePlaylist(dir.dir()));
}

// Flushed to the disk or left to the write-back, the file that results is the same.
TEST(Playlist, ReplacesAnEarlierPlaylistWhole) {
    for (const platform::Durability durability : {platform::Durability::Synced, platform::Durability::Cached}) {
        SCOPED_TRACE(static_cast<int>(durability));
        TempDir dir;
        std::string longer;
        for (int i = 0; i < 200; ++i) longer += dir.dir() + "track " + std::to_string(i) + ".mp3\r\n";
        dir.write("PlayList.m3u", longer);
        WritePlaylist(dir.dir(), {"only.mp3"}, durability);
        EXPECT_EQ(dir.read("PlayList.m3u"), dir.dir() + "only.mp3\r\n");
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PlayList.m3u"});
    }
}

TEST(Playlist, KeepsThePermissionsOfTheFileItReplaces) {
    TempDir dir;
    dir.write("PlayList.m3u", "old.mp3\r\n");
    fs::permissions(dir.file("PlayList.m3u"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WritePlaylist(dir.dir(), {"a.mp3"}, platform::Durability::Cached);
    EXPECT_EQ(fs::status(dir.file("PlayList.m3u")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

class PlaylistLink : public ::testing::TestWithParam<bool> {};

TEST_P(PlaylistLink, ALinkNamedPlayListIsReplacedNotWrittenThrough) {
    const bool dangling = GetParam();
    TempDir dir;
    dir.write("music/a.mp3", "");
    dir.write("precious.txt", "keep me");
    fs::create_symlink(dangling ? dir.file("nowhere.txt") : dir.file("precious.txt"), dir.file("music/PlayList.m3u"));
    WritePlaylist(dir.file("music"), {"a.mp3"});
    EXPECT_FALSE(fs::is_symlink(dir.file("music/PlayList.m3u")));
    EXPECT_EQ(dir.read("music/PlayList.m3u"), dir.file("music") + "/a.mp3\r\n");
    EXPECT_EQ(dir.read("precious.txt"), "keep me");
    EXPECT_FALSE(fs::exists(dir.file("nowhere.txt")));
}

INSTANTIATE_TEST_SUITE_P(Targets, PlaylistLink, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dangling" : "ToAFile"; });

struct RefusedList {
    const char* name;
    std::vector<std::string> entries;
    const char* messagePart;
};

class PlaylistRefused : public ::testing::TestWithParam<RefusedList> {};

TEST_P(PlaylistRefused, NothingIsWrittenAndTheOldPlaylistStays) {
    TempDir dir;
    dir.write("PlayList.m3u", "old.mp3\r\n");
    try {
        WritePlaylist(dir.dir(), GetParam().entries);
        FAIL() << "no error";
    } catch (const EPlaylistError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
        EXPECT_EQ(e.SystemError(), 0);
    }
    EXPECT_EQ(dir.read("PlayList.m3u"), "old.mp3\r\n");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PlayList.m3u"});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PlaylistRefused,
    ::testing::Values(RefusedList{"LineFeed", {"a.mp3", "b\n.mp3"}, "b\\n.mp3\" in a playlist: the path holds a line break"},
                      RefusedList{"CarriageReturn", {"c\r.mp3", "a.mp3"}, "line break"},
                      RefusedList{"InAFullPath", {"/x\ny/a.mp3"}, "/x\\ny/a.mp3"},
                      RefusedList{"EmptyName", {"a.mp3", ""}, "a file name is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Playlist, AFolderHoldingALineBreakIsRefused) {
    TempDir dir;
    fs::create_directory(dir.file("odd\nname"));
    EXPECT_THROW(WritePlaylist(dir.file("odd\nname"), {"a.mp3"}), EPlaylistError);
    EXPECT_TRUE(fs::is_empty(dir.file("odd\nname")));
}

TEST(Playlist, ARelativeFolderIsRefused) {
    EXPECT_THROW(WritePlaylist("music/album", {"a.mp3"}), EPlaylistError);
}

TEST(Playlist, AMissingFolderFailsWithTheSystemsText) {
    TempDir dir;
    try {
        WritePlaylist(dir.file("gone"), {"a.mp3"});
        FAIL() << "no error";
    } catch (const EPlaylistError& e) {
        EXPECT_EQ(e.SystemError(), ENOENT);
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write \"" + dir.file("gone") + "/PlayList.m3u\": " + platform::ErrorText(ENOENT));
    }
}

TEST(Playlist, AFolderNamedPlayListIsNotReplaced) {
    TempDir dir;
    dir.write("PlayList.m3u/inside.txt", "data");
    try {
        WritePlaylist(dir.dir(), {"a.mp3"});
        FAIL() << "no error";
    } catch (const EPlaylistError& e) {
        EXPECT_EQ(e.SystemError(), EISDIR);
        EXPECT_NE(std::string(e.what()).find(platform::ErrorText(EISDIR)), std::string::npos);
    }
    EXPECT_EQ(dir.read("PlayList.m3u/inside.txt"), "data");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PlayList.m3u"});
}

TEST(Playlist, ErrorTextIsTheSystemsDescription) {
    EXPECT_EQ(platform::ErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(platform::ErrorText(ENOSPC), "No space left on device");
}

TEST(Playlist, AtTheRootFolderLinesHoldOneSeparator) {
    EXPECT_EQ(PlaylistText("/", {"a.mp3", "b c.wav"}), "/a.mp3\r\n/b c.wav\r\n");
    EXPECT_EQ(PlaylistText("/media/usb/", {"a.mp3"}), "/media/usb/a.mp3\r\n");
    EXPECT_EQ(PlaylistText("/m", {}), "");
}

namespace {

// What tells a file left alone from one written again: the same file (inode) with the same
// modification time. The time is set an hour back first, so a rewrite within the same clock
// tick cannot pass for no write.
struct FileState {
    ino_t inode = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileState Aged(const std::string& path) {
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    return StateOf(path);
}

}  // namespace

// The same list again leaves the playlist alone, whether it is written synced or cached.
TEST(PlaylistRewrite, TheSameBytesLeaveTheFileAsItWas) {
    for (const platform::Durability durability : {platform::Durability::Synced, platform::Durability::Cached}) {
        SCOPED_TRACE(static_cast<int>(durability));
        TempDir dir;
        WritePlaylist(dir.dir(), {"a.mp3", "b.mp3"}, durability);
        const FileState before = Aged(dir.file("PlayList.m3u"));
        WritePlaylist(dir.dir(), {"a.mp3", "b.mp3"}, durability);
        EXPECT_EQ(StateOf(dir.file("PlayList.m3u")), before);
        EXPECT_EQ(dir.read("PlayList.m3u"), dir.dir() + "a.mp3\r\n" + dir.dir() + "b.mp3\r\n");
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PlayList.m3u"});
    }
}

// Anything but the very bytes is replaced: the same size with other bytes, a line more or
// less, a prefix, the same lines in another order.
struct ChangedList {
    const char* name;
    std::vector<std::string> before, after;
};

class PlaylistChanged : public ::testing::TestWithParam<ChangedList> {};

TEST_P(PlaylistChanged, IsReplaced) {
    TempDir dir;
    WritePlaylist(dir.dir(), GetParam().before);
    const FileState before = Aged(dir.file("PlayList.m3u"));
    WritePlaylist(dir.dir(), GetParam().after);
    EXPECT_EQ(dir.read("PlayList.m3u"), PlaylistText(dir.dir(), GetParam().after));
    const FileState after = StateOf(dir.file("PlayList.m3u"));
    EXPECT_NE(after.inode, before.inode);
    EXPECT_NE(after.mtimeNs, before.mtimeNs);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PlayList.m3u"});
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PlaylistChanged,
    ::testing::Values(ChangedList{"SameSizeOtherBytes", {"a.mp3"}, {"b.mp3"}},
                      ChangedList{"LastByteDiffers", {"x1.mp3", "x2.mp3"}, {"x1.mp3", "x3.mp3"}},
                      ChangedList{"OneLineMore", {"a.mp3"}, {"a.mp3", "b.mp3"}},
                      ChangedList{"OneLineLess", {"a.mp3", "b.mp3"}, {"a.mp3"}},
                      ChangedList{"OtherOrder", {"a.mp3", "b.mp3"}, {"b.mp3", "a.mp3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file there that was not written by the program but holds the same bytes is left too; one
// that holds them and more (a player appended a song) is not. (One with a comment added is
// hand-made: see PlaylistOwner.)
TEST(PlaylistRewrite, AFileWithTheBytesAndMoreIsReplaced) {
    TempDir dir;
    const std::string bytes = PlaylistText(dir.dir(), {"a.mp3"});
    dir.write("PlayList.m3u", bytes);
    FileState before = Aged(dir.file("PlayList.m3u"));
    WritePlaylist(dir.dir(), {"a.mp3"});
    EXPECT_EQ(StateOf(dir.file("PlayList.m3u")), before);

    dir.write("PlayList.m3u", bytes + dir.dir() + "extra.mp3\r\n");
    before = Aged(dir.file("PlayList.m3u"));
    WritePlaylist(dir.dir(), {"a.mp3"});
    EXPECT_EQ(dir.read("PlayList.m3u"), bytes);
    EXPECT_NE(StateOf(dir.file("PlayList.m3u")), before);
}

// A link named PlayList.m3u is replaced even when what it points to holds the very bytes: the
// playlist is never read or written through a link.
TEST(PlaylistRewrite, ALinkToTheSameBytesIsStillReplaced) {
    TempDir dir;
    fs::create_directory(dir.file("music"));
    const std::string bytes = PlaylistText(dir.file("music"), {"a.mp3"});
    dir.write("elsewhere.m3u", bytes);
    const FileState target = Aged(dir.file("elsewhere.m3u"));
    fs::create_symlink(dir.file("elsewhere.m3u"), dir.file("music/PlayList.m3u"));
    WritePlaylist(dir.file("music"), {"a.mp3"});
    EXPECT_FALSE(fs::is_symlink(dir.file("music/PlayList.m3u")));
    EXPECT_EQ(dir.read("music/PlayList.m3u"), bytes);
    EXPECT_EQ(StateOf(dir.file("elsewhere.m3u")), target);
}

// A read-only playlist is never written: one that holds the bytes already is left as any other
// (nothing of it would change, so the folder counts as done), one that differs is refused with
// the reason, and stays as it was.
TEST(PlaylistRewrite, AReadOnlyPlaylistIsKeptWhenTheSameAndRefusedOtherwise) {
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "same bytes" : "other bytes");
        TempDir dir;
        WritePlaylist(dir.dir(), {"a.mp3"});
        fs::permissions(dir.file("PlayList.m3u"), fs::perms::owner_read | fs::perms::group_read);
        const FileState before = Aged(dir.file("PlayList.m3u"));
        try {
            WritePlaylist(dir.dir(), {same ? "a.mp3" : "b.mp3"});
            EXPECT_TRUE(same) << "no error for other bytes";
        } catch (const EPlaylistError& e) {
            EXPECT_FALSE(same) << e.what();
            EXPECT_EQ(e.SystemError(), EACCES);
            EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
        }
        EXPECT_EQ(StateOf(dir.file("PlayList.m3u")), before);
    }
}

// What cannot be compared is replaced: a playlist its owner may write but not read (so the
// bytes cannot be read back, unless we are root), and a pipe in its place, which must not
// make the write wait for a writer of the pipe.
TEST(PlaylistRewrite, WhatCannotBeReadBackIsReplaced) {
    TempDir dir;
    WritePlaylist(dir.dir(), {"a.mp3"});
    fs::permissions(dir.file("PlayList.m3u"), fs::perms::owner_write);
    WritePlaylist(dir.dir(), {"a.mp3"});
    fs::permissions(dir.file("PlayList.m3u"), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(dir.read("PlayList.m3u"), dir.dir() + "a.mp3\r\n");

    fs::remove(dir.file("PlayList.m3u"));
    ASSERT_EQ(::mkfifo(dir.file("PlayList.m3u").c_str(), 0644), 0);
    WritePlaylist(dir.dir(), {"a.mp3"});
    EXPECT_TRUE(fs::is_regular_file(dir.file("PlayList.m3u")));
    EXPECT_EQ(dir.read("PlayList.m3u"), dir.dir() + "a.mp3\r\n");
}

// The replacement is made with the old file's bits; those the umask would take away are given
// back, and a narrower file stays narrow.
TEST(PlaylistRewrite, ModesBeyondTheUmaskAreKept) {
    const mode_t saved = ::umask(022);
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::group_write | fs::perms::others_read | fs::perms::others_write,
                                 fs::perms::owner_read | fs::perms::owner_write}) {
        SCOPED_TRACE(static_cast<int>(mode));
        TempDir dir;
        dir.write("PlayList.m3u", "old.mp3\r\n");
        fs::permissions(dir.file("PlayList.m3u"), mode);
        WritePlaylist(dir.dir(), {"a.mp3"}, platform::Durability::Cached);
        EXPECT_EQ(fs::status(dir.file("PlayList.m3u")).permissions(), mode);
    }
    ::umask(saved);
}
