// The program as a front end drives it, with no window: every command through the Program
// alone, set.ini and the playlists checked on disk.
#include "TempDir.h"
#include "catalogue/CatalogueStore.h"
#include "finder/HandOver.h"
#include "platform/Opener.h"
#include "program/InstanceName.h"
#include "program/Program.h"
#include "program/Texts.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace quavette;
using quavette::testing::TempDir;

namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << "not really music";
}

class RecordingOpener : public platform::IOpener {
public:
    bool Open(const std::string& target, const std::string&) override {
        opened.push_back(target);
        return !refuse;
    }
    std::vector<std::string> opened;
    bool refuse = false;
};

// What a view would have redrawn, by kind of call.
class Heard : public ProgramListener {
public:
    void SideChanged(Side side) override { ++sides[side]; }
    void EntryMoved(std::size_t row, Side to) override { moves.emplace_back(row, to); }
    void TitleChanged(Side side, std::size_t) override { ++titles[side]; }
    void TicksChanged(Side side) override { ++ticks[side]; }
    void ScannedGrew() override { ++grew; }
    void PreferencesChanged() override { ++preferences; }
    void ScanRunning(bool on) override { running.push_back(on); }
    void ScanEnded(const std::vector<Notice>& n) override {
        ended = n;
        over = true;
    }
    std::map<Side, int> sides, titles, ticks;
    std::vector<std::pair<std::size_t, Side>> moves;
    int grew = 0, preferences = 0;
    std::vector<bool> running;
    std::vector<Notice> ended;
    bool over = false;
};

// The sides as set.ini holds them on disk, read through a copy the program has not cached.
Catalogue onDisk(const TempDir& dir) {
    static int copies = 0;
    const std::string copy = dir.file("copy-" + std::to_string(copies++) + ".ini");
    fs::copy_file(dir.file("set.ini"), copy, fs::copy_options::overwrite_existing);
    TIniFile ini(copy);
    Catalogue c;
    c.load(ini);
    ini.Release();
    return c;
}

std::vector<std::string> folders(const Catalogue& c, Side side) {
    std::vector<std::string> out;
    for (const Entry& e : c.entries(side)) out.push_back(e.folder);
    return out;
}

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() {
        music = dir.file("music") + "/";
        for (const char* f : {"A/a.mp3", "A/b.mp3", "B/c.mp3", "C/d.wav", "C/notes.txt"}) touch(music + f);
    }

    std::unique_ptr<Program> start() {
        ProgramSetup setup;
        setup.settingsFile = dir.file("set.ini");
        setup.handOver = &handOver;
        setup.opener = &opener;
        setup.drives = [] { return std::vector<std::string>{}; };
        setup.startUpPlace = dir.file("autostart");
        setup.tagCacheFile = dir.file("tags.sqlite");
        setup.homeFolder = dir.file("");
        setup.musicFolder = music;
        auto p = std::make_unique<Program>(setup);
        p->AddListener(heard);
        p->Load();
        return p;
    }

    void scan(Program& p) {
        heard.over = false;
        ASSERT_EQ(p.StartScan(), std::nullopt);
        handOver.ServeUntil([this] { return heard.over; });
    }

    // Delete selected as a front end runs it: slice after slice until it is over.
    static void deleteSelected(Program& p) {
        ASSERT_TRUE(p.BeginDeleteSelected());
        bool over = p.DeleteSelectedSlice(std::chrono::steady_clock::now(), 1);
        while (!over) over = p.DeleteSelectedSlice(std::chrono::steady_clock::now(), 1);
        EXPECT_FALSE(p.DeletingSelected());
    }

    TempDir dir;
    std::string music;
    TaskQueueHandOver handOver;
    RecordingOpener opener;
    Heard heard;
};

