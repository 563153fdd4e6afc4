#include "OpenDescriptors.h"
#include "TempDir.h"
#include "finder/Finder.h"
#include "finder/HandOver.h"
#include "platform/ScanLock.h"
#include "playlist/Playlist.h"
#include "scan/ScanCommand.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>

using namespace quavette;
using quavette::testing::TempDir;

namespace {

// Writes the playlist plainly and remembers every call, so tests can also refuse a folder.
struct TestWriter {
    std::map<std::string, std::vector<std::string>> written;
    std::string refuse;  // folder (with separator) whose playlist cannot be written

    PlaylistWriter fn() {
        return [this](const std::string& folder, const std::vector<std::string>& paths, const WalkedFolder*,
                      const PlaylistForm&, PlaylistHelpers) {
            if (folder == refuse) throw std::runtime_error("Permission denied");
            written[folder] = paths;
            std::ofstream out(PlaylistPath(folder), std::ios::binary | std::ios::trunc);
            for (const auto& p : paths) out << p << "\r\n";
        };
    }
};

struct Entryish {
    std::string folder, title;
    bool operator==(const Entryish&) const = default;
};

class ScanTest : public ::testing::Test {
protected:
    TempDir dir;
    TaskQueueHandOver handOver;
    TFileFinder finder{handOver};
    Catalogue catalogue;
    TestWriter writer;
    ScanCommand cmd{catalogue, dir.file("set.ini"), finder, writer.fn()};
    bool finished = false;
    std::exception_ptr error;

    void SetUp() override {
        cmd.Connect(handOver, [this](std::exception_ptr e) {
            finished = true;
            error = e;
        });
    }

    std::string music(const std::string& rel) const { return dir.file("music/" + rel); }
    void touch(const std::string& rel) const { dir.write("music/" + rel, "x"); }

    ScanCommand::Outcome scan(std::vector<std::string> patterns, std::vector<std::string> roots) {
        const auto outcome = cmd.Prepare(patterns, roots);
        if (outcome == ScanCommand::Outcome::Ready) {
            cmd.Start();
            handOver.ServeUntil([this] { return finished; });
        }
        return outcome;
    }

    std::vector<Entryish> scanned() const {
        std::vector<Entryish> out;
        for (const Entry& e : catalogue.entries(Side::Scanned)) out.push_back({e.folder, e.title});
        return out;
    }
};

}  // namespace

TEST_F(ScanTest, EveryFolderWithMatchesGetsItsPlaylistEntryAndKeys) {
    touch("A/01.mp3");
    touch("A/02.mp3");
    touch("A/cover.jpg");
    touch("A/B/03.mp3");
    touch("Empty/readme.txt");
    ASSERT_EQ(scan({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Ready);
    ASSERT_FALSE(error);
    EXPECT_EQ(scanned(), (std::vector<Entryish>{{music("A") + "/", "A"}, {music("A/B") + "/", "B"}}));
    EXPECT_EQ(dir.read("music/A/PlayList.m3u"), music("A/01.mp3") + "\r\n" + music("A/02.mp3") + "\r\n");
    EXPECT_EQ(dir.read("music/A/B/PlayList.m3u"), music("A/B/03.mp3") + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(music("Empty/PlayList.m3u")));
    TIniFile ini(dir.file("set.ini"));
    std::vector<std::string> lines;
    ini.ReadSectionValues("Common", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"l0=" + music("A") + "/", "l1=" + music("A/B") + "/"}));
    ini.ReadSectionValues("CommonTitles", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"l1=A", "l2=B"}));
    EXPECT_EQ(cmd.FolderCount(), 0u);
    EXPECT_EQ(cmd.RootIndex(), 0u);
    EXPECT_FALSE(cmd.Running());
}

TEST_F(ScanTest, KindsFollowThePatternOrderInsideAPlaylist) {
    touch("A/b.wav");
    touch("A/a.mp3");
    touch("A/C.MP3");
    touch("A/track 10.mp3");
    touch("A/track 2.mp3");
    scan({"*.mp3", "*.wav"}, {dir.file("music")});
    EXPECT_EQ(writer.written[music("A") + "/"],
              (std::vector<std::string>{music("A/a.mp3"), music("A/C.MP3"), music("A/track 2.mp3"),
                                        music("A/track 10.mp3"), music("A/b.wav")}));
}

