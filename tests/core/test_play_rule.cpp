#include "TempDir.h"
#include "catalogue/Play.h"
#include "platform/Opener.h"
#include "platform/Platform.h"
#include "playlist/Playlist.h"

#include <gtest/gtest.h>

#include <set>

using namespace quavette;
using quavette::testing::TempDir;

namespace {

struct Recording final : platform::IOpener {
    std::vector<std::string> opened;
    std::set<std::string> gone;
    bool Open(const std::string& target, const std::string&) override {
        opened.push_back(target);
        return !gone.contains(target);
    }
};

}  // namespace

// Every ticked entry is tried, Left, Right, Scanned, each from the top; those that could not be
// opened come back in that order, and a failure stops nothing.
TEST(PlayTicked, TriesEveryTickedEntryAndReturnsThoseNotOpened) {
    // Folders in the system's own form (a separator at the end), none of them on disk.
    auto folder = [](const char* name) { return std::string(1, platform::kSeparator) + name + platform::kSeparator; };
    auto playlist = [&](const char* name) { return PlaylistPath(folder(name)); };
    Catalogue c;
    for (const char* f : {"l0", "l1"}) c.add(Side::Left, folder(f), "");
    for (const char* f : {"r0"}) c.add(Side::Right, folder(f), "");
    for (const char* f : {"s0", "s1"}) c.add(Side::Scanned, folder(f), "");
    c.entries(Side::Scanned)[1].ticked = true;
    c.entries(Side::Left)[0].ticked = true;
    c.entries(Side::Left)[1].ticked = true;
    c.entries(Side::Right)[0].ticked = true;
    Recording opener;
    opener.gone = {playlist("l0"), playlist("s1")};
    EXPECT_EQ(PlayTicked(c, opener), (std::vector<std::string>{playlist("l0"), playlist("s1")}));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{playlist("l0"), playlist("l1"), playlist("r0"), playlist("s1")}));
    opener.gone.clear();
    EXPECT_TRUE(PlayTicked(c, opener).empty());
}

#ifndef _WIN32
// A playlist that is not there is refused before anything is started for it.
TEST(SystemOpener, RefusesAFileThatIsNotThere) {
    TempDir dir;
    EXPECT_FALSE(platform::SystemOpener().Open(dir.file("PlayList.m3u"), dir.path().string()));
}
#endif