TEST_F(ProgramTest, AWholeJourneyLeavesOnDiskWhatTheUserDid) {
    auto p = start();
    p->SetLocation(ScanLocation::Folders);
    p->SetFolders({music});
    p->StorePreferences();

    // Create: the folder window lists the ticked kinds and opens at the music.
    const CreateStart create = p->BeginCreate();
    ASSERT_FALSE(create.refusal);
    EXPECT_EQ(create.startFolder, music);
    EXPECT_NE(std::find(create.patterns.begin(), create.patterns.end(), "*.mp3"), create.patterns.end());
    auto name = p->WriteCreatedPlaylist(music + "A", {"a.mp3", "b.mp3"});
    ASSERT_TRUE(name);
    EXPECT_EQ(name->Folder(), music + "A/");
    EXPECT_EQ(name->ProposedTitle(), "A");
    EXPECT_FALSE(name->Confirm("Album A")) << "OK does nothing before a side is chosen";
    name->Choose(Side::Left);
    name->Choose(Side::Right);  // the first choice holds
    EXPECT_TRUE(name->Confirm("Album A"));
    name->Close("Album A");
    EXPECT_EQ(slurp(music + "A/PlayList.m3u"), music + "A/a.mp3\r\n" + music + "A/b.mp3\r\n");
    EXPECT_EQ(folders(onDisk(dir), Side::Left), std::vector<std::string>{music + "A/"});
    EXPECT_EQ(onDisk(dir).entries(Side::Left)[0].title, "Album A");

    // Scan: every music folder gets its playlist and a Scanned entry, in walk order.
    scan(*p);
    EXPECT_EQ(heard.ended, (std::vector<Notice>{{Notice::Kind::Information, "Searching complete!"}}));
    EXPECT_EQ(heard.running, (std::vector<bool>{true, false}));
    EXPECT_EQ(folders(p->catalogue(), Side::Scanned), (std::vector<std::string>{music + "A/", music + "B/", music + "C/"}));
    EXPECT_EQ(folders(onDisk(dir), Side::Scanned), folders(p->catalogue(), Side::Scanned));
    EXPECT_TRUE(fs::exists(music + "B/PlayList.m3u"));
    EXPECT_EQ(slurp(music + "C/PlayList.m3u"), music + "C/d.wav\r\n");

    // Move: Z sends B to the Right side, on disk too.
    EXPECT_TRUE(p->MoveScanned(music + "B/", Side::Right));
    EXPECT_EQ(heard.moves, (std::vector<std::pair<std::size_t, Side>>{{1, Side::Right}}));
    EXPECT_EQ(folders(onDisk(dir), Side::Right), std::vector<std::string>{music + "B/"});
    EXPECT_EQ(folders(onDisk(dir), Side::Scanned), (std::vector<std::string>{music + "A/", music + "C/"}));
    EXPECT_FALSE(p->MoveScanned(music + "B/", Side::Left)) << "no longer on the Scanned side";

    // Play: the ticked playlists go to the player; Hide selection takes the ticks off.
    p->SetSelectNone(true);
    p->SetTicked(Side::Left, 0, true);
    const PlayOutcome played = p->Play();
    EXPECT_FALSE(played.notice);
    EXPECT_EQ(opener.opened, std::vector<std::string>{music + "A/PlayList.m3u"});
    EXPECT_FALSE(p->Entries(Side::Left)[0].ticked);

    // Delete selected: B's entry and its playlist go; nothing else does.
    p->SetTicked(Side::Right, 0, true);
    deleteSelected(*p);
    EXPECT_FALSE(fs::exists(music + "B/PlayList.m3u"));
    EXPECT_TRUE(fs::exists(music + "A/PlayList.m3u"));
    EXPECT_TRUE(onDisk(dir).entries(Side::Right).empty());
    EXPECT_EQ(folders(onDisk(dir), Side::Left), std::vector<std::string>{music + "A/"});

    // Delete all empties Left and Right; the Scanned side stays.
    p->DeleteAll();
    EXPECT_TRUE(onDisk(dir).entries(Side::Left).empty());
    EXPECT_EQ(onDisk(dir).entries(Side::Scanned).size(), 2u);

    // A restart finds what the last run left.
    p->Close(WindowPlace{10, 20, 500, 450, false});
    p.reset();
    auto again = start();
    EXPECT_TRUE(again->Entries(Side::Left).empty());
    EXPECT_EQ(folders(again->catalogue(), Side::Scanned), (std::vector<std::string>{music + "A/", music + "C/"}));
    EXPECT_EQ(again->preferences().dirs, std::vector<std::string>{music});
    EXPECT_TRUE(again->preferences().selectNone);
    ASSERT_TRUE(again->StoredPlace());
    EXPECT_EQ(again->StoredPlace()->width, 500);
}

TEST_F(ProgramTest, ARefusedOrFailedCommandChangesNothingOnDisk) {
    {
        TIniFile ini(dir.file("set.ini"));
        WriteSideEntry(ini, Side::Left, 0, music + "A/", "kept");
        ini.Release();
    }
    auto p = start();
    const std::string before = slurp(dir.file("set.ini"));

    // No location: the scan is refused with its words, the Scanned side untouched.
    p->SetLocation(ScanLocation::Folders);
    EXPECT_EQ(p->StartScan(), (Notice{Notice::Kind::Error, "Specify location!"}));
    // No kinds: Scan and Create refuse.
    p->SetFolders({music});
    for (std::size_t k = 0; k < kKindCount; ++k) p->SetKind(k, false);
    EXPECT_EQ(p->StartScan(), (Notice{Notice::Kind::Error, "Specify files extensions!"}));
    EXPECT_EQ(p->BeginCreate().refusal, (Notice{Notice::Kind::Error, "Выберите типы файлов для поиска!"}));
    // A playlist that cannot be written adds no entry.
    EXPECT_ANY_THROW(p->WriteCreatedPlaylist(music + "gone", {"x.mp3"}));
    // Nothing ticked: Delete selected deletes nothing.
    deleteSelected(*p);
    EXPECT_EQ(slurp(dir.file("set.ini")), before);
    EXPECT_TRUE(heard.running.empty());
}