TEST_F(ScanTest, ScanThatFindsNothingStillFinishes) {
    touch("A/notes.txt");
    EXPECT_EQ(scan({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Ready);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(scanned().empty());
    EXPECT_TRUE(writer.written.empty());
}

TEST_F(ScanTest, TwoRootsFlushTheFirstRootsLastFolderBeforeTheSecondRoot) {
    touch("one/X/a.mp3");
    touch("one/Y/b.mp3");
    touch("two/Z/c.mp3");
    scan({"*.mp3"}, {music("one"), music("gone"), music("two")});
    EXPECT_EQ(scanned(), (std::vector<Entryish>{{music("one/X") + "/", "X"},
                                                {music("one/Y") + "/", "Y"},
                                                {music("two/Z") + "/", "Z"}}));
}

// Every start selects the drives, so a press of Scan with nothing ticked is an everyday mistake:
// it must cost nothing, neither the last scan's list nor its playlists nor its keys.
TEST_F(ScanTest, ARefusedScanChangesNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> patterns;
        std::vector<std::string> roots;
        ScanCommand::Outcome outcome;
    };
    const Case cases[] = {
        {"no root and no kind", {}, {}, ScanCommand::Outcome::NoLocation},
        {"no root", {"*.mp3"}, {}, ScanCommand::Outcome::NoLocation},
        {"no kind", {}, {dir.file("music")}, ScanCommand::Outcome::NoKinds},
        {"only missing roots", {"*.mp3"}, {music("gone"), dir.file("Musik")}, ScanCommand::Outcome::NoLocation},
        {"a file as the root", {"*.mp3"}, {music("Alone/a.mp3")}, ScanCommand::Outcome::NoLocation},
    };
    const std::string ini = "[Common]\r\nl0=" + music("Held") + "/\r\nl1=" + music("Alone") +
                            "/\r\n[CommonTitles]\r\nl1=Held\r\nl2=Alone\r\n[list2]\r\nl0=/keep/\r\n";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        touch("Held/PlayList.m3u");
        touch("Alone/PlayList.m3u");
        touch("Alone/a.mp3");
        dir.write("set.ini", ini);
        catalogue = Catalogue{};
        catalogue.add(Side::Left, music("HELD") + "/", "held on the left, other case");
        catalogue.add(Side::Scanned, music("Held") + "/", "Held");
        catalogue.add(Side::Scanned, music("Alone") + "/", "Alone");
        EXPECT_EQ(cmd.Prepare(k.patterns, k.roots), k.outcome);
        EXPECT_FALSE(cmd.Running());
        EXPECT_EQ(scanned(), (std::vector<Entryish>{{music("Held") + "/", "Held"}, {music("Alone") + "/", "Alone"}}));
        EXPECT_TRUE(std::filesystem::exists(music("Held/PlayList.m3u")));
        EXPECT_TRUE(std::filesystem::exists(music("Alone/PlayList.m3u")));
        EXPECT_EQ(dir.read("set.ini"), ini);
        // A refusal holds no lock: the next scan of the same set.ini is not kept out.
        platform::ScanLock other;
        EXPECT_EQ(other.Acquire(dir.file("set.ini")), platform::ScanLock::Result::Held);
    }
}

