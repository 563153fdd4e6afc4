#include "TempDir.h"
#include "catalogue/Play.h"
#include "platform/Opener.h"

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
    Catalogue c;
    for (const char* f : {"/l0/", "/l1/"}) c.add(Side::Left, f, "");
    for (const char* f : {"/r0/"}) c.add(Side::Right, f, "");
    for (const char* f : {"/s0/", "/s1/"}) c.add(Side::Scanned, f, "");
    c.entries(Side::Scanned)[1].ticked = true;
    c.entries(Side::Left)[0].ticked = true;
    c.entries(Side::Left)[1].ticked = true;
    c.entries(Side::Right)[0].ticked = true;
    Recording opener;
    opener.gone = {"/l0/PlayList.m3u", "/s1/PlayList.m3u"};
    EXPECT_EQ(PlayTicked(c, opener), (std::vector<std::string>{"/l0/PlayList.m3u", "/s1/PlayList.m3u"}));
    EXPECT_EQ(opener.opened,
              (std::vector<std::string>{"/l0/PlayList.m3u", "/l1/PlayList.m3u", "/r0/PlayList.m3u", "/s1/PlayList.m3u"}));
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
