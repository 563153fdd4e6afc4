#include "PlaylistFakes.h"
#include "TempDir.h"
#include "catalogue/Catalogue.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/Editing.h"
#include "playlist/Playlist.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quavette;
using quavette::testing::TempDir;

namespace {

struct Shown {
    std::string folder, title;
    bool ticked = false;
    bool operator==(const Shown&) const = default;
};
using SideList = std::vector<Shown>;

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{" << s.folder << ", " << s.title << (s.ticked ? ", ticked}" : "}");
}

SideList shown(const Catalogue& c, Side side) {
    SideList out;
    for (const Entry& e : c.entries(side)) out.push_back({e.folder, e.title, e.ticked});
    return out;
}

void put(Catalogue& c, Side side, const SideList& list) {
    c.clear(side);
    for (const Shown& s : list) {
        c.add(side, s.folder, s.title);
        c.entries(side).back().ticked = s.ticked;
    }
}

// set.ini as it reached the disk, read through a path the store has not cached.
Catalogue loadFromDisk(const TempDir& dir) {
    static int copies = 0;
    const std::string copy = dir.file("disk-copy-" + std::to_string(copies++) + ".ini");
    std::filesystem::copy_file(dir.file("set.ini"), copy, std::filesystem::copy_options::overwrite_existing);
    TIniFile ini(copy);
    Catalogue c;
    c.load(ini);
    return c;
}

// Writes the three sides the way every command writes them: each folder key, then its title key.
std::string iniText(const SideList& left, const SideList& right, const SideList& scanned) {
    std::string text;
    const std::pair<const SideList*, Side> sides[] = {{&left, Side::Left}, {&right, Side::Right}, {&scanned, Side::Scanned}};
    for (auto [list, side] : sides) {
        if (list->empty()) continue;
        const SideSections s = SectionsOf(side);
        text += "[" + std::string(s.folders) + "]\r\n";
        for (std::size_t i = 0; i < list->size(); ++i) text += FolderKeyName(i) + "=" + (*list)[i].folder + "\r\n";
        text += "[" + std::string(s.titles) + "]\r\n";
        for (std::size_t i = 0; i < list->size(); ++i) text += TitleKeyName(i) + "=" + (*list)[i].title + "\r\n";
    }
    return text;
}

SideList unticked(SideList list) {
    for (Shown& s : list) s.ticked = false;
    return list;
}

// A folder with a playlist in it, under the test's own folder; returns it as the catalogue keeps it.
std::string musicFolder(const TempDir& dir, const std::string& name) {
    dir.write(name + "/PlayList.m3u", "x.mp3\r\n");
    return dir.dir() + name + "/";
}

bool hasPlaylist(const std::string& folder) { return std::filesystem::exists(folder + "PlayList.m3u"); }

bool exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace

// --- Ticking whole lists ------------------------------------------------------------------------

TEST(DoubleClick, TicksOrUnticksTheWholeSideByItsOwnState) {
    struct Case {
        const char* what;
        std::vector<bool> before;  // entries and their hand-set ticks
        bool state;
        bool changed;
        bool ticksAfter;  // every entry's tick afterwards
        bool stateAfter;
    };
    const Case cases[] = {
        {"empty list, state off", {}, false, false, false, false},
        {"empty list, state on", {}, true, false, false, true},
        {"first use ticks all", {false, false, false}, false, true, true, true},
        {"first use over hand ticks", {false, true, false}, false, true, true, true},
        {"second use unticks all", {true, true, true}, true, true, false, false},
        {"second use after a hand untick", {true, false, true}, true, true, false, false},
        {"second use after hand ticks only", {false, true, false}, true, true, false, false},
    };
    for (const Case& k : cases) {
        for (Side side : kAllSides) {
            SCOPED_TRACE(std::string(k.what) + ", side " + std::to_string(static_cast<int>(side)));
            Catalogue c;
            for (std::size_t i = 0; i < k.before.size(); ++i) {
                c.add(side, "/m/" + std::to_string(i) + "/", "t");
                c.entries(side)[i].ticked = k.before[i];
            }
            bool state = k.state;
            EXPECT_EQ(ToggleSideTicks(c, side, state), k.changed);
            EXPECT_EQ(state, k.stateAfter);
            for (std::size_t i = 0; i < k.before.size(); ++i) EXPECT_EQ(c.entries(side)[i].ticked, k.ticksAfter);
        }
    }
}

TEST(DoubleClick, EachSideKeepsItsOwnState) {
    Catalogue c;
    c.add(Side::Left, "/l/", "l");
    c.add(Side::Right, "/r/", "r");
    bool left = false, right = false;
    ToggleSideTicks(c, Side::Left, left);
    EXPECT_TRUE(left);
    EXPECT_FALSE(right);
    EXPECT_FALSE(c.entries(Side::Right)[0].ticked);
    ToggleSideTicks(c, Side::Right, right);
    EXPECT_TRUE(c.entries(Side::Right)[0].ticked);
    EXPECT_TRUE(c.entries(Side::Left)[0].ticked);
}

