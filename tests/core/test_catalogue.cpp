#include "TempDir.h"
#include "catalogue/Catalogue.h"
#include "settings/Appearance.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

using namespace quavette;
using quavette::testing::TempDir;

namespace {

struct Shown {
    std::string folder, title;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown(const Catalogue& c, Side side) {
    std::vector<Shown> out;
    for (const Entry& e : c.entries(side)) out.push_back({e.folder, e.title});
    return out;
}

Catalogue loadFrom(const TempDir& dir, const std::string& ini) {
    dir.write("set.ini", ini);
    TIniFile file(dir.file("set.ini"));
    Catalogue c;
    c.load(file);
    return c;
}

}  // namespace

TEST(CatalogueLoad, ReadsEachSideWithTitlesByPosition) {
    TempDir dir;
    Catalogue c = loadFrom(dir,
                           "[list2]\r\nl0=/a/\r\nl1=/b/\r\n[edit1]\r\nl1=First\r\nl2=Second\r\n"
                           "[list3]\r\nl0=/r/\r\n[edit2]\r\nl1=Right one\r\n"
                           "[Common]\r\nl0=/s/\r\n[CommonTitles]\r\nl1=s\r\n");
    EXPECT_EQ(shown(c, Side::Left), (std::vector<Shown>{{"/a/", "First"}, {"/b/", "Second"}}));
    EXPECT_EQ(shown(c, Side::Right), (std::vector<Shown>{{"/r/", "Right one"}}));
    EXPECT_EQ(shown(c, Side::Scanned), (std::vector<Shown>{{"/s/", "s"}}));
    for (Side side : kAllSides)
        for (const Entry& e : c.entries(side)) EXPECT_FALSE(e.ticked);
}

// Without titles: the same folders of each side in the same order, every title empty.
TEST(CatalogueLoad, FoldersAloneAreTheSameFoldersWithoutTitles) {
    TempDir dir;
    dir.write("set.ini", "[list2]\r\nl0=/a/\r\nl1=/b/\r\n[edit1]\r\nl1=First\r\n"
                         "[list3]\r\nl0=/r/\r\n[Common]\r\nl0=/s/\r\nl1=/t/\r\n[CommonTitles]\r\nl1=s\r\n");
    TIniFile file(dir.file("set.ini"));
    Catalogue c;
    c.loadFolders(file);
    EXPECT_EQ(shown(c, Side::Left), (std::vector<Shown>{{"/a/", ""}, {"/b/", ""}}));
    EXPECT_EQ(shown(c, Side::Right), (std::vector<Shown>{{"/r/", ""}}));
    EXPECT_EQ(shown(c, Side::Scanned), (std::vector<Shown>{{"/s/", ""}, {"/t/", ""}}));
}

TEST(CatalogueLoad, OddFilesLoadAsTheLinesStand) {
    struct Case {
        const char* what;
        const char* ini;
        std::vector<Shown> left;
    };
    const Case cases[] = {
        {"no file", nullptr, {}},
        {"value holding '='", "[list2]\r\nl0=/x=y/\r\n[edit1]\r\nl1=T\r\n", {{"/x=y/", "T"}}},
        {"title missing", "[list2]\r\nl0=/a/\r\nl1=/b/\r\n[edit1]\r\nl1=A\r\n", {{"/a/", "A"}, {"/b/", ""}}},
        {"title without folder", "[list2]\r\nl0=/a/\r\n[edit1]\r\nl1=A\r\nl2=orphan\r\n", {{"/a/", "A"}}},
        {"keys out of order", "[list2]\r\nl1=/second/\r\nl0=/first/\r\n[edit1]\r\nl1=one\r\nl2=two\r\n",
         {{"/second/", "one"}, {"/first/", "two"}}},
        {"quoted and padded title", "[list2]\r\nl0=/a/\r\n[edit1]\r\nl1=  \"Jazz\"  \r\n", {{"/a/", "Jazz"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        Catalogue c;
        if (k.ini) {
            c = loadFrom(dir, k.ini);
        } else {
            TIniFile file(dir.file("set.ini"));
            c.load(file);
        }
        EXPECT_EQ(shown(c, Side::Left), k.left);
        EXPECT_TRUE(c.entries(Side::Right).empty());
    }
}

TEST(CatalogueSave, WritesOnlyTheLeftAndRightFoldersOverTheOldKeys) {
    TempDir dir;
    Catalogue c = loadFrom(dir, "[edit1]\r\nl1=A\r\n[Common]\r\nl0=/s/\r\n[list2]\r\nl0=/old/\r\nl5=/stale/\r\n");
    c.clear(Side::Left);
    c.add(Side::Left, "/a/", "A");
    c.add(Side::Left, "/b/", "B");
    c.add(Side::Left, "/c/", "C");
    c.add(Side::Right, "/r/", "R");
    {
        TIniFile file(dir.file("set.ini"));
        c.saveAtClose(file);
        file.Release();
    }
    EXPECT_EQ(dir.read("set.ini"),
              "[edit1]\r\nl1=A\r\n[Common]\r\nl0=/s/\r\n[list2]\r\nl0=/a/\r\nl5=/stale/\r\nl1=/b/\r\nl2=/c/\r\n"
              "[list3]\r\nl0=/r/\r\n");
}

TEST(CatalogueSave, BytesThatAreNotUtf8SurviveARoundTrip) {
    TempDir dir;
    const std::string folder = "/music/caf\xe9 \xff\xfe/";
    const std::string title = "Caf\xe9";
    Catalogue c = loadFrom(dir, "[list2]\r\nl0=" + folder + "\r\n[edit1]\r\nl1=" + title + "\r\n");
    {
        TIniFile file(dir.file("set.ini"));
        c.saveAtClose(file);
        file.Release();
    }
    Catalogue again = loadFrom(dir, dir.read("set.ini"));
    EXPECT_EQ(shown(again, Side::Left), (std::vector<Shown>{{folder, title}}));
}

// A lone CR ends a line as LF does (files from old Mac editors, or cut by hand): what is read
// never holds a line break, so closing can always write the folders back.
TEST(CatalogueSave, LinesEndedByALoneCrLoadAndSaveAgain) {
    TempDir dir;
    Catalogue c = loadFrom(dir, "[list2]\r\nl0=/a/\rl1=/b/\r\n[edit1]\rl1=A\rl2=B\r");
    EXPECT_EQ(shown(c, Side::Left), (std::vector<Shown>{{"/a/", "A"}, {"/b/", "B"}}));
    TIniFile file(dir.file("set.ini"));
    EXPECT_NO_THROW(c.saveAtClose(file));
    EXPECT_NO_THROW(file.Release());
    EXPECT_EQ(shown(loadFrom(dir, dir.read("set.ini")), Side::Left), shown(c, Side::Left));
}

TEST(CatalogueFolders, FindAndHeldElsewhereIgnoreAsciiCaseOnly) {
    Catalogue c;
    c.add(Side::Left, "/Music/A/", "a");
    c.add(Side::Left, "/music/a/", "dup");
    c.add(Side::Scanned, "/MUSIC/\xc9/", "e");
    EXPECT_EQ(c.findFolder(Side::Left, "/MUSIC/A/"), 0u);
    EXPECT_FALSE(c.findFolder(Side::Left, "/Music/A").has_value());
    EXPECT_TRUE(c.heldElsewhere(Side::Scanned, "/music/A/"));
    EXPECT_FALSE(c.heldElsewhere(Side::Left, "/music/A/"));
    EXPECT_TRUE(c.heldElsewhere(Side::Right, "/music/\xc9/"));
    EXPECT_FALSE(c.heldElsewhere(Side::Right, "/music/\xe9/"));
}

// Hash sets of held folders (the scan's stale playlists, Delete selected's holders) rely on
// equal identities meaning the same folder, and different ones a different folder.
TEST(CatalogueFolders, IdentityIsEqualExactlyForTheSameFolder) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"/Music/A/", "/music/a/", true},
        {"/MUSIC/Z/", "/music/z/", true},
        {"/music/\xc9/", "/music/\xe9/", false},           // Latin-1 letters are not folded
        {"/m\xc3\x89/", "/m\xc3\xa9/", false},            // nor UTF-8 ones
        {"/music/a/", "/music/a", false},                   // the separator counts
        {"/music/[/", "/music/{/", false},                  // neighbours of the letters stay
        {"/music/@/", "/music/`/", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(SameFolder(c.a, c.b), c.same);
        EXPECT_EQ(FolderIdentity(c.a) == FolderIdentity(c.b), c.same);
    }
}

TEST(StoredAppearance, DefaultsAndStoredForms) {
    TempDir dir;
    {
        TIniFile none(dir.file("set.ini"));
        EXPECT_EQ(ReadAppearance(none), Appearance{});
        const Appearance a = ReadAppearance(none);
        EXPECT_EQ(a.captionLeft, "Left side");
        EXPECT_EQ(a.fontLeft, (StoredFont{"MS Sans Serif", 8, 65535, 1}));
        EXPECT_EQ(a.backColor, 0);
    }
    dir.write("set.ini",
              "[Options]\r\nCaptionLeft=\r\nLeftColor=0xFF\r\nRightColor=blue\r\nBackColor=-16777201\r\n"
              "FontHeightRight=14\r\nFontCharsetLeft=204\r\n");
    TIniFile file(dir.file("set.ini"));
    const Appearance a = ReadAppearance(file);
    EXPECT_EQ(a.captionLeft, "");
    EXPECT_EQ(a.leftColor, 255);
    EXPECT_EQ(a.rightColor, 0);
    EXPECT_EQ(a.backColor, -16777201);
    EXPECT_EQ(a.fontRight.sizePt, 14);
    EXPECT_EQ(a.fontLeft.charset, 204);
}

TEST(StoredAppearance, WriteThenReadGivesTheSameLook) {
    TempDir dir;
    Appearance a;
    a.captionLeft = "My music";
    a.fontLeft = {"DejaVu Sans", 14, 255, 204};
    a.backColor = -16777201;
    a.rightColor = 0xC0C0C0;
    {
        TIniFile file(dir.file("set.ini"));
        WriteAppearance(file, a);
        file.Release();
    }
    TIniFile file(dir.file("set.ini"));
    EXPECT_EQ(ReadAppearance(file), a);
    EXPECT_EQ(dir.read("set.ini").rfind("[Options]\r\nCaptionRight=Right side\r\nCaptionLeft=My music\r\n", 0), 0u);
}

// Another program rewrote the file under a running window: the window loads it again, and the
// user's ticks stay on the entries whose side still holds their folder.
TEST(CatalogueReload, TicksStayWhereTheSideStillHoldsTheFolder) {
    TempDir dir;
    dir.write("set.ini", "[list2]\r\nl0=/a/\r\nl1=/b/\r\n[Common]\r\nl0=/s/\r\nl1=/t/\r\nl2=/u/\r\n");
    TIniFile file(dir.file("set.ini"));
    Catalogue c;
    c.load(file);
    c.entries(Side::Left)[1].ticked = true;     // /b/: still on the Left after the change
    c.entries(Side::Scanned)[0].ticked = true;  // /s/: gone from the scanned list
    c.entries(Side::Scanned)[1].ticked = true;  // /t/: moved to the Right side
    c.entries(Side::Scanned)[2].ticked = true;  // /u/: still scanned, spelt in other letters
    dir.write("set.ini", "[list2]\r\nl0=/B/\r\nl1=/new/\r\n[edit1]\r\nl1=Bee\r\n[list3]\r\nl0=/t/\r\n"
                         "[Common]\r\nl0=/U/\r\nl1=/v/\r\n[CommonTitles]\r\nl1=you\r\n");
    TIniFile again(dir.file("set.ini"));
    c.reloadKeepingTicks(again);
    EXPECT_EQ(shown(c, Side::Left), (std::vector<Shown>{{"/B/", "Bee"}, {"/new/", ""}}));
    EXPECT_EQ(shown(c, Side::Right), (std::vector<Shown>{{"/t/", ""}}));
    EXPECT_EQ(shown(c, Side::Scanned), (std::vector<Shown>{{"/U/", "you"}, {"/v/", ""}}));
    auto ticks = [&](Side side) {
        std::vector<bool> out;
        for (const Entry& e : c.entries(side)) out.push_back(e.ticked);
        return out;
    };
    EXPECT_EQ(ticks(Side::Left), (std::vector<bool>{true, false}));
    EXPECT_EQ(ticks(Side::Right), (std::vector<bool>{false}));
    EXPECT_EQ(ticks(Side::Scanned), (std::vector<bool>{true, false}));
}

// What was read is out of date exactly when someone else changed the file since: our own writes
// never make it so, another program's rewrite always does (also within the file system's clock
// tick, and with the same size).
TEST(CatalogueReload, OutdatedOnlyByAnotherProgramsChange) {
    TempDir dir;
    dir.write("set.ini", "[Common]\r\nl0=/s/\r\n");
    LoadedFrom loaded;
    {
        TIniFile file(dir.file("set.ini"));
        EXPECT_TRUE(loaded.Outdated(file));  // nothing read yet
        loaded.Remember(file);
        EXPECT_FALSE(loaded.Outdated(file));
        file.WriteString("Common", "l1", "/t/");
        file.Release();
        EXPECT_FALSE(loaded.Outdated(file));
    }
    EXPECT_FALSE(loaded.Outdated(TIniFile(dir.file("set.ini"))));
    const std::string ours = dir.read("set.ini");
    std::string theirs = ours;
    theirs[theirs.find("/t/") + 1] = 'x';  // same size, same second
    dir.write("set.ini", theirs);
    TIniFile file(dir.file("set.ini"));
    EXPECT_TRUE(loaded.Outdated(file));
    loaded.Remember(file);
    EXPECT_FALSE(loaded.Outdated(file));
    EXPECT_EQ(file.ReadString("Common", "l1", ""), "/x/");
    // Moved away and put back as it was (a failed write's way round, a sync tool's): nothing
    // read from it is out of date.
    std::filesystem::rename(dir.file("set.ini"), dir.file("saved.ini"));
    EXPECT_FALSE(loaded.Outdated(TIniFile(dir.file("set.ini"))));
    std::filesystem::rename(dir.file("saved.ini"), dir.file("set.ini"));
    EXPECT_FALSE(loaded.Outdated(TIniFile(dir.file("set.ini"))));
    // Back with other bytes: out of date.
    std::filesystem::rename(dir.file("set.ini"), dir.file("saved.ini"));
    EXPECT_FALSE(loaded.Outdated(TIniFile(dir.file("set.ini"))));
    dir.write("set.ini", "[Common]\r\nl0=/other/\r\n");
    EXPECT_TRUE(loaded.Outdated(TIniFile(dir.file("set.ini"))));
}