TEST_F(ProgramTest, PlayNamesThePlaylistsThatCouldNotBeOpened) {
    auto p = start();
    auto name = p->WriteCreatedPlaylist(music + "A", {"a.mp3"});
    name->Choose(Side::Left);
    name->Close("A");
    p->SetTicked(Side::Left, 0, true);
    opener.refuse = true;
    const PlayOutcome played = p->Play();
    ASSERT_TRUE(played.notice);
    EXPECT_EQ(played.notice->text, "These playlists could not be opened:\n" + music + "A/PlayList.m3u");
    EXPECT_TRUE(p->Entries(Side::Left)[0].ticked) << "ticks stay without Hide selection";
}

TEST_F(ProgramTest, AChangeByAnotherProgramIsLoadedAndNeverWrittenOver) {
    auto p = start();
    auto name = p->WriteCreatedPlaylist(music + "A", {"a.mp3"});
    name->Choose(Side::Left);
    name->Close("A");
    p->SetTicked(Side::Left, 0, true);
    heard.sides.clear();
    EXPECT_FALSE(p->CatchUpWithDisk()) << "our own write is no outside change";

    {
        // Another program adds B on the Left and changes the look, and renames its copy over
        // set.ini as most writers do.
        const std::string other = dir.file("other.ini");
        fs::copy_file(dir.file("set.ini"), other);
        TIniFile ini(other);
        WriteSideEntry(ini, Side::Left, 1, music + "B/", "B by hand");
        ini.WriteInteger("Options", "BackColor", 255);
        ini.Release();
        fs::rename(other, dir.file("set.ini"));
    }
    const int before = heard.preferences;
    // A command that writes looks first: Delete all is not the point here, the name window is.
    auto second = p->WriteCreatedPlaylist(music + "C", {"d.wav"});
    second->Choose(Side::Left);
    second->Close("C");
    EXPECT_EQ(folders(onDisk(dir), Side::Left), (std::vector<std::string>{music + "A/", music + "B/", music + "C/"}));
    EXPECT_TRUE(p->Entries(Side::Left)[0].ticked) << "the tick stays where its folder still stands";
    EXPECT_GT(heard.sides[Side::Left], 0);
    EXPECT_GT(heard.preferences, before);
    EXPECT_EQ(p->preferences().look.backColor, 255);
}

TEST(ProgramTexts, TheErrorReportEndsWithAFullStopWhereTheSentenceNeedsOne) {
    const std::pair<std::string, std::string> cases[] = {
        {"Cannot write", "Cannot write."}, {"Cannot write.", "Cannot write."}, {"name \"x\"", "name \"x\""},
        {"(x)", "(x)"},                    {"at 3", "at 3."},                 {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ErrorReportText(in), out) << in;
    EXPECT_EQ(ErrorNotice(std::make_exception_ptr(std::runtime_error("Disk full"))),
              (Notice{Notice::Kind::Error, "Disk full."}));
}

}  // namespace

namespace {

TEST(InstanceNames, OneFileMeetsUnderOneNameWhateverWayItIsReached) {
    TempDir dir;
    fs::create_directories(dir.file("a"));
    fs::create_directories(dir.file("b"));
    std::ofstream(dir.file("a/set.ini")) << "";
    const std::string name = InstanceName(dir.file("a/set.ini"), "1000");
#ifndef _WIN32
    fs::create_directory_symlink(dir.file("a"), dir.file("link"));
    EXPECT_EQ(InstanceName(dir.file("link/set.ini"), "1000"), name);
#endif
    EXPECT_EQ(InstanceName(dir.file("b/../a/set.ini"), "1000"), name);
    EXPECT_NE(InstanceName(dir.file("b/set.ini"), "1000"), name) << "another copy's file";
    EXPECT_NE(InstanceName(dir.file("a/set.ini"), "1001"), name) << "another user";
    // A file not there yet is named from its folder, so the name holds before and after.
    const std::string before = InstanceName(dir.file("b/set.ini"), "1000");
    std::ofstream(dir.file("b/set.ini")) << "";
    EXPECT_EQ(InstanceName(dir.file("b/set.ini"), "1000"), before);
    for (char c : InstanceName(dir.file("a/set.ini"), "DOMAIN\\user name"))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-') << c;
}

}  // namespace
