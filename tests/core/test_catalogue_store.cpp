#include "TempDir.h"
#include "catalogue/CatalogueStore.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

using namespace quavette;
using quavette::testing::TempDir;

// The layout of a side in set.ini, for each side: the sections, the keys of a position, and the
// bytes two entries leave in a file that held nothing.
TEST(CatalogueStore, EachSideHasItsTwoSectionsAndKeysByPosition) {
    struct Case {
        Side side;
        const char* bytes;
    };
    const Case cases[] = {
        {Side::Left, "[list2]\r\nl0=/a/\r\nl1=/b/\r\n[edit1]\r\nl1=A\r\nl2=B\r\n"},
        {Side::Right, "[list3]\r\nl0=/a/\r\nl1=/b/\r\n[edit2]\r\nl1=A\r\nl2=B\r\n"},
        {Side::Scanned, "[Common]\r\nl0=/a/\r\nl1=/b/\r\n[CommonTitles]\r\nl1=A\r\nl2=B\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.side));
        TempDir dir;
        {
            TIniFile ini(dir.file("set.ini"));
            WriteSideEntry(ini, c.side, 0, "/a/", "A");
            WriteSideFolder(ini, c.side, 1, "/b/");
            WriteSideTitle(ini, c.side, 1, "B");
            ini.Release();
        }
        EXPECT_EQ(dir.read("set.ini"), c.bytes);
        TIniFile ini(dir.file("set.ini"));
        EXPECT_EQ(ReadSideFolders(ini, c.side), (std::vector<std::string>{"/a/", "/b/"}));
        EXPECT_EQ(ReadSideTitle(ini, c.side, 0), "A");
        EXPECT_EQ(ReadSideTitle(ini, c.side, 1), "B");
        EXPECT_EQ(ReadSideTitle(ini, c.side, 2), "");
    }
}

// Folders are read in the order of their lines, whatever their keys say; a title by its key.
TEST(CatalogueStore, FoldersInLineOrderTitlesByKey) {
    TempDir dir;
    dir.write("set.ini", "[list3]\r\nl1=/second/\r\nl0=/first/\r\n[edit2]\r\nl2=two\r\nl1=one\r\n");
    TIniFile ini(dir.file("set.ini"));
    EXPECT_EQ(ReadSideFolders(ini, Side::Right), (std::vector<std::string>{"/second/", "/first/"}));
    EXPECT_EQ(ReadSideTitle(ini, Side::Right, 0), "one");
    EXPECT_EQ(ReadSideFolders(ini, Side::Left), std::vector<std::string>{});
}

// Folders written over the old keys leave the keys beyond them and the titles as they were;
// erasing a side takes its two sections and nothing else.
TEST(CatalogueStore, WritingFoldersAndErasingTouchOnlyTheirSections) {
    TempDir dir;
    const std::string before = "; kept\r\n[list2]\r\nl0=/old/\r\nl1=/old2/\r\nl2=/old3/\r\n[edit1]\r\nl1=T\r\n"
                               "[Common]\r\nl0=/s/\r\n[CommonTitles]\r\nl1=S\r\n[Other]\r\nk=v\r\n";
    dir.write("set.ini", before);
    {
        TIniFile ini(dir.file("set.ini"));
        WriteSideFolders(ini, Side::Left, {Entry{"/new/", "ignored", false}, Entry{"/new2/", "", true}});
        EraseSide(ini, Side::Scanned);
        ini.Release();
    }
    EXPECT_EQ(dir.read("set.ini"), "; kept\r\n[list2]\r\nl0=/new/\r\nl1=/new2/\r\nl2=/old3/\r\n[edit1]\r\nl1=T\r\n"
                                   "[Other]\r\nk=v\r\n");
    {
        TIniFile ini(dir.file("set.ini"));
        EraseSideTitles(ini, Side::Left);
        ini.Release();
    }
    EXPECT_EQ(dir.read("set.ini"), "; kept\r\n[list2]\r\nl0=/new/\r\nl1=/new2/\r\nl2=/old3/\r\n[Other]\r\nk=v\r\n");
    {
        TIniFile ini(dir.file("set.ini"));
        EraseSideFolders(ini, Side::Left);
        ini.Release();
    }
    EXPECT_EQ(dir.read("set.ini"), "; kept\r\n[Other]\r\nk=v\r\n");
}
