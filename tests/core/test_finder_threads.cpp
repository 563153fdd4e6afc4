// The finder's roots, host keys and search threads: drives and network file systems from a
// fixture mount table, the thread limit, destruction in the middle of a scan, unreadable folders.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/mount.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "WithoutOverrideRights.h"
#include "core/finder_support.h"
#include "finder/Finder.h"
#include "finder/HandOver.h"
#include "finder/ThreadManager.h"
#include "platform/FolderFiles.h"
#include "platform/linux/Mounts.h"
#include "platform/Platform.h"

namespace quavette {
namespace {

using platform::MountEntry;
using testing::MakeDir;
using testing::MakeFile;
using testing::Recorder;
using testing::TempDir;
using Events = std::vector<std::string>;

MountEntry Mount(std::string point, std::string type, std::string source, bool removable = false) {
    MountEntry m;
    m.mountPoint = std::move(point);
    m.fsType = std::move(type);
    m.source = std::move(source);
    m.removable = removable;
    return m;
}

// Keeps, for each report, only those that start with `prefix`, in order.
Events Only(const Events& events, const std::string& prefix) {
    Events out;
    for (const auto& e : events) {
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
}

TEST(HostKeys, LocalFoldersShareOneKeyAndEachServerHasItsOwn) {
    const std::vector<MountEntry> mounts = {
        Mount("/", "ext4", "/dev/sda1"),
        Mount("/mnt/nas", "nfs4", "alpha:/export/music"),
        Mount("/mnt/share", "cifs", "//beta/music"),
        Mount("/home/u/remote", "fuse.sshfs", "u@gamma:/srv"),
    };
    struct Row {
        std::string path, key;
    };
    const std::vector<Row> rows = {
        {"/home/u/Music", "."},
        {"//", "."},  // two leading slashes are the root folder, never the network
        {"/", "."},
        {"/mnt/nas", "alpha"},
        {"/mnt/nas/Rock/x", "alpha"},
        {"/mnt/nasty", "."},
        {"/mnt/share/a", "beta"},
        {"/home/u/remote/b", "gamma"},
        {"network:", "*"},
        {"network:alpha", "alpha"},
    };
    for (const Row& r : rows) EXPECT_EQ(HostKey(r.path, *platform::DriveTableOf(mounts)), r.key) << r.path;
}

// Joined anew or by putting the folder before a name in place: in the name's own room when it
// is large enough, else in a larger one.
TEST(PathJoin, OneSeparatorBetweenFolderAndName) {
    const std::string longFolder = "/music/" + std::string(100, 'f');
    for (const auto& [dir, name, path] : std::vector<std::array<std::string, 3>>{
             {"/", "a.mp3", "/a.mp3"},
             {"/music", "a.mp3", "/music/a.mp3"},
             {"/music/", "a.mp3", "/music/a.mp3"},
             {longFolder, "a long name of a song.mp3", longFolder + "/a long name of a song.mp3"}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(JoinPath(dir, name), path);
        std::string roomy = name;
        roomy.reserve(path.size());
        const char* room = roomy.data();
        PutFolderBefore(roomy, dir);
        EXPECT_EQ(roomy, path);
        EXPECT_EQ(roomy.data(), room);
        std::string tight = name;
        tight.shrink_to_fit();
        PutFolderBefore(tight, dir);
        EXPECT_EQ(tight, path);
    }
}

TEST(CanonicalRoots, DoubleSlashIsTheRootFolderAndNetworkRootsStay) {
    EXPECT_EQ(CanonicalDir("//"), "/");
    EXPECT_EQ(CanonicalDir("network:"), "network:");
    EXPECT_EQ(CanonicalDir("network:alpha"), "network:alpha");
}

// A fixture mount table whose mount points are folders of the test's own temporary folder.
struct Drives {
    TempDir tmp;
    std::shared_ptr<platform::FixedMountSource> table;
    Drives() {
        for (const char* d : {"disk", "disk2", "cd", "usb", "nas", "ram", "proc"}) MakeFile(tmp / d + "/" + d + ".mp3");
        table = std::make_shared<platform::FixedMountSource>(std::vector<MountEntry>{
            Mount(tmp / "proc", "proc", "proc"),
            Mount(tmp / "disk2", "ext4", "/dev/sdb1"),
            Mount(tmp / "usb", "vfat", "/dev/sdc1", true),
            Mount(tmp / "cd", "iso9660", "/dev/sr0"),
            Mount(tmp / "nas", "nfs4", "alpha:/music"),
            Mount(tmp / "ram", "tmpfs", "tmpfs"),
            Mount(tmp / "disk", "ext4", "/dev/sda1"),
        });
    }
};

TEST(DriveRoots, FixedAndAllDrivesTakeTheirKindsInMountPointOrder) {
    struct Row {
        TScanDirs kind;
        Events expected;
    };
    const std::vector<Row> rows = {
        {TScanDirs::sdFixedDrives, {"D disk", "D disk2"}},
        {TScanDirs::sdAllDrives, {"D cd", "D disk", "D disk2", "D usb"}},  // local roots, one thread, in order
    };
    for (const Row& r : rows) {
        Drives d;
        TaskQueueHandOver ho;
        TFileFinder f(ho);
        f.SetDriveSource(std::make_shared<platform::MountDriveSource>(d.table));
        f.SetScanDirs(r.kind);
        Recorder rec(ho, d.tmp.path());
        rec.Attach(f);
        f.Start(true);
        const Events events = rec.Events();
        // The network drive is walked by a thread of its own, so only the local order is fixed.
        Events local = Only(events, "D ");
        local.erase(std::remove(local.begin(), local.end(), "D nas"), local.end());
        EXPECT_EQ(local, r.expected);
        const bool nasWalked = std::find(events.begin(), events.end(), "D nas") != events.end();
        EXPECT_EQ(nasWalked, r.kind == TScanDirs::sdAllDrives);
        EXPECT_EQ(events.back(), "END");
    }
}

// The scan's mount table tells which subfolders another file system is mounted on; here its
// mount points are plain folders, so a folder left out was left out by the table alone, and one
// walked although the table names it was looked at on its own.
TEST(MountPoints, TheScansTableTellsWhichSubfoldersAreNotWalked) {
    struct Row {
        const char* what;
        const char* root;  // inside lib
        bool tableHoldsTheRoot;
        Events expected;
    };
    const std::vector<Row> rows = {
        {"the table tells", "", true, {"D ", "D plain", "F plain/p.mp3", "END"}},
        // Inside an automounter every entry may be a mount yet to be made, which only a look at
        // each (one that does not make it) can tell: "made" is walked, as the kernel sees no
        // mount there.
        {"inside an automounter", "/auto", true, {"D ", "D made", "F made/m.mp3", "D x", "F x/x.mp3", "END"}},
        // The fixtures of other tests name a few folders only: where no mount holds a folder,
        // its subfolders are looked at on their own.
        {"a table without the root", "", false,
         {"D ", "D auto", "D auto/made", "F auto/made/m.mp3", "D auto/x", "F auto/x/x.mp3", "D disk", "F disk/d.mp3",
          "D plain", "F plain/p.mp3", "END"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir tmp;
        const std::string lib = tmp / "lib";
        for (const char* f : {"plain/p.mp3", "disk/d.mp3", "auto/x/x.mp3", "auto/made/m.mp3"}) MakeFile(lib + "/" + f);
        std::vector<MountEntry> mounts{
            Mount(lib + "/disk", "ext4", "/dev/sdb1"),
            Mount(lib + "/auto", "autofs", "systemd-1"),
            Mount(lib + "/auto/made", "nfs", "alpha:/m"),
        };
        if (r.tableHoldsTheRoot) mounts.insert(mounts.begin(), Mount("/", "ext4", "/dev/sda1"));
        TaskQueueHandOver ho;
        TFileFinder f(ho);
        f.SetDriveSource(std::make_shared<platform::MountDriveSource>(
            std::make_shared<platform::FixedMountSource>(std::move(mounts))));
        const std::string root = lib + r.root;
        f.SetDirs({root});
        f.SetWildcards({"*.mp3"});
        Recorder rec(ho, root);
        rec.Attach(f);
        f.Start(true);
        EXPECT_EQ(rec.Events(), r.expected);
    }
}

// A drive mounted after the scan read its mount table (a USB stick plugged in meanwhile) is a
// drive of its own all the same: the walk does not enter it, and so writes nothing onto it.
TEST(MountPoints, ADriveMountedAfterTheTableWasReadIsNotWalked) {
    TempDir tmp;
    const std::string lib = tmp / "lib";
    MakeFile(lib + "/plain/p.mp3");
    MakeDir(lib + "/stick");
    if (::mount("quavette-test", (lib + "/stick").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no permission to mount here";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{lib + "/stick"};
    MakeFile(lib + "/stick/album/s.mp3");

    TaskQueueHandOver ho;
    TFileFinder f(ho);
    // The table as it was read before the stick came: the root, and nothing in the library.
    f.SetDriveSource(std::make_shared<platform::MountDriveSource>(
        std::make_shared<platform::FixedMountSource>(std::vector<MountEntry>{Mount("/", "ext4", "/dev/sda1")})));
    f.SetDirs({lib});
    f.SetWildcards({"*.mp3"});
    Recorder rec(ho, lib);
    rec.Attach(f);
    f.Start(true);
    EXPECT_EQ(rec.Events(), (Events{"D ", "D plain", "F plain/p.mp3", "END"}));
}

class CurrentDirGuard {
public:
    explicit CurrentDirGuard(const std::string& dir) : saved_(platform::CurrentDir()) { platform::SetCurrentDir(dir); }
    ~CurrentDirGuard() { platform::SetCurrentDir(saved_); }

private:
    std::string saved_;
};

TEST(DriveRoots, CurrentDirAndCurrentDrive) {
    Drives d;
    MakeFile(d.tmp / "disk/sub/deep.mp3");
    CurrentDirGuard cwd(d.tmp / "disk/sub");
    struct Row {
        TScanDirs kind;
        Events expected;
    };
    const std::vector<Row> rows = {
        {TScanDirs::sdCurrentDir, {"D disk/sub", "F disk/sub/deep.mp3", "END"}},
        {TScanDirs::sdCurrentDrive, {"D disk", "F disk/disk.mp3", "D disk/sub", "F disk/sub/deep.mp3", "END"}},
    };
    for (const Row& r : rows) {
        TaskQueueHandOver ho;
        TFileFinder f(ho);
        f.SetDriveSource(std::make_shared<platform::MountDriveSource>(d.table));
        f.SetScanDirs(r.kind);
        Recorder rec(ho, d.tmp.path());
        rec.Attach(f);
        f.Start(true);
        EXPECT_EQ(rec.Events(), r.expected);
    }
}

// Three servers with two shares each (and one local drive that the network scan ignores).
struct Network {
    TempDir tmp;
    std::shared_ptr<platform::FixedMountSource> table;
    Network() {
        std::vector<MountEntry> mounts{Mount(tmp / "local", "ext4", "/dev/sda1")};
        MakeFile(tmp / "local/l.mp3");
        for (const std::string server : {"alpha", "beta", "gamma"}) {
            for (const std::string share : {"s1", "s2"}) {
                const std::string point = tmp / (server + "-" + share);
                MakeFile(point + "/" + share + ".mp3");
                MakeFile(point + "/sub/deeper.mp3");
                mounts.push_back(Mount(point, "nfs", server + ":/" + share));
            }
        }
        table = std::make_shared<platform::FixedMountSource>(std::move(mounts));
    }
    Events ServerEvents(const std::string& server) const {
        return {"D network:" + server,
                "D " + server + "-s1", "F " + server + "-s1/s1.mp3", "D " + server + "-s1/sub", "F " + server + "-s1/sub/deeper.mp3",
                "D " + server + "-s2", "F " + server + "-s2/s2.mp3", "D " + server + "-s2/sub", "F " + server + "-s2/sub/deeper.mp3"};
    }
};

TEST(NetworkScan, OneThreadTakesEachServerInQueueOrder) {
    Network n;
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    f.SetDriveSource(std::make_shared<platform::MountDriveSource>(n.table));
    f.SetScanDirs(TScanDirs::sdAllNetwork);
    f.SetMaxThreads(1);
    Recorder rec(ho, n.tmp.path());
    rec.Attach(f);
    f.Start(true);
    Events expected{"D network:"};
    for (const char* s : {"alpha", "beta", "gamma"}) {
        const Events e = n.ServerEvents(s);
        expected.insert(expected.end(), e.begin(), e.end());
    }
    expected.push_back("END");
    EXPECT_EQ(rec.Events(), expected);
}

TEST(NetworkScan, RecurseFalseStillListsServersAndShares) {
    Network n;
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    f.SetDriveSource(std::make_shared<platform::MountDriveSource>(n.table));
    f.SetScanDirs(TScanDirs::sdAllNetwork);
    f.SetRecurse(false);
    f.SetMaxThreads(1);
    Recorder rec(ho, n.tmp.path());
    rec.Attach(f);
    f.Start(true);
    const Events events = rec.Events();
    EXPECT_EQ(Only(events, "D network:alpha").size(), 1u);
    const Events alpha = {"D alpha-s1", "F alpha-s1/s1.mp3", "D alpha-s2", "F alpha-s2/s2.mp3"};
    Events got;
    for (const auto& e : events) {
        if (e.find("alpha-") != std::string::npos) got.push_back(e);
    }
    EXPECT_EQ(got, alpha);
}

// A hand-over that lets the test hold reports back, to see how many search threads wait at once.
class GatedHandOver : public TaskQueueHandOver {
public:
    // Main thread: waits, serving nothing, until `n` reports wait to be served and the count
    // has reached MaxPending. A report is queued before TaskQueued sees it, so the queue alone
    // may show `n` while the last TaskQueued is still to come; served meanwhile, that one would
    // see a shorter queue.
    void WaitForPending(std::size_t n) {
        std::unique_lock<std::mutex> g(lock_);
        cv_.wait(g, [&] { return Pending() >= n && maxPending_.load() >= n; });
    }
    std::size_t MaxPending() const { return maxPending_.load(); }

protected:
    void TaskQueued() override {
        const std::size_t now = Pending();
        std::size_t seen = maxPending_.load();
        while (now > seen && !maxPending_.compare_exchange_weak(seen, now)) {
        }
        std::lock_guard<std::mutex> g(lock_);
        cv_.notify_all();
    }

private:
    std::atomic<std::size_t> maxPending_{0};
    std::mutex lock_;
    std::condition_variable cv_;  // signalled under lock_ whenever a report is queued
};

TEST(NetworkScan, ServersRunInParallelUpToMaxThreadsAndKeepTheirOwnOrder) {
    for (std::uint32_t limit : {2u, 3u}) {
        SCOPED_TRACE(limit);
        Network n;
        GatedHandOver ho;
        TFileFinder f(ho);
        f.SetDriveSource(std::make_shared<platform::MountDriveSource>(n.table));
        f.SetScanDirs(TScanDirs::sdAllNetwork);
        f.SetMaxThreads(limit);
        Recorder rec(ho, n.tmp.path());
        rec.Attach(f);
        f.Start(false);
        ho.WaitForPending(1);  // the network root's report
        ho.RunPending();       // servers get queued, threads start
        ho.WaitForPending(limit);
        rec.WaitForEnds();
        EXPECT_EQ(ho.MaxPending(), limit);
        const Events events = rec.Events();
        EXPECT_EQ(events.size(), 1u + 3u * 9u + 1u);
        for (const char* s : {"alpha", "beta", "gamma"}) {
            Events mine;
            for (const auto& e : events) {
                if (e.find(s) != std::string::npos) mine.push_back(e);
            }
            EXPECT_EQ(mine, n.ServerEvents(s)) << s;
        }
    }
}

TEST(NetworkScan, MaxThreadsMayChangeDuringTheScan) {
    Network n;
    GatedHandOver ho;
    TFileFinder f(ho);
    f.SetDriveSource(std::make_shared<platform::MountDriveSource>(n.table));
    f.SetScanDirs(TScanDirs::sdAllNetwork);
    f.SetMaxThreads(1);
    Recorder rec(ho, n.tmp.path());
    rec.Attach(f);
    f.SetOnScanDirectory([&](TCustomFileFinder& sender, const std::string& dir) {
        rec.Add("D " + rec.Rel(dir));
        // Before the servers are queued, allow more threads: they then start in parallel.
        if (dir == "network:") static_cast<TFileFinder&>(sender).SetMaxThreads(3);
    });
    f.Start(false);
    ho.WaitForPending(1);
    ho.RunPending();
    ho.WaitForPending(3);
    rec.WaitForEnds();
    EXPECT_EQ(ho.MaxPending(), 3u);
    EXPECT_EQ(rec.Events().size(), 1u + 3u * 9u + 1u);
}

// Destroying the finder stops its scan, serves what its threads hand over meanwhile, and leaves
// no thread behind; OnEndScan is not raised for a finder being destroyed.
TEST(FinderDestruction, MidScanStopsServesAndReleasesOnce) {
    TempDir tmp;
    // More folders than one hand-over carries, so that a scan served a little is not over yet.
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) MakeFile(tmp / ("a" + std::to_string(i) + "/b/c.mp3"));
    struct Row {
        const char* name;
        int reportsBefore;  // reports served before the destruction
    };
    for (const Row r : {Row{"nothing served", 0}, Row{"some served", 7}, Row{"all served", kFiles + 1}}) {
        SCOPED_TRACE(r.name);
        TaskQueueHandOver ho;
        auto f = std::make_unique<TFileFinder>(ho);
        Recorder rec(ho, tmp.path());
        rec.Attach(*f);
        f->SetDirs({tmp.path()});
        std::atomic<int> reports{0};
        f->SetOnFindFile([&](TCustomFileFinder&, TFileInfo& fi) {
            rec.Add("F " + rec.Rel(fi.Name));
            ++reports;
        });
        f->Start(false);
        ho.ServeUntil([&] { return reports.load() >= r.reportsBefore || rec.Ends() > 0; });
        const std::size_t before = rec.Events().size();
        f.reset();
        EXPECT_EQ(rec.Events().size(), before);  // nothing reported once the destruction began
        EXPECT_EQ(rec.Ends(), r.reportsBefore > kFiles ? 1 : 0);
        EXPECT_EQ(ho.Pending(), 0u);
    }
}

// Stop from a handler (the user's Cancel during a report): the folder being reported is
// reported whole, nothing after it, and the scan ends the usual way, marked as terminated.
TEST(FinderStop, FromAHandlerFinishesTheFolderAndEndsTerminated) {
    TempDir tmp;
    // One thread and many folders, so that more reports wait behind the stopped one.
    for (int i = 0; i < 50; ++i)
        for (const char* f : {"1.mp3", "2.mp3", "3.mp3"}) MakeFile(tmp / ("d" + std::to_string(i) + "/" + f));
    struct Row {
        const char* name;
        int stopAtFile;     // the handler of this file (counted from 1) stops the scan
        int expectedFiles;  // every file of the folder at hand, then no more
    };
    for (const Row r : {Row{"first file of a folder", 1, 3}, Row{"middle file", 5, 6}, Row{"last file of a folder", 6, 6}}) {
        SCOPED_TRACE(r.name);
        TaskQueueHandOver ho;
        TFileFinder f(ho);
        Recorder rec(ho, tmp.path());
        rec.Attach(f);
        f.SetMaxThreads(1);
        f.SetDirs({tmp.path()});
        int files = 0;
        std::string stoppedIn;
        f.SetOnFindFile([&](TCustomFileFinder& sender, TFileInfo& fi) {
            rec.Add("F " + rec.Rel(fi.Name));
            if (++files == r.stopAtFile) {
                stoppedIn = rec.Rel(fi.Name.substr(0, fi.Name.rfind('/')));
                sender.Stop();
            }
        });
        f.Start(false);
        rec.WaitForEnds();
        const std::vector<std::string> events = rec.Events();
        ASSERT_EQ(events.back(), "END terminated");
        // Every file reported after the stop is in the stopped folder, and all three of its files are there.
        const auto at = std::find(events.begin(), events.end(), "D " + stoppedIn);
        ASSERT_NE(at, events.end());
        std::vector<std::string> tail(at + 1, events.end() - 1);
        EXPECT_EQ(tail, (std::vector<std::string>{"F " + stoppedIn + "/1.mp3", "F " + stoppedIn + "/2.mp3",
                                                  "F " + stoppedIn + "/3.mp3"}));
        EXPECT_EQ(files, r.expectedFiles);
        f.Stop();  // idle now: nothing happens
        EXPECT_FALSE(f.Busy());
    }
}

TEST(FinderDestruction, DuringOnEndScanOfARestartingScan) {
    TempDir tmp;
    MakeFile(tmp / "a.mp3");
    TaskQueueHandOver ho;
    auto f = std::make_unique<TFileFinder>(ho);
    f->SetDirs({tmp.path()});
    std::atomic<int> ends{0};
    f->SetOnEndScan([&](TCustomFileFinder& sender, bool) {
        ++ends;
        ho.Wake();
        try {
            sender.Start(false);  // keeps scanning until the finder goes away
        } catch (const EFileFinderError&) {
        }
    });
    f->Start(false);
    ho.ServeUntil([&] { return ends.load() >= 3; });
    f.reset();
    EXPECT_GE(ends.load(), 3);
}

TEST(FinderFailure, UnreadableFolderGivesOnlyItsFolderReport) {
    TempDir tmp;
    MakeFile(tmp / "closed/inner/a.mp3");
    MakeFile(tmp / "open/b.mp3");
    ::chmod((tmp / "closed").c_str(), 0);
    // The walk has to meet "permission denied" as any user would, root included.
    quavette::testing::WithoutOverrideRights rights;
    if (!rights.binding()) GTEST_SKIP() << "cannot drop the override rights";
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    Recorder rec(ho, tmp.path());
    rec.Attach(f);
    f.SetDirs({tmp.path()});
    f.Start(true);
    ::chmod((tmp / "closed").c_str(), 0755);
    EXPECT_EQ(rec.Events(), (Events{"D ", "D closed", "D open", "F open/b.mp3", "END"}));
}

// Whether an open folder is the folder at `path` now.
bool IsFolderAt(const platform::FolderHandle& h, const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && platform::IdentityOf(h).inode == static_cast<std::uint64_t>(st.st_ino) &&
           platform::IdentityOf(h).device == static_cast<std::uint64_t>(st.st_dev);
}

// The walk keeps a folder's handle for the handlers only below the root and only where a file
// is reported; it is offered during that folder's reports alone, once, and is the folder itself
// (also one the walk goes on below, whose handle it still needs). Without a budget none is kept.
TEST(FinderHandles, OfferedOnlyForFoldersWithReportedFilesAndOnlyDuringTheirReports) {
    TempDir tmp;
    MakeFile(tmp / "r.mp3");
    MakeFile(tmp / "A/a.mp3");
    MakeFile(tmp / "A/Sub/b.mp3");
    MakeFile(tmp / "C/c.mp3");
    MakeFile(tmp / "C/d.mp3");
    MakeFile(tmp / "Empty/notes.txt");
    for (const std::uint32_t budget : {0u, 8u}) {
        SCOPED_TRACE(budget);
        TaskQueueHandOver ho;
        TFileFinder f(ho);
        f.SetDirs({tmp.path()});
        f.SetWildcards({"*.mp3"});
        f.SetKeepFolderHandles(budget);
        Events got;
        const auto take = [&](TCustomFileFinder& sender, const std::string& dir, const std::string& what) {
            platform::FolderHandle h;
            if (!sender.TakeFolderHandle(h)) return;
            got.push_back(what + (IsFolderAt(h, dir) ? " itself" : " another folder"));
            EXPECT_FALSE(sender.TakeFolderHandle(h)) << what;  // offered once
        };
        f.SetOnScanDirectory([&](TCustomFileFinder& sender, const std::string& dir) { take(sender, dir, "D " + dir.substr(tmp.path().size())); });
        f.SetOnFindFile([&](TCustomFileFinder& sender, TFileInfo& info) {
            const std::string dir = info.Name.substr(0, info.Name.rfind('/'));
            take(sender, dir, "F " + info.Name.substr(tmp.path().size()));
        });
        f.Start(true);
        platform::FolderHandle after;
        EXPECT_FALSE(f.TakeFolderHandle(after));
        EXPECT_EQ(got, budget == 0 ? Events{} : (Events{"D /A itself", "D /A/Sub itself", "D /C itself"}));
        EXPECT_EQ(quavette::testing::OpenDescriptorsUnder(tmp.path()), 0);
    }
}

// Handles given back while the scan runs wait to be closed by the walk, never more than a few
// dozen at a time whatever the walk's lead, and none is left open by the scan's end; one given
// back after the end is closed at once.
TEST(FinderHandles, HandlesGivenBackAreAllClosedAndFewWaitMeanwhile) {
    TempDir tmp;
    constexpr int kFolders = 600;
    for (int i = 0; i < kFolders; ++i) MakeFile(tmp / ("F" + std::to_string(i) + "/a.mp3"));
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    f.SetDirs({tmp.path()});
    f.SetWildcards({"*.mp3"});
    constexpr int kBudget = 200;
    f.SetKeepFolderHandles(kBudget);
    platform::FolderHandle held;
    int taken = 0;
    int reported = 0;
    int mostOpen = 0;
    f.SetOnFindFile([&](TCustomFileFinder& sender, TFileInfo&) {
        if (held.IsOpen()) sender.ReturnFolderHandle(held);
        EXPECT_FALSE(held.IsOpen());
        if (sender.TakeFolderHandle(held)) ++taken;
        if (++reported % 25 == 0)
            mostOpen = std::max(mostOpen, quavette::testing::OpenDescriptorsUnder(tmp.path()));
        // A main thread slower than the walk, as a scan's is: the walk gathers whole hand-overs.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    });
    f.Start(true);
    EXPECT_EQ(reported, kFolders);
    EXPECT_GT(taken, kBudget);
    // The kept ones, those waiting, the one held, and the walk's own.
    EXPECT_LE(mostOpen, kBudget + 65 + 1 + 4);
    EXPECT_EQ(quavette::testing::OpenDescriptorsUnder(tmp.path()), held.IsOpen() ? 1 : 0);
    f.ReturnFolderHandle(held);
    EXPECT_FALSE(held.IsOpen());
    EXPECT_EQ(quavette::testing::OpenDescriptorsUnder(tmp.path()), 0);
}

// A handler may take a file's name over: the walk then makes the next names anew, and every
// name reported, taken or not, is whole and right over many hand-overs.
TEST(FinderReports, NamesTakenOverOrNotAreEachRightOverManyHandOvers) {
    TempDir tmp;
    std::set<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        for (const char* file : {"a.mp3", "b.mp3", "a rather longer name of a track.mp3"}) {
            const std::string rel = "Folder number " + std::to_string(i) + "/" + file;
            MakeFile(tmp / rel);
            expected.insert(tmp.path() + "/" + rel);
        }
    }
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    f.SetDirs({tmp.path()});
    f.SetWildcards({"*.mp3"});
    std::multiset<std::string> seen;
    std::vector<std::string> taken;
    std::string mine(200, 'x');
    int n = 0;
    f.SetOnFindFile([&](TCustomFileFinder&, TFileInfo& info) {
        seen.insert(info.Name);
        // Taken whole (an empty string left behind), or swapped for a string of the handler's
        // own, which the walk then reuses.
        if (++n % 3 == 0) taken.push_back(std::move(info.Name));
        else if (n % 3 == 1) std::swap(mine, info.Name);
    });
    f.Start(true);
    EXPECT_EQ(seen, std::multiset<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(taken.size(), 300u);
}

// With a noted name, each handle offered says what its folder's listing held under that name,
// whatever the patterns: a regular file, something else (here a link), or nothing; without a
// noted name, every listing held nothing.
TEST(FinderHandles, EachHandleSaysWhatItsListingHeldUnderTheNotedName) {
    using platform::Presence;
    TempDir tmp;
    MakeFile(tmp / "File/a.mp3");
    MakeFile(tmp / "File/PlayList.m3u");
    MakeFile(tmp / "Link/c.mp3");
    ASSERT_EQ(::symlink("a.mp3", (tmp / "Link/PlayList.m3u").c_str()), 0);
    MakeFile(tmp / "Without/b.mp3");
    for (const std::string noted : {"PlayList.m3u", ""}) {
        SCOPED_TRACE(noted);
        TaskQueueHandOver ho;
        TFileFinder f(ho);
        f.SetDirs({tmp.path()});
        f.SetWildcards({"*.mp3"});
        f.SetKeepFolderHandles(8);
        f.SetNotedName(noted);
        std::map<std::string, Presence> listed;
        f.SetOnFindFile([&](TCustomFileFinder& sender, TFileInfo& info) {
            platform::FolderHandle h;
            Presence held = Presence::Unknown;
            if (sender.TakeFolderHandle(h, &held)) listed[info.Name.substr(tmp.path().size())] = held;
        });
        f.Start(true);
        const bool watched = !noted.empty();
        EXPECT_EQ(listed, (std::map<std::string, Presence>{
                              {"/File/a.mp3", watched ? Presence::ListedFile : Presence::NotListed},
                              {"/Link/c.mp3", watched ? Presence::Unknown : Presence::NotListed},
                              {"/Without/b.mp3", Presence::NotListed}}));
    }
}

// With the budget spent, the walk closes the next folder's handle itself after listing it,
// however far ahead of the main thread it is: the main thread holds the only place of the
// budget (folder A's reports are not over) until the walk has closed folder B.
TEST(FinderHandles, WithTheBudgetSpentTheNextFolderIsClosedAndOffersNone) {
    TempDir tmp;
    MakeFile(tmp / "A/a.mp3");
    MakeFile(tmp / "B/b.mp3");
    MakeFile(tmp / "C/c.mp3");
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, tmp.path().c_str(), IN_CLOSE_NOWRITE), 0);
    // Main thread: waits (at most a generous while, then fails) for folder `name` to be closed.
    const auto closedByTheWalk = [&](const std::string& name) {
        alignas(inotify_event) char buf[4096];
        for (int polls = 0; polls < 600; ++polls) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(watch, buf, sizeof buf);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if ((e->mask & IN_ISDIR) && e->len && name == e->name) return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return false;
    };
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    f.SetDirs({tmp.path()});
    f.SetWildcards({"*.mp3"});
    f.SetKeepFolderHandles(1);
    Events got;
    f.SetOnScanDirectory([&](TCustomFileFinder& sender, const std::string& dir) {
        const std::string name = dir.substr(tmp.path().size());
        platform::FolderHandle h;
        got.push_back(name + (sender.TakeFolderHandle(h) ? " handle" : " none"));
        if (name == "/A") {
            EXPECT_TRUE(closedByTheWalk("B"));
        }
    });
    f.Start(true);
    ::close(watch);
    // C comes after A's reports have given the place back, or not: either is right.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(Events(got.begin(), got.begin() + 3), (Events{" none", "/A handle", "/B none"}));
    EXPECT_EQ(quavette::testing::OpenDescriptorsUnder(tmp.path()), 0);
}

// A handler that throws, a stop from a handler and the finder's destruction mid-scan leave no
// kept handle open, nor one taken and dropped by the handler.
TEST(FinderHandles, EveryEndOfAScanClosesTheKeptHandles) {
    TempDir tmp;
    for (int i = 0; i < 60; ++i) MakeFile(tmp / ("Album " + std::to_string(i) + "/t.mp3"));
    enum class End { Throw, Stop, Destroy };
    for (const End end : {End::Throw, End::Stop, End::Destroy}) {
        SCOPED_TRACE(static_cast<int>(end));
        TaskQueueHandOver ho;
        auto f = std::make_unique<TFileFinder>(ho);
        f->SetDirs({tmp.path()});
        f->SetWildcards({"*.mp3"});
        f->SetKeepFolderHandles(16);
        std::atomic<int> ends{0};
        int files = 0;
        f->SetOnEndScan([&](TCustomFileFinder&, bool) {
            ends.fetch_add(1);
            ho.Wake();
        });
        f->SetOnFindFile([&](TCustomFileFinder& sender, TFileInfo&) {
            if (++files != 5) return;
            platform::FolderHandle taken;
            sender.TakeFolderHandle(taken);
            if (end == End::Throw) throw std::runtime_error("handler failed");
            if (end == End::Stop) sender.Stop();
        });
        f->Start(false);
        if (end == End::Destroy) {
            ho.ServeUntil([&] { return files >= 5 || ends.load() > 0; });
            f.reset();
        } else {
            ho.ServeUntil([&] { return ends.load() > 0; });
        }
        EXPECT_GE(files, 5);
        f.reset();
        EXPECT_EQ(quavette::testing::OpenDescriptorsUnder(tmp.path()), 0);
    }
}

}  // namespace
}  // namespace quavette