TEST(SelectAll, TicksAndUnticksLeftAndRightAndLeavesScannedAlone) {
    Catalogue c;
    put(c, Side::Left, {{"/a/", "A"}, {"/b/", "B", true}});
    put(c, Side::Right, {{"/r/", "R"}});
    put(c, Side::Scanned, {{"/s/", "S"}, {"/t/", "T", true}});
    const SideList scanned = shown(c, Side::Scanned);
    TickLeftAndRight(c, true);
    EXPECT_EQ(shown(c, Side::Left), (SideList{{"/a/", "A", true}, {"/b/", "B", true}}));
    EXPECT_EQ(shown(c, Side::Right), (SideList{{"/r/", "R", true}}));
    EXPECT_EQ(shown(c, Side::Scanned), scanned);
    TickLeftAndRight(c, false);
    EXPECT_EQ(shown(c, Side::Left), (SideList{{"/a/", "A"}, {"/b/", "B"}}));
    EXPECT_EQ(shown(c, Side::Right), (SideList{{"/r/", "R"}}));
    EXPECT_EQ(shown(c, Side::Scanned), scanned);
}

// --- Delete selected ----------------------------------------------------------------------------

TEST(DeleteSelected, NothingTickedWritesTheSectionsBackAndKeepsTheLists) {
    TempDir dir;
    const std::string a = musicFolder(dir, "A"), b = musicFolder(dir, "B"), s = musicFolder(dir, "S");
    // Keys out of order and a missing title: the rewrite numbers by position and takes the
    // titles that the file holds for each position.
    dir.write("set.ini", "[Options]\r\nMinim=1\r\n[list2]\r\nl1=" + a + "\r\nl0=" + b +
                             "\r\n[edit1]\r\nl1=First\r\n[Common]\r\nl0=" + s + "\r\n[CommonTitles]\r\nl1=S\r\n");
    Catalogue c;
    {
        TIniFile ini(dir.file("set.ini"));
        c.load(ini);
    }
    c.entries(Side::Left)[1].title = "on screen only";
    const SideList left = shown(c, Side::Left), scanned = shown(c, Side::Scanned);

    EXPECT_FALSE(DeleteSelected(c, dir.file("set.ini"), {}));

    EXPECT_EQ(shown(c, Side::Left), left);
    EXPECT_EQ(shown(c, Side::Scanned), scanned);
    EXPECT_EQ(dir.read("set.ini"), "[Options]\r\nMinim=1\r\n" + iniText({{a, "First"}, {b, ""}}, {}, {{s, "S"}}));
    for (const std::string& f : {a, b, s}) EXPECT_TRUE(hasPlaylist(f)) << f;
}

TEST(DeleteSelected, RemovingTheMiddleEntryRenumbersTheKeys) {
    TempDir dir;
    dir.write("set.ini", iniText({{"/m/a/", "A"}, {"/m/b/", "B"}, {"/m/c/", "C"}}, {{"/m/r/", "R"}}, {}));
    Catalogue c;
    {
        TIniFile ini(dir.file("set.ini"));
        c.load(ini);
    }
    c.entries(Side::Left)[1].ticked = true;

    EXPECT_TRUE(DeleteSelected(c, dir.file("set.ini"), {}));

    EXPECT_EQ(dir.read("set.ini"), iniText({{"/m/a/", "A"}, {"/m/c/", "C"}}, {{"/m/r/", "R"}}, {}));
    EXPECT_EQ(shown(c, Side::Left), (SideList{{"/m/a/", "A"}, {"/m/c/", "C"}}));
    EXPECT_EQ(shown(loadFromDisk(dir), Side::Left), shown(c, Side::Left));
}

TEST(DeleteSelected, TitlesComeFromTheFileAndEveryListIsReloadedUnticked) {
    TempDir dir;
    dir.write("set.ini", iniText({{"/m/a/", "A"}, {"/m/b/", "B"}}, {{"/m/r/", "R"}}, {{"/m/s/", "S"}}));
    Catalogue c;
    {
        TIniFile ini(dir.file("set.ini"));
        c.load(ini);
    }
    c.entries(Side::Left)[0].ticked = true;
    c.entries(Side::Right)[0].title = "renamed on screen";
    EXPECT_TRUE(DeleteSelected(c, dir.file("set.ini"), {}));
    EXPECT_EQ(shown(c, Side::Left), (SideList{{"/m/b/", "B"}}));
    EXPECT_EQ(shown(c, Side::Right), (SideList{{"/m/r/", "R"}}));
    EXPECT_EQ(shown(c, Side::Scanned), (SideList{{"/m/s/", "S"}}));
}