TEST_F(ScanTest, OneScanAtATimePerSettingsFile) {
    touch("A/a.mp3");
    dir.write("set.ini", "[Common]\r\nl0=/old/\r\n[CommonTitles]\r\nl1=old\r\n");
    catalogue.add(Side::Scanned, "/old/", "old");
    // Another scan (another program) holds the lock, reached here through a link to set.ini.
    std::filesystem::create_symlink(dir.file("set.ini"), dir.file("link.ini"));
    auto other = std::make_unique<platform::ScanLock>();
    ASSERT_EQ(other->Acquire(dir.file("link.ini")), platform::ScanLock::Result::Held);
    EXPECT_EQ(cmd.Prepare({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Busy);
    EXPECT_EQ(scanned(), (std::vector<Entryish>{{"/old/", "old"}}));
    EXPECT_EQ(dir.read("set.ini"), "[Common]\r\nl0=/old/\r\n[CommonTitles]\r\nl1=old\r\n");
    other.reset();

    // Our scan holds it from Prepare to its end, and no longer.
    ASSERT_EQ(cmd.Prepare({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Ready);
    platform::ScanLock second;
    EXPECT_EQ(second.Acquire(dir.file("set.ini")), platform::ScanLock::Result::Busy);
    cmd.Start();
    EXPECT_EQ(second.Acquire(dir.file("set.ini")), platform::ScanLock::Result::Busy);
    handOver.ServeUntil([this] { return finished; });
    EXPECT_EQ(scanned(), (std::vector<Entryish>{{music("A") + "/", "A"}}));
    EXPECT_EQ(second.Acquire(dir.file("set.ini")), platform::ScanLock::Result::Held);
}

// A stored folder is text from set.ini: one holding a NUL byte names, for the system, only the
// part before it, which may be any file of the user's. Pressing Scan deletes playlists only.
TEST_F(ScanTest, AStoredFolderHoldingANulDeletesNoOtherFile) {
    touch("thesis.odt");
    const std::string victim = music("thesis.odt");
    dir.write("set.ini", "[Common]\r\nl0=" + victim + std::string(1, '\0') + "/\r\n[CommonTitles]\r\nl1=x\r\n");
    {
        TIniFile ini(dir.file("set.ini"));
        catalogue.load(ini);
    }
    ASSERT_EQ(catalogue.count(Side::Scanned), 1u);
    EXPECT_EQ(scan({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Ready);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(std::filesystem::exists(victim));
}

TEST_F(ScanTest, HostileNamesAndUnwritableFoldersAreSkippedAndTheScanGoesOn) {
    touch("A/good.mp3");
    touch("A/bad\nname.mp3");
    touch("B\r\nInjected/x.mp3");
    touch("Locked/song.mp3");
    touch("Z/last.mp3");
    writer.refuse = music("Locked") + "/";
    scan({"*.mp3"}, {dir.file("music")});
    EXPECT_TRUE(finished);
    EXPECT_EQ(scanned(), (std::vector<Entryish>{{music("A") + "/", "A"}, {music("Z") + "/", "Z"}}));
    EXPECT_EQ(writer.written[music("A") + "/"], std::vector<std::string>{music("A/good.mp3")});
    // The refused folder's files are not carried into the next folder's playlist.
    EXPECT_EQ(writer.written[music("Z") + "/"], std::vector<std::string>{music("Z/last.mp3")});
    std::vector<std::string> skipped;
    std::vector<SkippedItem::Why> why;
    for (const auto& s : cmd.Skipped()) {
        skipped.push_back(s.path);
        why.push_back(s.why);
    }
    EXPECT_EQ(why, (std::vector<SkippedItem::Why>{SkippedItem::Why::LineBreak, SkippedItem::Why::LineBreak,
                                                  SkippedItem::Why::PlaylistNotWritten}));
    EXPECT_EQ(skipped, (std::vector<std::string>{music("A/bad\nname.mp3"), music("B\r\nInjected/x.mp3"),
                                                 music("Locked")}));
    TIniFile ini(dir.file("set.ini"));
    EXPECT_EQ(ini.ReadString("Common", "l1", ""), music("Z") + "/");
    EXPECT_EQ(ini.ReadString("CommonTitles", "l2", ""), "Z");
}

TEST_F(ScanTest, FileInTheRootFolderGivesTheRootEntry) {
    // Driven without the finder: nobody may write into the real root folder from a test.
    std::vector<std::string> seen;
    ScanCommand direct(catalogue, dir.file("set.ini"), finder,
                       [&](const std::string& folder, const std::vector<std::string>& paths,
                           const WalkedFolder*, const PlaylistForm&, PlaylistHelpers) {
                           seen.push_back(folder);
                           EXPECT_EQ(paths, std::vector<std::string>{"/song.mp3"});
                       });
    direct.Check("/song.mp3");
    EXPECT_FALSE(direct.EndOfRun());
    EXPECT_EQ(seen, std::vector<std::string>{"/"});
    EXPECT_EQ(scanned(), (std::vector<Entryish>{{"/", "/"}}));
}

TEST_F(ScanTest, AFolderLeftByAMoveDuringTheScanLeavesNoGapInTheKeys) {
    touch("A/a.mp3");
    touch("B/b.mp3");
    touch("C/c.mp3");
    std::size_t added = 0;
    cmd.OnEntryAdded = [&](std::size_t) {
        // After the first entry: the user moves it away, which rewrites the sections from the model.
        if (++added != 1) return;
        catalogue.entries(Side::Scanned).clear();
        TIniFile ini(dir.file("set.ini"));
        ini.EraseSection("Common");
        ini.EraseSection("CommonTitles");
        ini.Release();
    };
    scan({"*.mp3"}, {dir.file("music")});
    TIniFile ini(dir.file("set.ini"));
    std::vector<std::string> lines;
    ini.ReadSectionValues("Common", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"l0=" + music("B") + "/", "l1=" + music("C") + "/"}));
}

// A rescan: of the old Scanned playlists, the ones the scan finds music for again are written
// anew, the one another side holds stays as it was, the one whose folder lost its music is gone
// once the scan has ended; and a press with nothing to scan deletes the old ones at once.
TEST_F(ScanTest, OldScannedPlaylistsGoUnlessWrittenAgainOrHeldElsewhere) {
    for (const bool withKinds : {true, false}) {
        SCOPED_TRACE(withKinds);
        touch("Again/a.mp3");
        dir.write("music/Again/PlayList.m3u", "old.mp3\r\n");
        dir.write("music/Silent/PlayList.m3u", "old.mp3\r\n");
        dir.write("music/Kept/PlayList.m3u", "old.mp3\r\n");
        catalogue.clear(Side::Scanned);
        catalogue.clear(Side::Left);
        for (const char* f : {"Again", "Silent", "Kept"}) catalogue.add(Side::Scanned, music(f) + "/", f);
        catalogue.add(Side::Left, music("kept") + "/", "Kept");
        const auto outcome = scan(withKinds ? std::vector<std::string>{"*.mp3"} : std::vector<std::string>{},
                                  {dir.file("music")});
        finished = false;
        EXPECT_EQ(outcome, withKinds ? ScanCommand::Outcome::Ready : ScanCommand::Outcome::NoKinds);
        if (withKinds) {
            EXPECT_EQ(dir.read("music/Again/PlayList.m3u"), music("Again/a.mp3") + "\r\n");
            EXPECT_FALSE(std::filesystem::exists(music("Silent/PlayList.m3u")));
        } else {
            // Refused: the old playlists stay with the Scanned side that still lists them.
            EXPECT_EQ(dir.read("music/Again/PlayList.m3u"), "old.mp3\r\n");
            EXPECT_EQ(dir.read("music/Silent/PlayList.m3u"), "old.mp3\r\n");
        }
        EXPECT_EQ(dir.read("music/Kept/PlayList.m3u"), "old.mp3\r\n");
    }
}

// The clean-up deletes an old Scanned folder's playlist under whichever name it holds.
TEST_F(ScanTest, CleanUpDeletesTheUtf8PlaylistToo) {
    dir.write("music/Silent8/PlayList.m3u8", "old.mp3\r\n");
    dir.write("music/Both/PlayList.m3u", "old.mp3\r\n");
    dir.write("music/Both/PlayList.m3u8", "old.mp3\r\n");
    dir.write("music/Held8/PlayList.m3u8", "old.mp3\r\n");
    touch("Other/a.mp3");
    for (const char* f : {"Silent8", "Both", "Held8"}) catalogue.add(Side::Scanned, music(f) + "/", f);
    catalogue.add(Side::Right, music("Held8") + "/", "Held8");
    ASSERT_EQ(scan({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Ready);
    EXPECT_FALSE(std::filesystem::exists(music("Silent8/PlayList.m3u8")));
    EXPECT_FALSE(std::filesystem::exists(music("Both/PlayList.m3u")));
    EXPECT_FALSE(std::filesystem::exists(music("Both/PlayList.m3u8")));
    EXPECT_EQ(dir.read("music/Held8/PlayList.m3u8"), "old.mp3\r\n");
}

// Users who sync or back up their music folders see no churn: a rescan that finds what the last
// one found leaves set.ini as it was, inode and time, whether or not other sections come before
// its own. A rescan that finds less does write it.
TEST_F(ScanTest, ARescanThatFindsTheSameLeavesSetIniAlone) {
    for (const char* f : {"A", "B", "C"}) touch(std::string(f) + "/01.mp3");
    for (const bool optionsFirst : {false, true}) {
        SCOPED_TRACE(optionsFirst);
        ASSERT_EQ(scan({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Ready);
        finished = false;
        ASSERT_FALSE(error);
        if (optionsFirst) dir.write("set.ini", "[Options]\r\nMP3=1\r\n" + dir.read("set.ini"));
        const std::string before = dir.read("set.ini");
        // An hour old, so that a rewrite shows in the time even within one tick of the clock.
        std::filesystem::last_write_time(dir.file("set.ini"),
                                         std::filesystem::last_write_time(dir.file("set.ini")) - std::chrono::hours(1));
        struct stat old{};
        ASSERT_EQ(::stat(dir.file("set.ini").c_str(), &old), 0);

        ASSERT_EQ(scan({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Ready);
        finished = false;
        struct stat now{};
        ASSERT_EQ(::stat(dir.file("set.ini").c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, old.st_ino);
        EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
        EXPECT_EQ(dir.read("set.ini"), before);
        EXPECT_EQ(scanned().size(), 3u);
    }
    std::filesystem::remove_all(music("B"));
    ASSERT_EQ(scan({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Ready);
    TIniFile ini(dir.file("set.ini"));
    std::vector<std::string> lines;
    ini.ReadSectionValues("Common", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"l0=" + music("A") + "/", "l1=" + music("C") + "/"}));
}

// A scanned folder that someone later replaced by a link to another folder: the clean-up of the
// old Scanned playlists deletes through the folder the catalogue names, never through the link,
// so the playlist of the folder the link points to (held on the Left side) stays. A read-only
// old playlist stays too. Both with a scan and with a press that has nothing to scan.
TEST_F(ScanTest, CleanUpLeavesPlaylistsBehindALinkAndReadOnlyOnes) {
    for (const bool withKinds : {true, false}) {
        SCOPED_TRACE(withKinds);
        TempDir d;
        d.write("Held/PlayList.m3u", "held.mp3\r\n");
        d.write("Locked/PlayList.m3u", "locked.mp3\r\n");
        std::filesystem::permissions(d.file("Locked/PlayList.m3u"), std::filesystem::perms::owner_read);
        std::filesystem::create_directory_symlink(d.file("Held"), d.file("Swapped"));
        touch("a.mp3");
        catalogue.clear(Side::Scanned);
        catalogue.clear(Side::Left);
        catalogue.add(Side::Scanned, d.file("Swapped") + "/", "Swapped");
        catalogue.add(Side::Scanned, d.file("Locked") + "/", "Locked");
        catalogue.add(Side::Left, d.file("Held") + "/", "Held");
        scan(withKinds ? std::vector<std::string>{"*.mp3"} : std::vector<std::string>{}, {dir.file("music")});
        finished = false;
        EXPECT_EQ(d.read("Held/PlayList.m3u"), "held.mp3\r\n");
        EXPECT_EQ(d.read("Locked/PlayList.m3u"), "locked.mp3\r\n");
    }
}

namespace {

// The scan's pieces driven in order without the finder, with the program's own playlist writer,
// so a test can change the disk between a folder's listing and its playlist.
struct DirectScan {
    Catalogue& catalogue;
    TFileFinder& finder;
    std::string ini;
    ScanCommand cmd{catalogue, ini, finder, CachedPlaylistWriter()};
    std::vector<std::string> reasons() const {
        std::vector<std::string> out;
        for (const SkippedItem& s : cmd.Skipped()) out.push_back(s.path + ": " + s.reason);
        return out;
    }
};

}  // namespace

// A folder swapped for a link between its listing and its playlist: the playlist is not
// written into the folder the link points to; the folder is skipped with the reason.
TEST_F(ScanTest, AFolderSwappedForALinkBeforeItsPlaylistIsSkipped) {
    touch("A/a.mp3");
    dir.write("Held/PlayList.m3u", "held.mp3\r\n");
    DirectScan direct{catalogue, finder, dir.file("set.ini")};
    direct.cmd.Check(music("A/a.mp3"));
    std::filesystem::rename(music("A"), music("A.moved"));
    std::filesystem::create_directory_symlink(dir.file("Held"), music("A"));
    EXPECT_FALSE(direct.cmd.EndOfRun());
    EXPECT_EQ(dir.read("Held/PlayList.m3u"), "held.mp3\r\n");
    EXPECT_FALSE(std::filesystem::exists(music("A.moved/PlayList.m3u")));
    EXPECT_TRUE(scanned().empty());
    ASSERT_EQ(direct.cmd.Skipped().size(), 1u);
    EXPECT_EQ(direct.cmd.Skipped()[0].why, SkippedItem::Why::PlaylistNotWritten);
    EXPECT_NE(direct.reasons()[0].find(music("A") + ": Cannot write"), std::string::npos) << direct.reasons()[0];
    EXPECT_NE(direct.reasons()[0].find("symbolic link"), std::string::npos) << direct.reasons()[0];
}

// Through the finder, each subfolder's playlist goes into the folder the walk listed, by the
// handle it opened it with: a folder swapped for a link after the walk passed it still gets its
// playlist, where it now stands, and the folder the link points to is not written through.
// The root, which the walk may reach through a link, is written by its path. The writer is told
// what the walk's listing held under the playlist's name there (the writer's use of it is tested
// with the replacement itself). No handle is left open after the scan.
TEST_F(ScanTest, AFolderSwappedForALinkAfterTheWalkGetsItsPlaylistWhereTheWalkFoundIt) {
    touch("r.mp3");
    touch("A/a.mp3");
    touch("B/b.mp3");
    dir.write("music/B/PlayList.m3u", music("B/old.mp3") + "\r\n");
    dir.write("Held/PlayList.m3u", "held.mp3\r\n");
    std::map<std::string, std::string> throughHandle;
    const PlaylistWriter real = CachedPlaylistWriter();
    ScanCommand swapping(catalogue, dir.file("set.ini"), finder,
                         [&](const std::string& folder, const std::vector<std::string>& paths,
                             const WalkedFolder* walked, const PlaylistForm& form, PlaylistHelpers helpers) {
                             throughHandle[folder] =
                                 !walked ? "path"
                                 : walked->playlist == platform::Presence::NotListed  ? "handle, not listed"
                                 : walked->playlist == platform::Presence::ListedFile ? "handle, listed file"
                                                                                      : "handle, unknown";
                             if (folder == music("A") + "/") {
                                 std::filesystem::rename(music("A"), music("A.moved"));
                                 std::filesystem::create_directory_symlink(dir.file("Held"), music("A"));
                                 // A playlist made after the listing, which saw none: replaced.
                                 dir.write("music/A.moved/PlayList.m3u", "planted.mp3\r\n");
                             }
                             real(folder, paths, walked, form, helpers);
                         });
    swapping.Connect(handOver, [this](std::exception_ptr e) {
        finished = true;
        error = e;
    });
    ASSERT_EQ(swapping.Prepare({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Ready);
    swapping.Start();
    handOver.ServeUntil([this] { return finished; });
    ASSERT_FALSE(error);
    EXPECT_EQ(throughHandle, (std::map<std::string, std::string>{{music(""), "path"},
                                                                 {music("A") + "/", "handle, not listed"},
                                                                 {music("B") + "/", "handle, listed file"}}));
    EXPECT_EQ(dir.read("Held/PlayList.m3u"), "held.mp3\r\n");
    EXPECT_EQ(dir.read("music/A.moved/PlayList.m3u"), music("A/a.mp3") + "\r\n");
    EXPECT_EQ(dir.read("music/B/PlayList.m3u"), music("B/b.mp3") + "\r\n");
    EXPECT_EQ(dir.read("music/PlayList.m3u"), music("r.mp3") + "\r\n");
    EXPECT_TRUE(swapping.Skipped().empty());
    EXPECT_EQ(quavette::testing::OpenDescriptorsUnder(dir.file("music")), 0);
}

// A read-only playlist is not replaced by a scan: its folder is skipped, saying so.
TEST_F(ScanTest, AReadOnlyPlaylistIsKeptAndItsFolderSkipped) {
    touch("A/a.mp3");
    touch("B/b.mp3");
    dir.write("music/A/PlayList.m3u", "mine.mp3\r\n");
    std::filesystem::permissions(music("A/PlayList.m3u"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    DirectScan direct{catalogue, finder, dir.file("set.ini")};
    direct.cmd.Check(music("A/a.mp3"));
    direct.cmd.Check(music("B/b.mp3"));
    EXPECT_FALSE(direct.cmd.EndOfRun());
    EXPECT_EQ(dir.read("music/A/PlayList.m3u"), "mine.mp3\r\n");
    EXPECT_EQ(dir.read("music/B/PlayList.m3u"), music("B/b.mp3") + "\r\n");
    EXPECT_EQ(scanned(), (std::vector<Entryish>{{music("B") + "/", "B"}}));
    ASSERT_EQ(direct.reasons().size(), 1u);
    EXPECT_NE(direct.reasons()[0].find("read-only"), std::string::npos) << direct.reasons()[0];
}

// A root the user chose through a link (~/Music pointing at another disk) is resolved once, at
// the press: the walk, the catalogue and the playlists then name the real folders, so no write
// later goes through a link.
TEST_F(ScanTest, ARootChosenThroughALinkIsScannedAtItsRealPlace) {
    dir.write("disk/Music/A/a.mp3", "x");
    std::filesystem::create_directory_symlink(dir.file("disk/Music"), dir.file("Music"));
    DirectScan direct{catalogue, finder, dir.file("set.ini")};
    ASSERT_EQ(direct.cmd.Prepare({"*.mp3"}, {dir.file("Music")}), ScanCommand::Outcome::Ready);
    bool done = false;
    direct.cmd.Connect(handOver, [&](std::exception_ptr) { done = true; });
    direct.cmd.Start();
    handOver.ServeUntil([&] { return done; });
    EXPECT_TRUE(direct.reasons().empty()) << direct.reasons()[0];
    EXPECT_EQ(scanned(), (std::vector<Entryish>{{dir.file("disk/Music/A") + "/", "A"}}));
    EXPECT_EQ(dir.read("disk/Music/A/PlayList.m3u"), dir.file("disk/Music/A/a.mp3") + "\r\n");
}

TEST_F(ScanTest, CountsFoldersSearchedFilesAndPlaylistsOverAllRoots) {
    touch("one/A/a.mp3");
    touch("one/A/b.mp3");
    touch("one/A/cover.jpg");
    touch("one/Empty/notes.txt");
    touch("two/B/c.mp3");
    scan({"*.mp3"}, {music("one"), music("two")});
    // one, one/A, one/Empty, two, two/B
    EXPECT_EQ(cmd.FoldersSearched(), 5u);
    EXPECT_EQ(cmd.FilesSeen(), 3u);
    EXPECT_EQ(cmd.PlaylistsWritten(), 2u);
    EXPECT_FALSE(cmd.Cancelled());
    // A new scan counts from nothing.
    finished = false;
    scan({"*.mp3"}, {music("two")});
    EXPECT_EQ(cmd.FoldersSearched(), 2u);
    EXPECT_EQ(cmd.PlaylistsWritten(), 1u);
}

// Cancel during the first entry's flush (the finder is then reporting the second folder): the
// second folder is finished, nothing after it, no further root; what was written is a whole
// Scanned side, and the old playlists that were not written again are all kept.
TEST_F(ScanTest, CancelFinishesTheFolderAtHandAndKeepsTheOldPlaylists) {
    constexpr int kFolders = 30;
    std::string oldIni = "[Common]\r\n";
    for (int i = 0; i < kFolders; ++i) {
        const std::string name = "Album " + std::to_string(i);
        touch(name + "/1.mp3");
        touch(name + "/2.mp3");
        dir.write("music/" + name + "/PlayList.m3u", "old.mp3\r\n");
        catalogue.add(Side::Scanned, music(name) + "/", name);
        oldIni += "l" + std::to_string(i) + "=" + music(name) + "/\r\n";
    }
    touch("second root/Z/z.mp3");
    dir.write("set.ini", oldIni);
    cmd.OnEntryAdded = [this](std::size_t index) {
        if (index == 0) cmd.Cancel();
    };
    ASSERT_EQ(scan({"*.mp3"}, {dir.file("music"), music("second root")}), ScanCommand::Outcome::Ready);
    ASSERT_FALSE(error);
    EXPECT_TRUE(cmd.Cancelled());
    EXPECT_FALSE(cmd.Running());
    ASSERT_EQ(scanned().size(), 2u);
    EXPECT_EQ(cmd.PlaylistsWritten(), 2u);
    EXPECT_LT(cmd.FoldersSearched(), static_cast<std::size_t>(kFolders));
    FlushAllIniFiles();
    TIniFile ini(dir.file("set.ini"));
    Catalogue stored;
    stored.load(ini);
    std::vector<Entryish> storedScanned;
    for (const Entry& e : stored.entries(Side::Scanned)) storedScanned.push_back({e.folder, e.title});
    EXPECT_EQ(storedScanned, scanned());
    int rewritten = 0, kept = 0;
    for (int i = 0; i < kFolders; ++i) {
        const std::string name = "Album " + std::to_string(i);
        const std::string playlist = dir.read("music/" + name + "/PlayList.m3u");
        if (playlist == "old.mp3\r\n") {
            ++kept;
        } else {
            // A flushed folder's playlist lists the whole folder.
            EXPECT_EQ(playlist, music(name + "/1.mp3") + "\r\n" + music(name + "/2.mp3") + "\r\n");
            ++rewritten;
        }
    }
    EXPECT_EQ(rewritten, 2);
    EXPECT_EQ(kept, kFolders - 2);
    EXPECT_FALSE(std::filesystem::exists(music("second root/Z/PlayList.m3u")));
    // Cancel after the end changes nothing.
    cmd.Cancel();
    EXPECT_EQ(scanned().size(), 2u);
}

TEST_F(ScanTest, CancelBetweenTwoRootsStartsNoOther) {
    touch("one/A/a.mp3");
    touch("two/B/b.mp3");
    // The cancel comes once the first root's walk is over and before its end is handled.
    int ends = 0;
    finder.SetOnEndScan([this, &ends, wired = finder.OnEndScan()](TCustomFileFinder& sender, bool terminated) {
        if (++ends == 1) {
            EXPECT_FALSE(sender.Busy());
            handOver.Call([this] { cmd.Cancel(); });
        }
        wired(sender, terminated);
    });
    ASSERT_EQ(scan({"*.mp3"}, {music("one"), music("two")}), ScanCommand::Outcome::Ready);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(cmd.Cancelled());
    EXPECT_FALSE(cmd.Running());
    // The first root's last folder is flushed; the second root is never walked.
    EXPECT_EQ(scanned(), (std::vector<Entryish>{{music("one/A") + "/", "A"}}));
    EXPECT_FALSE(std::filesystem::exists(music("two/B/PlayList.m3u")));
}

namespace {

// Calls go to the real hand-over; posted tasks are kept for the test to run when it chooses,
// so a catch-up can be told apart from the end of the run.
class PostKeeper : public IHandOver {
public:
    explicit PostKeeper(IHandOver& real) : real_(real) {}
    void Call(const std::function<void()>& task) override { real_.Call(task); }
    void Post(std::function<void()> task) override {
        {
            std::lock_guard<std::mutex> g(lock_);
            posted_.push_back(std::move(task));
        }
        cv_.notify_all();
    }
    void PostSteps(std::function<bool()> step) override { real_.PostSteps(std::move(step)); }
    void ServeUntil(const std::function<bool()>& done) override { real_.ServeUntil(done); }
    void Wake() override { real_.Wake(); }
    bool OnMainThread() const override { return real_.OnMainThread(); }

    // Main thread: waits for the next posted task (giving up after `patience`) and runs it.
    bool RunNextPosted(std::chrono::seconds patience) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> g(lock_);
            if (!cv_.wait_for(g, patience, [&] { return !posted_.empty(); })) return false;
            task = std::move(posted_.front());
            posted_.erase(posted_.begin());
        }
        task();
        return true;
    }

private:
    IHandOver& real_;
    std::mutex lock_;
    std::condition_variable cv_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace

// set.ini catches up with the Scanned entries while the scan is still running, with nobody but
// the scan itself asking for it: the caller keeps no timer.
TEST(ScanCatchUp, TheScanWritesSetIniItselfWhileItRuns) {
    TempDir dir;
    dir.write("music/A/01.mp3", "x");
    TaskQueueHandOver handOver;
    PostKeeper keeper(handOver);
    TFileFinder finder{handOver};
    Catalogue catalogue;
    TestWriter writer;
    const std::string ini = dir.file("set.ini");
    ScanCommand cmd{catalogue, ini, finder, writer.fn()};
    bool finished = false;
    cmd.Connect(keeper, [&](std::exception_ptr) { finished = true; });
    ASSERT_EQ(cmd.Prepare({"*.mp3"}, {dir.file("music/A")}), ScanCommand::Outcome::Ready);
    cmd.Start();
    // The walk's end waits for the main thread; meanwhile two folders are found and the first
    // one is finished, its keys left pending.
    cmd.Check(dir.file("music/A/01.mp3"));
    cmd.Check(dir.file("music/B/01.mp3"));
    ASSERT_EQ(catalogue.count(Side::Scanned), 1u);
    const std::string key = "l0=" + dir.file("music/A/");
    for (int tick = 0; dir.read("set.ini").find(key) == std::string::npos; ++tick) {
        ASSERT_LT(tick, 1000) << "set.ini never caught up";
        ASSERT_TRUE(keeper.RunNextPosted(std::chrono::seconds(10))) << "the scan asked for no catch-up";
    }
    EXPECT_TRUE(cmd.Running());
    EXPECT_FALSE(finished);
    handOver.ServeUntil([&] { return finished; });
    EXPECT_NE(dir.read("set.ini").find("l1=" + dir.file("music/B/")), std::string::npos);
}

// A rescan of a library that did not change writes no playlist: each is the same file with
// the same modification time, and none is deleted as an old Scanned one, since the new
// Scanned side holds them all again. A folder whose music changed gets its new playlist.
TEST(ScanRescan, AnUnchangedFolderKeepsItsPlaylistFileAndAChangedOneIsReplaced) {
    TempDir dir;
    for (const char* f : {"music/A/a.mp3", "music/A/B/b.mp3", "music/C/c.mp3"}) dir.write(f, "x");
    TaskQueueHandOver handOver;
    TFileFinder finder{handOver};
    Catalogue catalogue;
    ScanCommand cmd{catalogue, dir.file("set.ini"), finder,
                    CachedPlaylistWriter()};
    bool finished = false;
    std::exception_ptr error;
    cmd.Connect(handOver, [&](std::exception_ptr e) {
        finished = true;
        error = e;
    });
    const auto scan = [&] {
        finished = false;
        ASSERT_EQ(cmd.Prepare({"*.mp3"}, {dir.file("music")}), ScanCommand::Outcome::Ready);
        cmd.Start();
        handOver.ServeUntil([&] { return finished; });
        ASSERT_FALSE(error);
    };
    // Inode and modification time, the time set an hour back so that a rewrite shows.
    const auto aged = [&](const std::string& rel) {
        const std::string path = dir.file(rel);
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        return std::make_pair(st.st_ino, std::filesystem::last_write_time(path));
    };
    const auto state = [&](const std::string& rel) {
        struct stat st {};
        EXPECT_EQ(::lstat(dir.file(rel).c_str(), &st), 0) << rel;
        return std::make_pair(st.st_ino, std::filesystem::last_write_time(dir.file(rel)));
    };

    scan();
    const std::vector<std::string> playlists = {"music/A/PlayList.m3u", "music/A/B/PlayList.m3u", "music/C/PlayList.m3u"};
    std::map<std::string, std::pair<ino_t, std::filesystem::file_time_type>> before;
    for (const std::string& p : playlists) before[p] = aged(p);
    const auto entries = catalogue.entries(Side::Scanned);
    ASSERT_EQ(entries.size(), 3u);

    scan();
    for (const std::string& p : playlists) EXPECT_EQ(state(p), before[p]) << p;
    EXPECT_EQ(catalogue.entries(Side::Scanned).size(), 3u);

    dir.write("music/C/d.mp3", "x");
    scan();
    EXPECT_EQ(state("music/A/PlayList.m3u"), before["music/A/PlayList.m3u"]);
    EXPECT_EQ(state("music/A/B/PlayList.m3u"), before["music/A/B/PlayList.m3u"]);
    EXPECT_NE(state("music/C/PlayList.m3u").first, before["music/C/PlayList.m3u"].first);
    EXPECT_EQ(dir.read("music/C/PlayList.m3u"),
              dir.file("music/C/c.mp3") + "\r\n" + dir.file("music/C/d.mp3") + "\r\n");
}
