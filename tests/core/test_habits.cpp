/*
 * Tests the settings helpers against fixed cases. These cover picking a folder window's start
 * folder, reading the music folder from user-dirs text or its file, and saving a window place in
 * the ini file. They also cover the main window's column widths. The folder and user-dir cases are
 * parameterised and named by each case's name field, so a failure names the case.
 */
#include "TempDir.h"
#include "settings/Habits.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <set>

using namespace quavette;
using quavette::testing::TempDir;

namespace {

// Each case gives the three candidates in the order they are tried, plus the set that exist as
// folders; want is the first existing one, or "" when none exists.
struct StartCase {
    const char* name;
    std::string lastChosen, music, home;
    std::set<std::string> folders;  // which of them are folders
    std::string want;
};

class FolderWindowStartTest : public ::testing::TestWithParam<StartCase> {};

}  // namespace

TEST_P(FolderWindowStartTest, TakesTheFirstThatIsAFolder) {
    const StartCase& c = GetParam();
    // The lambda answers the folder question from c.folders, so no disk is touched.
    EXPECT_EQ(FolderWindowStart(c.lastChosen, c.music, c.home, [&](const std::string& f) { return c.folders.contains(f); }),
              c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderWindowStartTest,
    ::testing::Values(StartCase{"LastChosen", "/m/Album", "/h/Music", "/h", {"/m/Album", "/h/Music", "/h"}, "/m/Album"},
                      StartCase{"LastChosenGone", "/m/Album", "/h/Music", "/h", {"/h/Music", "/h"}, "/h/Music"},
                      StartCase{"NoneChosenYet", "", "/h/Music", "/h", {"/h/Music", "/h"}, "/h/Music"},
                      StartCase{"NoMusicFolder", "", "", "/h", {"/h"}, "/h"},
                      StartCase{"MusicFolderNotThere", "", "/h/Music", "/h", {"/h"}, "/h"},
                      StartCase{"NothingThere", "/x", "/y", "/z", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct UserDirCase {
    const char* name;
    std::string text;
    std::string want;
};

class UserDirTest : public ::testing::TestWithParam<UserDirCase> {};

TEST_P(UserDirTest, ReadsTheMusicFolder) {
    EXPECT_EQ(UserDirFrom(GetParam().text, "XDG_MUSIC_DIR", "/home/ann"), GetParam().want);
}

// The cases fix the parse rules: only a quoted value counts, $HOME must be followed by a slash, a
// trailing slash is dropped, a value naming only the home gives "", and the last matching line
// wins even with CR LF endings.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDirTest,
    ::testing::Values(
        UserDirCase{"UnderHome", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
                    "/home/ann/Music"},
        UserDirCase{"Absolute", "XDG_MUSIC_DIR=\"/srv/music/\"\n", "/srv/music"},
        UserDirCase{"HomeItselfMeansNone", "XDG_MUSIC_DIR=\"$HOME/\"\n", ""},
        UserDirCase{"Missing", "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", ""},
        UserDirCase{"OtherKeyWithTheSameStart", "XDG_MUSIC_DIRS=\"$HOME/x\"\n", ""},
        UserDirCase{"Relative", "XDG_MUSIC_DIR=\"Music\"\n", ""},
        UserDirCase{"HomeNotFollowedByASlash", "XDG_MUSIC_DIR=\"$HOMEx/Music\"\n", ""},
        UserDirCase{"Unquoted", "XDG_MUSIC_DIR=$HOME/Music\n", ""},
        UserDirCase{"CommentedOut", "#XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        UserDirCase{"LastLineWinsAndCrLf", "XDG_MUSIC_DIR=\"$HOME/Old\"\r\nXDG_MUSIC_DIR=\"$HOME/Musik\"\r\n", "/home/ann/Musik"},
        UserDirCase{"Utf8Name", "XDG_MUSIC_DIR=\"$HOME/Música\"", "/home/ann/Música"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserMusicFolder, ReadsTheUserDirsFileOfTheConfigFolder) {
    TempDir dir;
    // Before user-dirs.dirs exists the result is empty, and an empty config folder path also gives
    // empty.
    EXPECT_EQ(UserMusicFolder(dir.path().string(), "/home/ann"), "");
    dir.write("user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    EXPECT_EQ(UserMusicFolder(dir.path().string(), "/home/ann"), "/home/ann/Music");
    EXPECT_EQ(UserMusicFolder("", "/home/ann"), "");
}

TEST(WindowPlaceStore, AnOlderFileHasNoneAndAWrittenOneComesBack) {
    TempDir dir;
    dir.write("set.ini", "[Options]\r\nMP3=1\r\n");
    // The file has no Window section yet, so there is no place to read.
    TIniFile ini(dir.file("set.ini"));
    EXPECT_EQ(ReadWindowPlace(ini), std::nullopt);
    const WindowPlace place{-20, 35, 900, 600, true};
    WriteWindowPlace(ini, place);
    ini.Release();
    // Reading through a second TIniFile after Release shows the place comes back from the file,
    // with its negative left and true flag intact.
    TIniFile again(dir.file("set.ini"));
    EXPECT_EQ(ReadWindowPlace(again), place);
    // A size that cannot be a window's counts as none.
    again.WriteInteger("Window", "Width", 0);
    EXPECT_EQ(ReadWindowPlace(again), std::nullopt);
}

// At the designed size the columns are the design's; beyond it, the sides share the room, and
// an open panel's width gives back the width of the two sides it was opened from.
TEST(MainWindowColumns, DesignAndSharedRoom) {
    // At 423 the sides are 201 and the panel is 216, and 423+216=639 maps back to 423. At 723 each
    // side is 351, which is 150 more for 300 more width, so the sides split the extra.
    EXPECT_EQ(SideColumnWidth(423), 201);
    EXPECT_EQ(ScanPanelWidth(423), 216);
    EXPECT_EQ(TwoSidesWidthOf(423 + 216), 423);
    EXPECT_EQ(SideColumnWidth(723), 351);
    EXPECT_EQ(TwoSidesWidthOf(723 + ScanPanelWidth(723)), 723);
    // Every even width from 423 to 1998 must map back through TwoSidesWidthOf, and the streamed w
    // names a failing width.
    for (int w = 423; w < 2000; w += 2) EXPECT_EQ(TwoSidesWidthOf(w + ScanPanelWidth(w)), w) << w;
}