// Which entries go and which playlists stay, with folders on several sides.
TEST(DeleteSelected, PlaylistGoesOnlyWhenNoRemainingEntryHoldsItsFolder) {
    struct Case {
        const char* what;
        // Sides by folder name under the test folder; '*' after a name ticks the entry, a
        // lower-case name stands for the same folder written in other letter case.
        std::vector<std::string> left, right, scanned;
        std::vector<std::string> leftAfter, rightAfter, scannedAfter;
        std::vector<std::string> deleted;  // playlists gone afterwards; every other one stays
    };
    const Case cases[] = {
        {"scanned ticked, right holds it", {}, {"A"}, {"A*"}, {}, {"A"}, {}, {}},
        {"scanned ticked, no other side holds it", {}, {}, {"A*", "B"}, {}, {}, {"B"}, {"A"}},
        {"left holds it in other letter case", {"a"}, {}, {"A*"}, {"a"}, {}, {}, {}},
        {"right holds it in other letter case", {"B*"}, {"b"}, {}, {}, {"b"}, {}, {}},
        {"ticked on two sides: goes with the last entry", {"A*"}, {}, {"A*"}, {}, {}, {}, {"A"}},
        {"ticked on left and right, unticked on scanned", {"A*"}, {"A*"}, {"A"}, {}, {}, {"A"}, {}},
        {"several sides at once", {"A*", "B"}, {"C*"}, {"D", "E*"}, {"B"}, {}, {"D"}, {"A", "C", "E"}},
        {"twice on one side, one ticked", {"A", "B", "A*"}, {}, {}, {"A", "B"}, {}, {}, {}},
        {"twice on one side, both ticked", {"A*", "A*"}, {}, {}, {}, {}, {}, {"A"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        // A..E have playlists; a lower-case name is the same path with its last letter lowered.
        std::map<std::string, std::string> folders;
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            folders[name] = musicFolder(dir, name);
            std::string lower = folders[name];
            lower[lower.size() - 2] = static_cast<char>(lower[lower.size() - 2] - 'A' + 'a');
            folders[std::string(1, static_cast<char>(name[0] - 'A' + 'a'))] = lower;
        }
        auto make = [&](const std::vector<std::string>& names) {
            SideList list;
            for (std::string n : names) {
                const bool tick = n.back() == '*';
                if (tick) n.pop_back();
                list.push_back({folders.at(n), "title " + n, tick});
            }
            return list;
        };
        const SideList left = make(k.left), right = make(k.right), scanned = make(k.scanned);
        dir.write("set.ini", iniText(left, right, scanned));
        Catalogue c;
        put(c, Side::Left, left);
        put(c, Side::Right, right);
        put(c, Side::Scanned, scanned);

        EXPECT_TRUE(DeleteSelected(c, dir.file("set.ini"), {}));

        EXPECT_EQ(shown(c, Side::Left), make(k.leftAfter));
        EXPECT_EQ(shown(c, Side::Right), make(k.rightAfter));
        EXPECT_EQ(shown(c, Side::Scanned), make(k.scannedAfter));
        EXPECT_EQ(dir.read("set.ini"), iniText(make(k.leftAfter), make(k.rightAfter), make(k.scannedAfter)));
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            const bool gone = std::find(k.deleted.begin(), k.deleted.end(), name) != k.deleted.end();
            EXPECT_EQ(hasPlaylist(folders.at(name)), !gone) << name;
        }
    }
}

// A line break inside a stored line (a lone CR) must not stop the rewrite half-way, which would
// leave set.ini without the entries after it.
TEST(DeleteSelected, LoneCrInTheFileLosesNoEntry) {
    TempDir dir;
    dir.write("set.ini", "[list2]\r\nl0=/m/a/\r\nl1=/m/b/\rl2=/m/c/\r\n[edit1]\r\nl1=A\r\nl2=B\rl3=C\r\n");
    Catalogue c;
    {
        TIniFile ini(dir.file("set.ini"));
        c.load(ini);
    }
    c.entries(Side::Left)[0].ticked = true;
    EXPECT_NO_THROW(DeleteSelected(c, dir.file("set.ini"), {}));
    EXPECT_EQ(shown(loadFromDisk(dir), Side::Left), (SideList{{"/m/b/", "B"}, {"/m/c/", "C"}}));
    EXPECT_EQ(shown(c, Side::Left), (SideList{{"/m/b/", "B"}, {"/m/c/", "C"}}));
}

