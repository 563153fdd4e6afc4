// The walk that lists ahead on helper threads (a slow file system) and the scan that writes its
// playlists on several threads: the same reports in the same order as the one-thread walk, a
// stop that ends the scan after the folder at hand also while a listing never returns, a folder
// that vanishes before a helper opens it; and the same playlists, set.ini and refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/finder_support.h"
#include "finder/Finder.h"
#include "finder/HandOver.h"
#include "finder/ListAhead.h"
#include "finder/OrderedPool.h"
#include "platform/FolderFiles.h"
#include "platform/linux/Mounts.h"
#include "playlist/Playlist.h"
#include "scan/ScanCommand.h"

namespace quavette {
namespace {

namespace fs = std::filesystem;
using platform::MountEntry;
using testing::MakeDir;
using testing::MakeFile;
using testing::Recorder;
using testing::TempDir;
using Events = std::vector<std::string>;

constexpr auto kNever = std::chrono::microseconds(-1);
constexpr auto kAlways = std::chrono::microseconds(0);

// A tree of uneven shape: deep chains, wide folders, empty ones, folders with only subfolders,
// files that match and files that do not, names whose natural order differs from their bytes'.
void MakeTree(const TempDir& tmp) {
    for (int a = 0; a < 12; ++a) {
        const std::string artist = "artist " + std::to_string(a);
        for (int b = 0; b < a % 5; ++b) {
            const std::string album = artist + "/album " + std::to_string(b * 7);
            for (int t = 0; t < 1 + (a + b) % 4; ++t) MakeFile(tmp / (album + "/track " + std::to_string(t) + ".mp3"));
            MakeFile(tmp / (album + "/cover.jpg"));
            if (b == 1) MakeFile(tmp / (album + "/CD2/x.MP3"));
        }
        if (a % 3 == 0) MakeDir(tmp / (artist + "/empty"));
    }
    std::string deep = "deep";
    for (int d = 0; d < 30; ++d) {
        deep += "/" + std::to_string(d);
        if (d % 7 == 0) MakeFile(tmp / (deep + "/d.mp3"));
    }
    MakeFile(tmp / "top.mp3");
}

// One whole scan of `root`: every report, and for each folder with files the handle offered
// (whether it is that folder) with what its listing said of the noted name.
// `entered`, when given, is told each folder reported (relative to the root) on the main thread.
Events Walk(const std::string& root, std::chrono::microseconds slow, std::uint32_t threads, std::uint32_t handles = 0,
            const std::function<void(const std::string&)>& entered = {}) {
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    Recorder rec(ho, root);
    rec.Attach(f);
    if (entered)
        f.SetOnScanDirectory([&](TCustomFileFinder&, const std::string& dir) {
            rec.Add("D " + rec.Rel(dir));
            entered(rec.Rel(dir));
        });
    f.SetDirs({root});
    f.SetWildcards({"*.mp3"});
    f.SetMaxThreads(threads);
    f.SetSlowListing(slow);
    f.SetKeepFolderHandles(handles);
    f.SetNotedName("cover.jpg");
    std::string lastFolder;
    f.SetOnFindFile([&](TCustomFileFinder& sender, TFileInfo& fi) {
        const std::string folder = fi.Name.substr(0, fi.Name.rfind('/'));
        rec.Add("F " + rec.Rel(fi.Name));
        if (folder == lastFolder) return;
        lastFolder = folder;
        platform::FolderHandle h;
        platform::Presence noted = platform::Presence::Unknown;
        if (!sender.TakeFolderHandle(h, &noted)) return;
        struct stat st {};
        const bool same = ::stat(folder.c_str(), &st) == 0 &&
                          platform::IdentityOf(h).inode == static_cast<std::uint64_t>(st.st_ino);
        rec.Add(std::string("H ") + (same ? "same " : "other ") + std::to_string(static_cast<int>(noted)));
        sender.ReturnFolderHandle(h);
    });
    f.Start(false);
    rec.WaitForEnds();
    return rec.Events();
}

// The walk ahead reports what the one-thread walk reports, in the same order, whatever the
// number of helpers (one, a few, more than the folders of a level), with handles kept or not.
TEST(FinderAhead, ReportsInTheOneThreadWalksOrder) {
    TempDir tmp;
    MakeTree(tmp);
    struct Row {
        std::uint32_t threads;
        std::uint32_t handles;
    };
    for (const Row r : {Row{1, 0}, Row{3, 0}, Row{16, 0}, Row{0, 0}, Row{3, 256}, Row{16, 2}}) {
        SCOPED_TRACE("helpers " + std::to_string(r.threads) + ", handles " + std::to_string(r.handles));
        const Events one = Walk(tmp.path(), kNever, r.threads, r.handles);
        ASSERT_GT(one.size(), 60u);
        ASSERT_EQ(one.back(), "END");
        const Events ahead = Walk(tmp.path(), kAlways, r.threads, r.handles);
        if (r.handles >= 256) {
            // A budget larger than the tree: every folder with files gets its handle, in both.
            EXPECT_EQ(ahead, one);
            continue;
        }
        // With a small budget, which folders find a handle free depends on how far the main
        // thread lags behind, in either walk; each handle offered is its folder's all the same.
        const auto withoutHandles = [](const Events& events) {
            Events out;
            for (const std::string& e : events) {
                if (e.rfind("H ", 0) != 0) out.push_back(e);
                else EXPECT_EQ(e.rfind("H same ", 0), 0u) << e;
            }
            return out;
        };
        EXPECT_EQ(withoutHandles(ahead), withoutHandles(one));
    }
}

// What a helper is about to open, for the tests: called on the helper's thread.
class BeforeOpen {
public:
    explicit BeforeOpen(std::function<void(const std::string&)> hook) { ListAhead::SetBeforeOpen(std::move(hook)); }
    ~BeforeOpen() { ListAhead::SetBeforeOpen(nullptr); }
};

// A folder removed after its parent was listed and before a helper opens it is reported with
// nothing in it, as the one-thread walk reports a folder it cannot open; the rest is unchanged.
TEST(FinderAhead, AFolderThatVanishesIsReportedEmptyAndTheWalkGoesOn) {
    TempDir tmp;
    MakeTree(tmp);
    const std::string gone = tmp / "artist 4/album 7";
    Events expected;
    for (const std::string& e : Walk(tmp.path(), kNever, 4))
        if (e.find("artist 4/album 7/") == std::string::npos) expected.push_back(e);
    BeforeOpen hook([&](const std::string& dir) {
        if (dir == gone) fs::remove_all(gone);
    });
    EXPECT_EQ(Walk(tmp.path(), kAlways, 4), expected);
    EXPECT_FALSE(fs::exists(gone));
}

// Listings that finish out of the walk's order are still entered and reported in the
// one-thread walk's order. Made so whatever the threads' timing: "artist 1" is held until the
// main thread has the report of "artist 0/empty", which is itself held until a helper opens
// "artist 2/album 0" (so "artist 2" is listed by then). When the walk has done with "artist 0",
// the next folder in its order is not listed, and the one after it is.
TEST(FinderAhead, ReportsInOrderWhenALaterFolderIsListedFirst) {
    TempDir tmp;
    MakeTree(tmp);
    for (const std::uint32_t threads : {3u, 16u}) {
        SCOPED_TRACE("helpers " + std::to_string(threads));
        const Events one = Walk(tmp.path(), kNever, threads);
        ASSERT_EQ(one.back(), "END");
        // Shared with the helpers, which may outlive the walk.
        struct Holds {
            std::mutex lock;
            std::condition_variable cv;
            bool laterListed = false;  // guarded by lock: "artist 2" listed
            bool emptyReported = false;  // guarded by lock
            int held = 0;               // guarded by lock: holds that waited for their release
        };
        auto holds = std::make_shared<Holds>();
        const auto hold = [holds](bool Holds::*released) {
            std::unique_lock<std::mutex> g(holds->lock);
            // Released long before this in a walk that works; bounded so a broken one fails.
            if (holds->cv.wait_for(g, std::chrono::seconds(30), [&] { return (*holds).*released; })) ++holds->held;
        };
        BeforeOpen hook([holds, hold, root = tmp.path()](const std::string& dir) {
            if (dir == root + "/artist 2/album 0") {
                std::lock_guard<std::mutex> g(holds->lock);
                holds->laterListed = true;
                holds->cv.notify_all();
            } else if (dir == root + "/artist 0/empty") {
                hold(&Holds::laterListed);
            } else if (dir == root + "/artist 1") {
                hold(&Holds::emptyReported);
            }
        });
        const Events ahead = Walk(tmp.path(), kAlways, threads, 0, [holds](const std::string& dir) {
            if (dir != "artist 0/empty") return;
            std::lock_guard<std::mutex> g(holds->lock);
            holds->emptyReported = true;
            holds->cv.notify_all();
        });
        EXPECT_EQ(ahead, one);
        std::lock_guard<std::mutex> g(holds->lock);
        EXPECT_EQ(holds->held, 2);
    }
}

// A listing that never returns (a share that stopped answering) does not hold up a stop: the
// scan ends, terminated, after the folders reported before it, while the helper still waits.
TEST(FinderAhead, AStopEndsTheScanWhileAListingHangs) {
    TempDir tmp;
    MakeFile(tmp / "a/1.mp3");
    MakeFile(tmp / "hangs/2.mp3");
    MakeFile(tmp / "z/3.mp3");
    struct Gate {
        std::mutex lock;
        std::condition_variable cv;
        bool entered = false;
        bool open = false;
    };
    // Shared with the helper, which may outlive the scan and the test's stack.
    auto gate = std::make_shared<Gate>();
    BeforeOpen hook([gate, hangs = tmp / "hangs"](const std::string& dir) {
        if (dir != hangs) return;
        std::unique_lock<std::mutex> g(gate->lock);
        gate->entered = true;
        gate->cv.notify_all();
        gate->cv.wait(g, [&] { return gate->open; });
    });
    {
        TaskQueueHandOver ho;
        TFileFinder f(ho);
        Recorder rec(ho, tmp.path());
        rec.Attach(f);
        f.SetDirs({tmp.path()});
        f.SetWildcards({"*.mp3"});
        f.SetSlowListing(kAlways);
        f.Start(false);
        ho.ServeUntil([&] {
            const Events e = rec.Events();
            return std::find(e.begin(), e.end(), "F a/1.mp3") != e.end();
        });
        {
            std::unique_lock<std::mutex> g(gate->lock);
            gate->cv.wait(g, [&] { return gate->entered; });
        }
        f.Stop();
        rec.WaitForEnds();
        EXPECT_EQ(rec.Events(), (Events{"D ", "D a", "F a/1.mp3", "END terminated"}));
        EXPECT_FALSE(f.Busy());
    }
    std::lock_guard<std::mutex> g(gate->lock);
    gate->open = true;
    gate->cv.notify_all();
}

// A stop from a handler during the walk ahead: the folder at hand is reported whole and nothing
// after it, as in the one-thread walk.
TEST(FinderAhead, AStopFromAHandlerFinishesTheFolderAtHand) {
    TempDir tmp;
    for (int i = 0; i < 40; ++i)
        for (const char* f : {"1.mp3", "2.mp3"}) MakeFile(tmp / ("d" + std::to_string(i) + "/" + f));
    for (const int stopAt : {1, 2, 9, 40}) {
        SCOPED_TRACE("stop at file " + std::to_string(stopAt));
        TaskQueueHandOver ho;
        TFileFinder f(ho);
        Recorder rec(ho, tmp.path());
        rec.Attach(f);
        f.SetDirs({tmp.path()});
        f.SetSlowListing(kAlways);
        int files = 0;
        f.SetOnFindFile([&](TCustomFileFinder& sender, TFileInfo& fi) {
            rec.Add("F " + rec.Rel(fi.Name));
            if (++files == stopAt) sender.Stop();
        });
        f.Start(false);
        rec.WaitForEnds();
        const Events events = rec.Events();
        ASSERT_EQ(events.back(), "END terminated");
        // The folders in natural order, two files each: the stop ends the reports with its folder.
        const int folders = (stopAt + 1) / 2;
        Events expected{"D "};
        std::vector<std::string> names;
        for (int i = 0; i < 40; ++i) names.push_back("d" + std::to_string(i));
        std::sort(names.begin(), names.end(), platform::NaturalLess());
        for (int i = 0; i < folders; ++i) {
            expected.push_back("D " + names[i]);
            expected.push_back("F " + names[i] + "/1.mp3");
            expected.push_back("F " + names[i] + "/2.mp3");
        }
        expected.push_back("END terminated");
        EXPECT_EQ(events, expected);
    }
}

// The pool's ends come in the order the tasks were given, whatever order their work finishes
// in; a task without work waits for those before it.
TEST(OrderedPool, EndsRunInTheOrderGivenWhateverOrderTheWorkEnds) {
    constexpr int kTasks = 6;
    std::mutex lock;
    std::condition_variable cv;
    int finished = 0;  // guarded by lock: works finished, the last given first
    std::vector<int> ends;
    OrderedPool pool(kTasks);
    for (int i = 0; i < kTasks; ++i) {
        // Task i finishes only after every task given after it.
        pool.Add(
            [&, i] {
                std::unique_lock<std::mutex> g(lock);
                cv.wait(g, [&] { return finished == kTasks - 1 - i; });
                ++finished;
                cv.notify_all();
            },
            [&, i] { ends.push_back(i); });
        pool.Add({}, [&, i] { ends.push_back(100 + i); });
    }
    pool.Drain();
    std::vector<int> expected;
    for (int i = 0; i < kTasks; ++i) {
        expected.push_back(i);
        expected.push_back(100 + i);
    }
    EXPECT_EQ(ends, expected);
    EXPECT_EQ(pool.Waiting(), 0u);
}

// A gate that holds a work until it is opened (a write on a share that stopped answering);
// shared with the work, which may outlive the test's stack.
struct Latch {
    std::mutex lock;
    std::condition_variable cv;
    int entered = 0;  // guarded by lock: works that reached the latch
    bool open = false;  // guarded by lock
    IHandOver* wake = nullptr;  // guarded by lock: woken each time a work reaches the latch
    void Pass() {
        std::unique_lock<std::mutex> g(lock);
        ++entered;
        cv.notify_all();
        if (wake) wake->Wake();
        cv.wait(g, [&] { return open; });
    }
    void SetWake(IHandOver* value) {
        std::lock_guard<std::mutex> g(lock);
        wake = value;
    }
    int Entered() {
        std::lock_guard<std::mutex> g(lock);
        return entered;
    }
    void WaitEntered(int n) {
        std::unique_lock<std::mutex> g(lock);
        cv.wait(g, [&] { return entered >= n; });
    }
    void Open() {
        std::lock_guard<std::mutex> g(lock);
        open = true;
        cv.notify_all();
    }
};

// The owner never waits in Add, however many tasks wait behind a work that hangs; the backlog
// tells another thread how many wait (no room at `most`), goes down as the owner runs the ends,
// and the pool wakes the owner each time a work is over.
TEST(OrderedPool, AddNeverWaitsAndTheBacklogTellsOtherThreadsWhenThereIsRoom) {
    auto latch = std::make_shared<Latch>();
    auto backlog = std::make_shared<OrderedPool::Backlog>(3);
    std::atomic<int> wakes{0};
    std::vector<int> ends;
    OrderedPool pool(2, backlog, [&] { ++wakes; });
    pool.Add([latch] { latch->Pass(); }, [&] { ends.push_back(0); });
    for (int i = 1; i < 20; ++i) pool.Add([] {}, [&, i] { ends.push_back(i); });
    // Every Add returned with the oldest work still hanging: nothing ran its end.
    EXPECT_EQ(pool.Waiting(), 20u);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(backlog->Waiting(), 20u);
    std::atomic<bool> room{false};
    std::thread feeder([&] {
        // As a search thread does: asks for room until there is some.
        while (!backlog->WaitForRoom(std::chrono::milliseconds(5))) {
        }
        room.store(true);
    });
    latch->WaitEntered(1);
    EXPECT_FALSE(room.load());
    latch->Open();
    pool.Drain();
    feeder.join();
    EXPECT_TRUE(room.load());
    EXPECT_TRUE(backlog->WaitForNone(std::chrono::milliseconds(0)));
    EXPECT_EQ(wakes.load(), 20);
    ASSERT_EQ(ends.size(), 20u);
    EXPECT_TRUE(std::is_sorted(ends.begin(), ends.end()));
}

// A work that never ends (a write on a share that stopped answering) holds up neither a
// bounded drain nor the pool's abandonment; the ends before it have run, none after it.
TEST(OrderedPool, AbandonLeavesAWorkThatNeverEndsBehind) {
    struct Gate {
        std::mutex lock;
        std::condition_variable cv;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    std::vector<int> ends;
    {
        OrderedPool pool(2);
        pool.Add([] {}, [&] { ends.push_back(0); });
        pool.Add(
            [gate] {
                std::unique_lock<std::mutex> g(gate->lock);
                gate->cv.wait(g, [&] { return gate->open; });
            },
            [&] { ends.push_back(1); });
        pool.Add([] {}, [&] { ends.push_back(2); });
        EXPECT_FALSE(pool.DrainFor(std::chrono::milliseconds(20)));
        EXPECT_EQ(ends, std::vector<int>{0});
        pool.Abandon();
        EXPECT_EQ(pool.Waiting(), 0u);
    }
    EXPECT_EQ(ends, std::vector<int>{0});
    std::lock_guard<std::mutex> g(gate->lock);
    gate->open = true;
    gate->cv.notify_all();
}

// --- the scan ------------------------------------------------------------------------------

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ScanResult {
    std::string ini;
    std::vector<std::string> playlists;  // each folder's playlist bytes, in walk order of the tree
    std::vector<std::string> skipped;
    std::vector<std::string> scanned;
    bool operator==(const ScanResult&) const = default;
};

// One first scan of `music` into a fresh set.ini, with the walk and the writes as asked.
ScanResult Scan(const TempDir& tmp, bool ahead) {
    const std::string music = tmp / "music";
    for (const auto& e : fs::recursive_directory_iterator(music))
        if (e.path().filename() == "PlayList.m3u" && e.is_regular_file()) fs::remove(e.path());
    const std::string ini = tmp / "set.ini";
    fs::remove(ini);
    TaskQueueHandOver ho;
    TFileFinder finder(ho);
    Catalogue catalogue;
    ScanResult out;
    {
        ScanCommand cmd(catalogue, ini, finder, CachedPlaylistWriter());
        bool finished = false;
        cmd.Connect(ho, [&](std::exception_ptr) { finished = true; });
        finder.SetSlowListing(ahead ? kAlways : kNever);
        cmd.SetSlowWrite(ahead ? kAlways : kNever);
        EXPECT_EQ(cmd.Prepare({"*.mp3", "*.wav"}, {music}), ScanCommand::Outcome::Ready);
        cmd.Start();
        ho.ServeUntil([&] { return finished; });
        for (const SkippedItem& s : cmd.Skipped())
            out.skipped.push_back(s.path + " | " + std::to_string(static_cast<int>(s.why)) + " | " + s.reason);
    }
    for (const Entry& e : catalogue.entries(Side::Scanned)) {
        out.scanned.push_back(e.folder + " | " + e.title);
        out.playlists.push_back(ReadAll(e.folder + "PlayList.m3u"));
    }
    out.ini = ReadAll(ini);
    return out;
}

// Playlists written on several threads while the walk lists ahead: the same Scanned side in the
// same order, the same set.ini byte for byte, the same playlists, the same refusals (a folder
// whose playlist name is taken by a folder) and left-out files (a name with a line break), each
// in its place among the others.
TEST(ScanAhead, TheSameResultAsTheOneThreadScanByteForByte) {
    TempDir tmp;
    const std::string music = tmp / "music";
    for (int a = 0; a < 9; ++a)
        for (int b = 0; b < 1 + a % 3; ++b)
            for (int t = 0; t < 1 + (a * b) % 5; ++t)
                MakeFile(music + "/a" + std::to_string(a) + "/b" + std::to_string(b) + "/" + std::to_string(t) +
                         (t % 2 ? ".mp3" : ".wav"));
    MakeDir(music + "/a3/b0/PlayList.m3u");           // refused: a folder stands there
    MakeFile(music + "/a5/b1/line\nbreak.mp3");        // left out: no playlist line can hold it
    MakeFile(music + "/a7/b2/also\rbreak.mp3");
    const ScanResult one = Scan(tmp, false);
    ASSERT_EQ(one.skipped.size(), 3u);
    ASSERT_GT(one.scanned.size(), 10u);
    const ScanResult ahead = Scan(tmp, true);
    EXPECT_EQ(ahead.scanned, one.scanned);
    EXPECT_EQ(ahead.skipped, one.skipped);
    EXPECT_EQ(ahead.playlists, one.playlists);
    EXPECT_EQ(ahead.ini, one.ini);
}

// --- a share that stops answering ---------------------------------------------------------

// Extended lines whose tags never come: each playlist writer that asks hangs inside the call,
// as a write on a share that stopped answering does. Kept for the whole program: the writers
// the scan lets go still hold it.
class HangingTags : public TagSource {
public:
    explicit HangingTags(std::shared_ptr<Latch> latch) : latch_(std::move(latch)) {}
    TrackInfo Track(const std::string&) override {
        latch_->Pass();
        return {};
    }

private:
    std::shared_ptr<Latch> latch_;
};

// Opens the latch when the test has not got through in a very long time, so that a scan that
// holds the main thread fails the test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(std::shared_ptr<Latch> latch) : latch_(std::move(latch)) {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> g(lock_);
            if (!cv_.wait_for(g, std::chrono::seconds(30), [&] { return over_; })) {
                fired_.store(true);
                latch_->Open();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> g(lock_);
            over_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    bool Fired() const { return fired_.load(); }

private:
    std::shared_ptr<Latch> latch_;
    std::mutex lock_;
    std::condition_variable cv_;
    bool over_ = false;  // guarded by lock_
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// Every playlist write hangs (a share that stopped answering): the main thread still serves
// whatever is handed to it, also once more folders wait for their playlists than the writers
// may get ahead by (the walk waits, not the main thread), once the walk is over (the end of
// the run waits for the last playlists off the main thread), and from the first playlist of a
// root on a network drive or of a walk that found its folders slow (whose writes are then never
// the main thread's, though none has been slow yet); and a Cancel then ends the scan while the
// writes still hang, with no folder recorded and no playlist on disk.
TEST(ScanOnADeadShare, TheMainThreadAnswersAndCancelEndsTheScanWhileEveryWriteHangs) {
    constexpr auto kUsual = std::chrono::microseconds(2000);  // the scan's own: proven slow first
    struct Row {
        const char* what;
        int folders;
        std::chrono::microseconds listing;
        std::chrono::microseconds writes;
        bool network;  // the root on a network drive
        int hanging;   // writers hanging once the point below is reached
        std::size_t searched;  // folders reported by then (the root counts)
    };
    // The walk is held once 64 folders wait for their playlists: the 65th folder's first file
    // hands the 64th over, with the root that makes 66 folders reported. With 5 folders the
    // last one's playlist is handed over at the end of the run, the fifth writer then hanging.
    for (const Row row : {Row{"walk held", 120, kNever, kAlways, false, 8, 66},
                          Row{"walk held, listing ahead", 120, kAlways, kAlways, false, 8, 66},
                          Row{"walk over", 5, kNever, kAlways, false, 5, 6},
                          Row{"network drive", 5, kUsual, kUsual, true, 5, 6},
                          Row{"slow folders", 5, kAlways, kUsual, false, 5, 6}}) {
        SCOPED_TRACE(row.what);
        TempDir tmp;
        const std::string music = tmp / "music";
        for (int i = 0; i < row.folders; ++i) MakeFile(music + "/f" + std::to_string(1000 + i) + "/t.mp3");
        auto latch = std::make_shared<Latch>();
        Watchdog watchdog(latch);
        TaskQueueHandOver ho;
        // The main thread looks again each time a writer starts hanging.
        latch->SetWake(&ho);
        struct Unwired {
            Latch& latch;
            ~Unwired() { latch.SetWake(nullptr); }
        } unwired{*latch};
        TFileFinder finder(ho);
        Catalogue catalogue;
        auto* tags = new HangingTags(latch);  // see HangingTags
        ScanCommand cmd(catalogue, tmp / "set.ini", finder, CachedPlaylistWriter());
        bool finished = false;
        cmd.Connect(ho, [&](std::exception_ptr) { finished = true; });
        if (row.network) {
            MountEntry share;
            share.mountPoint = music;
            share.fsType = "cifs";
            share.source = "//nas/music";
            finder.SetDriveSource(std::make_shared<platform::MountDriveSource>(
                std::make_shared<platform::FixedMountSource>(std::vector<MountEntry>{share})));
        }
        finder.SetSlowListing(row.listing);
        cmd.SetSlowWrite(row.writes);
        PlaylistForm form;
        form.extended = true;
        cmd.SetPlaylistForm(form, PlaylistHelpers{tags, nullptr});
        ASSERT_EQ(cmd.Prepare({"*.mp3"}, {music}), ScanCommand::Outcome::Ready);
        cmd.Start();
        ho.ServeUntil([&] { return latch->Entered() >= row.hanging && cmd.FoldersSearched() >= row.searched; });
        // Something handed over from another thread (a click) is still answered.
        bool answered = false;
        std::thread([&] { ho.Post([&] { answered = true; }); }).join();
        ho.ServeUntil([&] { return answered; });
        cmd.Cancel();
        ho.ServeUntil([&] { return finished; });
        EXPECT_FALSE(watchdog.Fired()) << "the main thread waited for a playlist write";
        EXPECT_TRUE(cmd.Cancelled());
        EXPECT_FALSE(cmd.Running());
        EXPECT_TRUE(catalogue.entries(Side::Scanned).empty());
        for (const auto& e : fs::recursive_directory_iterator(music))
            EXPECT_NE(e.path().filename(), "PlayList.m3u") << e.path();
        EXPECT_FALSE(finder.Busy());
    }
}

}  // namespace
}  // namespace quavette
