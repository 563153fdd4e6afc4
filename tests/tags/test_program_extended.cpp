// The program layer with extended lines from real tags: its Delete selected knows the program's
// own extended playlist by the tag cache, as its scan does, and keeps a hand-made one.
#include "TempDir.h"
#include "finder/HandOver.h"
#include "platform/Opener.h"
#include "program/Program.h"
#include "tags/TestAudio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quavette;
using quavette::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Reports success and opens nothing, so no real player is started.
struct NoPlayer : platform::IOpener {
    bool Open(const std::string&, const std::string&) override { return true; }
};

// ServeUntil below stops once this flag is set.
struct Ended : QuietListener {
    void ScanEnded(const std::vector<Notice>&) override { over = true; }
    bool over = false;
};

// Raw bytes, so the CRLF line ends are compared as written; a missing file gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(ProgramExtended, DeleteSelectedRemovesTheOwnExtendedPlaylistAndKeepsAHandMadeOne) {
    TempDir dir;
    const std::string music = dir.file("music") + "/";
    fs::create_directories(music + "Ours");
    fs::create_directories(music + "Mine");
    MakeTaggedWav(music + "Ours/a.wav", 2, "Nina Simone", "Feeling Good");
    MakeTaggedWav(music + "Mine/b.wav", 1, "Nina Simone", "Sinnerman");
    // Its title text comes from no tag, so it cannot pass for the program's own extended form.
    const std::string mine = "#EXTM3U\r\n#EXTINF:1,My own words\r\n" + music + "Mine/b.wav\r\n";
    std::ofstream(music + "Mine/PlayList.m3u", std::ios::binary) << mine;
    std::ofstream(dir.file("set.ini"), std::ios::binary)
        << "[list2]\r\nl0=" + music + "Mine/\r\n[edit1]\r\nl1=Mine\r\n";

    TaskQueueHandOver handOver;
    NoPlayer player;
    Ended ended;
    ProgramSetup setup;
    setup.settingsFile = dir.file("set.ini");
    setup.handOver = &handOver;
    setup.opener = &player;
    // No drives, so only the folders set below are scanned.
    setup.drives = [] { return std::vector<std::string>{}; };
    setup.startUpPlace = dir.file("autostart");
    setup.tagCacheFile = dir.file("tags.sqlite");
    setup.homeFolder = dir.file("");
    setup.musicFolder = music;
    Program p(setup);
    p.AddListener(ended);
    p.Load();
    // The form asks for extended lines, as the #EXTINF check below shows.
    p.SetForm(PlaylistForm{false, false, true});
    p.SetLocation(ScanLocation::Folders);
    p.SetFolders({music});
    p.StorePreferences();
    ASSERT_EQ(p.StartScan(), std::nullopt);
    // The scan's handed-over calls run on this thread only while served here; ended.over stops the
    // loop.
    handOver.ServeUntil([&] { return ended.over; });
    ASSERT_EQ(p.Entries(Side::Scanned).size(), 1u);
    // The 2 is a.wav's length in seconds; the text is artist - title from its tags.
    ASSERT_NE(slurp(music + "Ours/PlayList.m3u").find("#EXTINF:2,Nina Simone - Feeling Good"), std::string::npos);

    // Tagged anew since: only the cache's memory still knows the playlist for the program's.
    MakeTaggedWav(music + "Ours/a.wav", 2, "Nina Simone", "Ne me quitte pas");
    // Both sides' first rows are ticked; afterwards both lists must be empty.
    p.SetTicked(Side::Left, 0, true);
    p.SetTicked(Side::Scanned, 0, true);
    ASSERT_TRUE(p.BeginDeleteSelected());
    // Each slice gets an unbounded deadline, so every slice runs to its end until the deletion
    // reports it is done.
    while (!p.DeleteSelectedSlice(std::chrono::steady_clock::time_point::max())) {
    }
    EXPECT_TRUE(p.Entries(Side::Left).empty());
    EXPECT_TRUE(p.Entries(Side::Scanned).empty());
    // Ours's playlist goes even though its text no longer matches the new tags.
    EXPECT_FALSE(fs::exists(music + "Ours/PlayList.m3u"));
    // The hand-made playlist stays byte for byte.
    EXPECT_EQ(slurp(music + "Mine/PlayList.m3u"), mine);
    p.Close(std::nullopt);
}