// Delete selected removes a playlist under whichever name its folder holds it.
TEST(DeleteSelected, ThePlaylistGoesUnderEitherName) {
    struct Case {
        const char* what;
        std::vector<std::string> names;  // in the removed entry's folder
    };
    const Case cases[] = {
        {"the system's text", {"PlayList.m3u"}},
        {"UTF-8", {"PlayList.m3u8"}},
        {"both", {"PlayList.m3u", "PlayList.m3u8"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        for (const std::string& name : k.names) dir.write("A/" + name, "x.mp3\r\n");
        dir.write("A/notes.m3u8", "mine");
        const std::string a = dir.dir() + "A/";
        const SideList left = {{a, "A", true}};
        dir.write("set.ini", iniText(left, {}, {}));
        Catalogue catalogue;
        put(catalogue, Side::Left, left);
        EXPECT_TRUE(DeleteSelected(catalogue, dir.file("set.ini"), {}));
        EXPECT_EQ(catalogue.count(Side::Left), 0u);
        EXPECT_FALSE(exists(a + "PlayList.m3u"));
        EXPECT_FALSE(exists(a + "PlayList.m3u8"));
        EXPECT_EQ(dir.read("A/notes.m3u8"), "mine");
    }
}

// Delete selected tells the program's own playlists from hand-made ones as the scan does, with
// the helpers it is given: an extended playlist the memory holds goes even when its lines no
// longer match the tags (the files were tagged anew since), one the memory lost goes while the
// tags still give its lines, and a hand-made list that resembles the extended form stays.
TEST(DeleteSelected, TheProgramsOwnExtendedPlaylistGoesAndAHandMadeOneStays) {
    struct Case {
        const char* folder;
        PlaylistForm form;  // written by the program in this form; none: the user's own list
        bool retagged;      // the tags changed after the write
        bool forgotten;     // the memory lost the write
        bool gone;
    };
    const PlaylistForm extended{false, false, true};
    const PlaylistForm extendedUtf8{true, true, true};
    const Case cases[] = {
        {"Remembered", extended, false, false, true},
        {"RememberedRetagged", extended, true, false, true},
        {"RememberedUtf8Relative", extendedUtf8, true, false, true},
        {"Forgotten", extended, false, true, true},
        {"ForgottenRetagged", extended, true, true, false},
        {"HandMade", {}, false, false, false},
    };
    TempDir dir;
    quavette::testing::FakeTags tags;
    quavette::testing::FakeMemory memory;
    SideList scanned;
    std::map<std::string, std::string> playlist;  // of each row's folder
    for (const Case& k : cases) {
        const std::string folder = dir.dir() + k.folder + "/";
        // A song of its own per row, so that each row's tags change alone.
        const std::string song = std::string(k.folder) + ".mp3";
        tags.byName[song] = {215, "Nina Simone", "Feeling Good"};
        std::filesystem::create_directories(folder);
        if (k.form.extended) {
            playlist[k.folder] =
                WritePlaylist(folder, {song, "b.mp3"}, platform::Durability::Cached, k.form, {&tags, &memory});
            if (k.forgotten) memory.hashes.erase(folder);
        } else {
            // As another player writes it, with the user's own text for the song.
            dir.write(std::string(k.folder) + "/PlayList.m3u",
                      "#EXTM3U\r\n#EXTINF:215,Nina - Feeling Good (mine)\r\n" + folder + song + "\r\n");
            playlist[k.folder] = folder + "PlayList.m3u";
        }
        if (k.retagged) tags.byName[song].title = "Sinnerman";
        scanned.push_back({folder, k.folder, true});
    }
    dir.write("set.ini", iniText({}, {}, scanned));
    Catalogue c;
    put(c, Side::Scanned, scanned);
    EXPECT_TRUE(DeleteSelected(c, dir.file("set.ini"), {&tags, &memory}));
    EXPECT_TRUE(c.entries(Side::Scanned).empty());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.folder);
        EXPECT_EQ(!exists(playlist[k.folder]), k.gone);
    }
}

// A folder value that does not end in the separator does not name a playlist of ours: removing
// its entry must not delete a file that merely begins with that text.
TEST(DeleteSelected, FolderWithoutSeparatorDeletesNoFile) {
    TempDir dir;
    dir.write("AlbumPlayList.m3u", "keep me\r\n");
    const std::string folder = dir.dir() + "Album";
    Catalogue c;
    put(c, Side::Left, {{folder, "odd", true}, {"", "empty", true}});
    EXPECT_TRUE(DeleteSelected(c, dir.file("set.ini"), {}));
    EXPECT_TRUE(c.entries(Side::Left).empty());
    EXPECT_EQ(dir.read("AlbumPlayList.m3u"), "keep me\r\n");
}

// During a scan the file may trail the program; a removed entry must have left set.ini on disk
// before its playlist is deleted, or a crash would keep an entry whose playlist is gone.
TEST(DeleteSelected, DuringAScanTheFileIsWrittenBeforeAPlaylistGoes) {
    TempDir dir;
    dir.write("A/PlayList.m3u", "x.mp3\r\n");
    const std::string path = dir.file("set.ini");
    dir.write("set.ini", "[Common]\r\nl0=" + dir.dir() + "A/\r\nl1=" + dir.dir() + "B/\r\n[CommonTitles]\r\nl1=A\r\nl2=B\r\n");
    Catalogue c;
    put(c, Side::Scanned, {{dir.dir() + "A/", "A", true}, {dir.dir() + "B/", "B", false}});
    {
        // A write of the scan's, left for the scan to catch up on later.
        TIniFile scan(path);
        scan.WriteString("Options", "Minim", "1");
        EXPECT_FALSE(scan.ReleaseWithin(std::chrono::hours(1)));
    }
    EXPECT_TRUE(DeleteSelected(c, path, {}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("A/PlayList.m3u")));
    EXPECT_EQ(dir.read("set.ini").find(dir.dir() + "A/"), std::string::npos);
    EXPECT_NE(dir.read("set.ini").find(dir.dir() + "B/"), std::string::npos);
    EXPECT_NE(dir.read("set.ini").find("Minim=1"), std::string::npos);
}

// The part of a folder before a NUL byte is all the system sees: removing such an entry must
// not delete that file.
TEST(DeleteSelected, FolderHoldingANulDeletesNoFile) {
    TempDir dir;
    dir.write("notes.txt", "keep me\r\n");
    Catalogue c;
    put(c, Side::Left, {{dir.file("notes.txt") + std::string(1, '\0') + "/", "odd", true}});
    EXPECT_TRUE(DeleteSelected(c, dir.file("set.ini"), {}));
    EXPECT_EQ(dir.read("notes.txt"), "keep me\r\n");
}

// One music folder ticked on the Left and Scanned sides, and a set.ini that cannot be written:
// the executable directory is a regular file, so nothing can be written beneath it.
struct UnwritableSettings {
    TempDir dir;
    std::string a = musicFolder(dir, "A");
    Catalogue c;
    UnwritableSettings() {
        dir.write("exe", "not a folder");
        put(c, Side::Left, {{a, "A", true}});
        put(c, Side::Scanned, {{a, "S", true}});
    }
    std::string settings() const { return dir.file("exe") + "/set.ini"; }
    // The refused command deleted no playlist and left both lists whole.
    void ExpectUntouched() const {
        EXPECT_TRUE(hasPlaylist(a));
        EXPECT_EQ(shown(c, Side::Left), (SideList{{a, "A", true}}));
        EXPECT_EQ(shown(c, Side::Scanned), (SideList{{a, "S", true}}));
    }
};

// A refused write stops the command before any playlist is deleted, and the lists stay whole.
TEST(DeleteSelected, RefusedWriteKeepsThePlaylistsAndTheLists) {
    UnwritableSettings u;
    EXPECT_THROW(DeleteSelected(u.c, u.settings(), {}), EIniWriteError);
    u.ExpectUntouched();
}

// Delete selected in slices, one part at a time: between two parts set.ini on disk holds either
// the old catalogue or the new one, no playlist goes before the new one is on disk, and the end
// is the one the command reaches in one go (model, ticks, set.ini and playlists).
TEST(DeleteSelectedJob, PartByPartEndsAsTheWholeCommandDoes) {
    const auto setUp = [](TempDir& dir, Catalogue& c) {
        const std::string a = musicFolder(dir, "A"), b = musicFolder(dir, "B"), d = musicFolder(dir, "D"),
                          e = musicFolder(dir, "E");
        const SideList left{{a, "A", true}, {b, "B", false}}, right{{e, "E", true}},
                       scanned{{d, "D", false}, {a, "A2", true}, {e, "E2", false}, {b, "B2", true}};
        dir.write("set.ini", iniText(left, right, scanned));
        put(c, Side::Left, left);
        put(c, Side::Right, right);
        put(c, Side::Scanned, scanned);
    };
    TempDir whole;
    Catalogue wholeCatalogue;
    setUp(whole, wholeCatalogue);
    ASSERT_TRUE(DeleteSelected(wholeCatalogue, whole.file("set.ini"), {}));

    TempDir dir;
    Catalogue c;
    setUp(dir, c);
    const std::string before = dir.read("set.ini");
    std::string after = whole.read("set.ini");  // with this test's folders
    for (std::size_t at = after.find(whole.dir()); at != std::string::npos; at = after.find(whole.dir(), at + dir.dir().size()))
        after.replace(at, whole.dir().size(), dir.dir());
    ASSERT_NE(before, after);
    DeleteSelectedJob job(c, dir.file("set.ini"), {});
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    int slices = 0;
    bool written = false;
    while (!job.RunSlice(past, 1)) {
        ++slices;
        const std::string now = dir.read("set.ini");
        ASSERT_TRUE(now == before || now == after) << "after part " << slices;
        if (now == before) {
            ASSERT_FALSE(written) << "set.ini went back, part " << slices;
            for (const char* name : {"A", "B", "D", "E"}) ASSERT_TRUE(hasPlaylist(dir.dir() + name + "/")) << name;
        }
        written = now == after;
    }
    EXPECT_TRUE(job.Over());
    EXPECT_TRUE(job.AnyTicked());
    // One part at a time: at least one per entry read, counted, selected and written.
    EXPECT_GT(slices, 4 * 7);
    EXPECT_EQ(dir.read("set.ini"), after);
    for (Side side : kAllSides) {
        SideList expected = shown(wholeCatalogue, side);
        for (Shown& s : expected) s.folder.replace(0, whole.dir().size(), dir.dir());
        EXPECT_EQ(shown(c, side), expected);
    }
    for (const char* name : {"A", "B", "D", "E"})
        EXPECT_EQ(hasPlaylist(dir.dir() + name + "/"), hasPlaylist(whole.dir() + name + "/")) << name;
    // A gone (ticked on both sides), B kept (ticked on Scanned, held by Left), E kept (held by
    // Scanned), D untouched.
    EXPECT_FALSE(hasPlaylist(dir.dir() + "A/"));
    EXPECT_TRUE(hasPlaylist(dir.dir() + "B/"));
}

// A small catalogue's command is over in its first slice, however late it is: the window then
// finishes it in the handler of the press, as before.
TEST(DeleteSelectedJob, ASmallCatalogueIsOverInOneSlice) {
    TempDir dir;
    Catalogue c;
    SideList scanned;
    for (int i = 0; i < 20; ++i) scanned.push_back({musicFolder(dir, "S" + std::to_string(i)), "S", i % 2 == 0});
    dir.write("set.ini", iniText({}, {}, scanned));
    put(c, Side::Scanned, scanned);
    DeleteSelectedJob job(c, dir.file("set.ini"), {});
    EXPECT_TRUE(job.RunSlice(std::chrono::steady_clock::now() - std::chrono::seconds(1)));
    EXPECT_EQ(c.count(Side::Scanned), 10u);
    EXPECT_FALSE(hasPlaylist(scanned[0].folder));
}

// A refused write part-way through the slices ends the command there: the playlists stay and
// the lists are whole, as with the command in one go.
TEST(DeleteSelectedJob, RefusedWriteEndsTheCommandAndKeepsThePlaylists) {
    UnwritableSettings u;
    DeleteSelectedJob job(u.c, u.settings(), {});
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    bool threw = false;
    for (int part = 0; part < 100 && !job.Over(); ++part) {
        try {
            job.RunSlice(past, 1);
        } catch (const EIniWriteError&) {
            threw = true;
        }
    }
    EXPECT_TRUE(threw);
    EXPECT_TRUE(job.Over());
    u.ExpectUntouched();
}

// --- Delete all ---------------------------------------------------------------------------------

TEST(DeleteAll, EmptiesLeftAndRightAndKeepsScannedAndEveryPlaylist) {
    TempDir dir;
    const std::string a = musicFolder(dir, "A"), b = musicFolder(dir, "B"), s = musicFolder(dir, "S");
    dir.write("set.ini", "[Options]\r\nMinim=1\r\n" + iniText({{a, "A"}}, {{b, "B"}}, {{s, "S"}}));
    Catalogue c;
    {
        TIniFile ini(dir.file("set.ini"));
        c.load(ini);
    }
    c.entries(Side::Scanned)[0].ticked = true;
    DeleteAll(c, dir.file("set.ini"));
    EXPECT_TRUE(c.entries(Side::Left).empty());
    EXPECT_TRUE(c.entries(Side::Right).empty());
    EXPECT_EQ(shown(c, Side::Scanned), (SideList{{s, "S", true}}));
    EXPECT_EQ(dir.read("set.ini"), "[Options]\r\nMinim=1\r\n" + iniText({}, {}, {{s, "S"}}));
    for (const std::string& f : {a, b, s}) EXPECT_TRUE(hasPlaylist(f)) << f;
}

// --- Moving a scanned entry ---------------------------------------------------------------------

TEST(MoveScanned, EntryGoesToTheEndOfTheChosenSideAndKeepsItsPlaylist) {
    for (Side to : {Side::Left, Side::Right}) {
        SCOPED_TRACE(to == Side::Left ? "A: to the Left side" : "Z: to the Right side");
        TempDir dir;
        const std::string l = musicFolder(dir, "L"), r = musicFolder(dir, "R");
        const std::string s1 = musicFolder(dir, "S1"), s2 = musicFolder(dir, "S2"), s3 = musicFolder(dir, "S3");
        const SideList left{{l, "L"}}, right{{r, "R"}}, scanned{{s1, "One"}, {s2, "Two"}, {s3, "Three"}};
        dir.write("set.ini", iniText(left, right, scanned));
        Catalogue c;
        {
            TIniFile ini(dir.file("set.ini"));
            c.load(ini);
        }

        MoveScannedTo(c, 1, to, dir.file("set.ini"));

        SideList leftAfter = left, rightAfter = right;
        (to == Side::Left ? leftAfter : rightAfter).push_back({s2, "Two"});
        const SideList scannedAfter{{s1, "One"}, {s3, "Three"}};
        EXPECT_EQ(shown(c, Side::Left), leftAfter);
        EXPECT_EQ(shown(c, Side::Right), rightAfter);
        EXPECT_EQ(shown(c, Side::Scanned), scannedAfter);
        EXPECT_EQ(dir.read("set.ini"), iniText(leftAfter, rightAfter, scannedAfter));
        for (const std::string& f : {l, r, s1, s2, s3}) EXPECT_TRUE(hasPlaylist(f)) << f;
    }
}

// A move takes the one entry and nothing else: ticked entries of every side, the moved one's
// neighbours included, stay where they are with their ticks and their playlists.
TEST(MoveScanned, OtherEntriesKeepTheirPlacesTicksAndPlaylists) {
    for (std::size_t moved : {0u, 1u, 2u}) {
        SCOPED_TRACE("moving scanned entry " + std::to_string(moved));
        TempDir dir;
        const std::string l = musicFolder(dir, "L"), m = musicFolder(dir, "M"), r = musicFolder(dir, "R");
        const std::string s = musicFolder(dir, "S"), t = musicFolder(dir, "T"), u = musicFolder(dir, "U");
        Catalogue c;
        put(c, Side::Left, {{l, "L", true}, {m, "M"}});
        put(c, Side::Right, {{r, "R", true}});
        const SideList scanned{{s, "S", true}, {t, "T"}, {u, "U", true}};
        put(c, Side::Scanned, scanned);
        dir.write("set.ini", iniText(shown(c, Side::Left), shown(c, Side::Right), scanned));

        MoveScannedTo(c, moved, Side::Left, dir.file("set.ini"));

        SideList scannedAfter = scanned;
        scannedAfter.erase(scannedAfter.begin() + static_cast<std::ptrdiff_t>(moved));
        const SideList leftAfter{{l, "L", true}, {m, "M"}, {scanned[moved].folder, scanned[moved].title}};
        EXPECT_EQ(shown(c, Side::Left), leftAfter);
        EXPECT_EQ(shown(c, Side::Right), (SideList{{r, "R", true}}));
        EXPECT_EQ(shown(c, Side::Scanned), scannedAfter);
        EXPECT_EQ(dir.read("set.ini"), iniText(unticked(leftAfter), {{r, "R"}}, unticked(scannedAfter)));
        for (const std::string& f : {l, m, r, s, t, u}) EXPECT_TRUE(hasPlaylist(f)) << f;
    }
}

TEST(MoveScanned, OnlyToTheLeftOrTheRight) {
    TempDir dir;
    Catalogue c;
    c.add(Side::Scanned, "/s/", "S");
    EXPECT_THROW(MoveScannedTo(c, 0, Side::Scanned, dir.file("set.ini")), std::invalid_argument);
    EXPECT_THROW(MoveScannedTo(c, 1, Side::Left, dir.file("set.ini")), std::out_of_range);
    EXPECT_TRUE(c.entries(Side::Left).empty());
    EXPECT_EQ(c.count(Side::Scanned), 1u);
}

// A refused write changes neither the sides, their ticks included, nor any playlist.
TEST(MoveScanned, RefusedWriteChangesNothing) {
    TempDir dir;
    const std::string a = musicFolder(dir, "A"), b = musicFolder(dir, "B");
    // The executable directory is a regular file: nothing can be written beneath it.
    dir.write("exe", "not a folder");
    Catalogue c;
    const SideList scanned{{a, "A", true}, {b, "B"}};
    put(c, Side::Scanned, scanned);
    EXPECT_THROW(MoveScannedTo(c, 1, Side::Right, dir.file("exe") + "/set.ini"), EIniWriteError);
    EXPECT_TRUE(hasPlaylist(a));
    EXPECT_TRUE(hasPlaylist(b));
    EXPECT_TRUE(c.entries(Side::Right).empty());
    EXPECT_EQ(shown(c, Side::Scanned), scanned);
}

// A scan adds Scanned entries between moves. Following the rule written in Editing.h (key index
// from the model's count, keys and entry added together), neither side loses or repeats an
// entry or a key, and the file always loads as the model stands.
TEST(MoveScanned, MovesBetweenAScansAdditionsLoseAndRepeatNothing) {
    TempDir dir;
    const std::string path = dir.file("set.ini");
    Catalogue c;
    int found = 0;
    auto scanFinishesAFolder = [&] {
        const std::string folder = "/music/found " + std::to_string(found) + "/";
        const std::string title = "found " + std::to_string(found++);
        const std::size_t k = c.count(Side::Scanned);
        TIniFile ini(path);
        ini.WriteString("Common", FolderKeyName(k), folder);
        ini.WriteString("CommonTitles", TitleKeyName(k), title);
        ini.Release();
        c.add(Side::Scanned, folder, title);
    };
    std::mt19937 random(7);
    for (int step = 0; step < 60; ++step) {
        if (c.count(Side::Scanned) == 0 || random() % 3 != 0) {
            scanFinishesAFolder();
        } else {
            const std::size_t i = random() % c.count(Side::Scanned);
            MoveScannedTo(c, i, random() % 2 ? Side::Left : Side::Right, path);
        }
        const Catalogue onDisk = loadFromDisk(dir);
        for (Side side : kAllSides) ASSERT_EQ(shown(onDisk, side), unticked(shown(c, side))) << "step " << step;
    }
    std::vector<std::string> titles;
    for (Side side : kAllSides)
        for (const Entry& e : c.entries(side)) titles.push_back(e.title);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles.size(), static_cast<std::size_t>(found));
    EXPECT_EQ(std::adjacent_find(titles.begin(), titles.end()), titles.end());
}

// --- Killed in the middle -----------------------------------------------------------------------

// A child process runs Delete selected over and over on a large catalogue, each time removing
// the last entry of every side or, every other time, nothing, and is killed at a random moment.
// The first entry of each side is never ticked, so every command keeps it. Whatever the moment,
// set.ini must hold the three sides as one complete command left them: the same number of
// entries on each side, at least one, each side the unbroken start of the original with its
// own titles.
struct KillCase {
    const char* name;
    bool scanPending;  // a write is left pending on set.ini, as a scan between its catch-ups leaves one
};
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class DeleteSelectedKilled : public ::testing::TestWithParam<KillCase> {};

TEST_P(DeleteSelectedKilled, FileAlwaysHoldsTheRemainingEntries) {
    TempDir dir;
    const std::size_t perSide = 200;
    SideList sides[3];
    for (Side side : kAllSides)
        for (std::size_t i = 0; i < perSide; ++i) {
            const std::string n = std::to_string(static_cast<int>(side)) + "-" + std::to_string(i);
            sides[static_cast<int>(side)].push_back({"/music/a folder with a longish name/" + n + "/", "title " + n});
        }
    dir.write("set.ini", "[Options]\r\nMinim=1\r\n" + iniText(sides[0], sides[1], sides[2]));

    std::mt19937 random(20261216);
    std::size_t before = perSide;
    int killedWithEntriesLeft = 0;
    // At least 15 kills, and more until the child has been seen to get somewhere.
    for (int run = 0; run < 100 && (run < 15 || before == perSide); ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (GetParam().scanPending) {
                TIniFile scan(dir.file("set.ini"));
                scan.WriteString("Options", "Minim", "1");
                scan.ReleaseWithin(std::chrono::hours(1));
            }
            Catalogue c;
            {
                TIniFile ini(dir.file("set.ini"));
                c.load(ini);
            }
            for (int round = 0;; ++round) {
                if (c.count(Side::Left) == 1) ::_exit(0);
                if (round % 2 == 1)
                    for (Side side : kAllSides) c.entries(side).back().ticked = true;
                DeleteSelected(c, dir.file("set.ini"), {});
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 120));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        ASSERT_TRUE(dir.read("set.ini").starts_with("[Options]\r\nMinim=1\r\n"));
        const Catalogue onDisk = loadFromDisk(dir);
        const std::size_t n = onDisk.count(Side::Left);
        ASSERT_GE(n, 1u) << "run " << run;
        ASSERT_LE(n, before) << "run " << run;
        for (Side side : kAllSides) {
            SideList expected(sides[static_cast<int>(side)].begin(), sides[static_cast<int>(side)].begin() + static_cast<std::ptrdiff_t>(n));
            ASSERT_EQ(shown(onDisk, side), expected) << "run " << run << ", side " << static_cast<int>(side);
        }
        if (n > 1) ++killedWithEntriesLeft;
        before = n;
    }
    // The child must really have been stopped in the middle of its work.
    EXPECT_GT(killedWithEntriesLeft, 0);
    EXPECT_LT(before, perSide);
}

INSTANTIATE_TEST_SUITE_P(Ways, DeleteSelectedKilled,
                         ::testing::Values(KillCase{"Plain", false}, KillCase{"ScanWritePending", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Delete selected deletes through the folder the catalogue names: an entry whose folder was
// replaced by a link to a folder held on another side leaves that folder's playlist, and a
// read-only playlist stays. The entries go all the same.
TEST(DeleteSelected, APlaylistBehindALinkOrReadOnlyStays) {
    TempDir dir;
    dir.write("Held/PlayList.m3u", "held.mp3\r\n");
    dir.write("Locked/PlayList.m3u", "locked.mp3\r\n");
    dir.write("Plain/PlayList.m3u", "plain.mp3\r\n");
    std::filesystem::permissions(dir.file("Locked/PlayList.m3u"), std::filesystem::perms::owner_read);
    std::filesystem::create_directory_symlink(dir.file("Held"), dir.file("Swapped"));
    std::filesystem::create_directory(dir.file("Real"));
    std::filesystem::create_directory_symlink(dir.file("Held"), dir.file("Real/Inner"));
    Catalogue c;
    put(c, Side::Left, {{dir.dir() + "Held/", "Held"}});
    put(c, Side::Scanned, {{dir.dir() + "Swapped/", "S", true},
                           {dir.dir() + "Real/Inner/", "I", true},
                           {dir.dir() + "Locked/", "L", true},
                           {dir.dir() + "Plain/", "P", true}});
    EXPECT_TRUE(DeleteSelected(c, dir.file("set.ini"), {}));
    EXPECT_TRUE(c.entries(Side::Scanned).empty());
    EXPECT_EQ(dir.read("Held/PlayList.m3u"), "held.mp3\r\n");
    EXPECT_EQ(dir.read("Locked/PlayList.m3u"), "locked.mp3\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("Plain/PlayList.m3u")));
}
