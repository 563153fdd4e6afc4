// The file finder seen from its user: properties and their guard, the events and their order,
// the filters, the figures, restarts and destruction.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "core/finder_support.h"
#include "finder/Finder.h"
#include "finder/HandOver.h"
#include "platform/Listing.h"

namespace quavette {
namespace {

using testing::MakeDir;
using testing::MakeFile;
using testing::Recorder;
using testing::TempDir;
using Events = std::vector<std::string>;

// A finder set up to scan one folder with the given wildcards.
struct Scan {
    // Declared first because members are built in declaration order, and both the finder and the
    // recorder are constructed with this queue. It is where search threads leave reports for the
    // thread that serves it.
    TaskQueueHandOver handOver;
    TFileFinder finder{handOver};
    Recorder rec;
    // The recorder is given the root so that its events name paths relative to it. The root itself
    // therefore shows up as "D " with an empty name.
    Scan(const std::string& root, TStringList wildcards = {"*.*"}) : rec(handOver, root) {
        finder.SetDirs({root});
        finder.SetWildcards(wildcards);
        rec.Attach(finder);
    }
    // Start(true) returns only after OnEndScan has run, serving the hand-over meanwhile, so the
    // recorder's list is complete when it is read here.
    Events Run() {
        finder.Start(true);
        return rec.Events();
    }
};

// A finder that was never started reports zero for its times and counts, and has no handler set.
TEST(FinderDefaults, NewFinderHasTheDocumentedValues) {
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    EXPECT_EQ(f.Wildcards(), TStringList{"*.*"});
    EXPECT_TRUE(f.Dirs().empty());
    EXPECT_EQ(f.ScanDirs(), TScanDirs::sdFixedDrives);
    EXPECT_TRUE(f.Recurse());
    EXPECT_EQ(f.Attributes(), (TFileAttributes{TFileAttribute::faArchive, TFileAttribute::faReadOnly}));
    EXPECT_EQ(f.MaxThreads(), 10u);
    EXPECT_TRUE(f.ReadFileStatus());
    EXPECT_FALSE(f.OnFindFile());
    EXPECT_FALSE(f.OnScanDirectory());
    EXPECT_FALSE(f.OnEndScan());
    EXPECT_FALSE(f.Busy());
    EXPECT_EQ(f.StartTime(), 0);
    EXPECT_EQ(f.EndTime(), 0);
    EXPECT_EQ(f.ElapsedTime(), 0);
    EXPECT_EQ(f.FilesFound(), 0u);
    EXPECT_EQ(f.DirsScanned(), 0u);
}

// Dirs() hands out the list itself, so pushing onto it leaves ScanDirs as it was. SetDirs switches
// ScanDirs to sdOther whatever it held before, here sdAllNetwork.
TEST(FinderDirs, AssigningAListSetsOtherButEditingTheListDoesNot) {
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    f.Dirs().push_back("/x");
    EXPECT_EQ(f.ScanDirs(), TScanDirs::sdFixedDrives);
    f.SetScanDirs(TScanDirs::sdAllNetwork);
    f.SetDirs({"/a", "/b"});
    EXPECT_EQ(f.ScanDirs(), TScanDirs::sdOther);
    EXPECT_EQ(f.Dirs(), (TStringList{"/a", "/b"}));
}

// While the main thread serves nothing, the scan's first report waits and the finder stays busy.
TEST(FinderGuard, GuardedSettersRaiseWhileBusyAndOthersAreAllowed) {
    TempDir tmp;
    MakeFile(tmp / "a.mp3");
    Scan s(tmp.path());
    // Start(false) returns at once. Nothing serves the hand-over until WaitForEnds, so the scan
    // cannot finish and Busy stays true for every check below.
    s.finder.Start(false);
    ASSERT_TRUE(s.finder.Busy());

    struct Case {
        const char* name;
        std::function<void(TFileFinder&)> set;
        std::function<bool(TFileFinder&)> unchanged;
    };
    // Each case calls a guarded setter and then checks that the old value survived. ScanDirs is
    // expected to be sdOther because the Scan constructor called SetDirs.
    const std::vector<Case> guarded = {
        {"Dirs", [](TFileFinder& f) { f.SetDirs({"/elsewhere"}); },
         [&](TFileFinder& f) { return f.Dirs() == TStringList{tmp.path()}; }},
        {"ScanDirs", [](TFileFinder& f) { f.SetScanDirs(TScanDirs::sdAllNetwork); },
         [](TFileFinder& f) { return f.ScanDirs() == TScanDirs::sdOther; }},
        {"Wildcards", [](TFileFinder& f) { f.SetWildcards({"*.wav"}); },
         [](TFileFinder& f) { return f.Wildcards() == TStringList{"*.*"}; }},
        {"Recurse", [](TFileFinder& f) { f.SetRecurse(false); }, [](TFileFinder& f) { return f.Recurse(); }},
        {"Attributes", [](TFileFinder& f) { f.SetAttributes({}); },
         [](TFileFinder& f) { return !f.Attributes().Empty(); }},
        {"ReadFileStatus", [](TFileFinder& f) { f.SetReadFileStatus(false); },
         [](TFileFinder& f) { return f.ReadFileStatus(); }},
    };
    // Every guarded setter must throw EFileFinderError with exactly this message; a setter that
    // returns normally counts as a failure.
    for (const Case& c : guarded) {
        SCOPED_TRACE(c.name);
        try {
            c.set(s.finder);
            ADD_FAILURE() << "no exception";
        } catch (const EFileFinderError& e) {
            EXPECT_STREQ(e.what(), "Scaning in progress. Can not change this parameter.");
        }
        EXPECT_TRUE(c.unchanged(s.finder));
    }

    // MaxThreads and the handlers are not guarded, so both can change mid-scan without an
    // exception.
    s.finder.SetMaxThreads(3);
    EXPECT_EQ(s.finder.MaxThreads(), 3u);
    bool replaced = false;
    // This replaces the recorder's file handler, so the waiting file report is delivered here and
    // the recorded events below hold no "F a.mp3". The handler is looked up when a report is
    // delivered, not when the scan starts.
    s.finder.SetOnFindFile([&](TCustomFileFinder&, TFileInfo&) { replaced = true; });

    // Only now does the main thread serve the hand-over, letting the waiting reports through up to
    // the end event.
    s.rec.WaitForEnds();
    EXPECT_TRUE(replaced);  // the handler set during the scan got the file
    EXPECT_EQ(s.rec.Events(), (Events{"D ", "END"}));
    EXPECT_FALSE(s.finder.Busy());
}

TEST(FinderGuard, SecondStartRaisesAndTheFirstScanEndsOnce) {
    TempDir tmp;
    MakeFile(tmp / "a.mp3");
    Scan s(tmp.path());
    s.finder.Start(false);
    try {
        s.finder.Start(false);
        ADD_FAILURE() << "no exception";
    } catch (const EFileFinderError& e) {
        EXPECT_STREQ(e.what(), "Scaning already in progress.");
    }
    s.rec.WaitForEnds();
    // Runs whatever is still queued after the first end, so that a second OnEndScan caused by the
    // rejected Start would be counted by Ends().
    s.handOver.RunPending();
    EXPECT_EQ(s.rec.Events(), (Events{"D ", "F a.mp3", "END"}));
    EXPECT_EQ(s.rec.Ends(), 1);
    // OnEndScan runs once the finder is already idle, which is what lets a handler start a new
    // scan from it.
    EXPECT_FALSE(s.rec.BusyDuringEnd());
}

// Folder first, then its files mask by mask (each run in natural order), then each subfolder's
// whole subtree, subfolders in natural order.
TEST(FinderOrder, FolderThenFilesMaskByMaskThenSubtrees) {
    TempDir tmp;
    for (const char* f : {"Track 10.mp3", "track 2.MP3", "cover.jpg", "a.WAV", "notes.txt", "Disc 10/b.mp3",
                          "Disc 2/z.wav", "Disc 2/a.mp3", "Disc 2/Inner/c.mp3", "x.mp3/inside.mp3"}) {
        MakeFile(tmp / f);
    }
    Scan s(tmp.path(), {"*.mp3", "*.wav", "*.*"});
    // Trace: *.mp3 matches without regard to case, and natural order puts "track 2" before "Track
    // 10"; *.wav adds a.WAV; *.* adds only what is left. Then "Disc 2" and its whole subtree,
    // files first and then Inner, come before "Disc 10".
    EXPECT_EQ(s.Run(), (Events{
                           "D ",
                           "F track 2.MP3", "F Track 10.mp3",       // *.mp3
                           "F a.WAV",                               // *.wav
                           "F cover.jpg", "F notes.txt",            // *.* minus earlier matches
                           "D Disc 2", "F Disc 2/a.mp3", "F Disc 2/z.wav",
                           "D Disc 2/Inner", "F Disc 2/Inner/c.mp3",
                           "D Disc 10", "F Disc 10/b.mp3",
                           "D x.mp3", "F x.mp3/inside.mp3",         // a folder named x.mp3: entered, not a file
                           "END",
                       }));
    // Ten files over all folders; five folders: the root, Disc 2, Disc 2/Inner, Disc 10 and x.mp3.
    EXPECT_EQ(s.finder.FilesFound(), 10u);
    EXPECT_EQ(s.finder.DirsScanned(), 5u);
}

TEST(FinderOrder, FileMatchedByTwoMasksIsReportedOnceInTheFirstRun) {
    TempDir tmp;
    for (const char* f : {"b.txt", "a.mp3", "A.Mp3x", "abc.mp3"}) MakeFile(tmp / f);
    // Any byte order of the listing: "a*" also matches the .mp3 files, "*.*" everything.
    Scan s(tmp.path(), {"*.mp3", "a*", "*.*"});
    // Trace: *.mp3 gives a.mp3 then abc.mp3; "a*" adds only A.Mp3x, matched without regard to
    // case; *.* adds b.txt. No file appears twice.
    EXPECT_EQ(s.Run(), (Events{"D ", "F a.mp3", "F abc.mp3", "F A.Mp3x", "F b.txt", "END"}));
}

// All hundred files of the root come in natural order, "song 2" before "song 10", and all of them
// before the walk goes down into sub.
TEST(FinderOrder, HundredFilesAllComeBeforeTheFirstSubfolder) {
    TempDir tmp;
    for (int i = 1; i <= 100; ++i) MakeFile(tmp / ("song " + std::to_string(i) + ".mp3"));
    MakeFile(tmp / "sub/late.mp3");
    Scan s(tmp.path(), {"*.mp3"});
    Events expected{"D "};
    for (int i = 1; i <= 100; ++i) expected.push_back("F song " + std::to_string(i) + ".mp3");
    expected.insert(expected.end(), {"D sub", "F sub/late.mp3", "END"});
    EXPECT_EQ(s.Run(), expected);
}

TEST(FinderWildcards, BlankEntriesAreDroppedAndLeadingBlanksKept) {
    TempDir tmp;
    MakeFile(tmp / "a.mp3");
    MakeFile(tmp / " b.mp3");
    MakeFile(tmp / "sub/c.mp3");
    struct Row {
        TStringList wildcards;
        Events expected;
    };
    // Empty and all-blank entries vanish, but " *.mp3" keeps its space and matches only " b.mp3",
    // so sub is entered yet reports no file. With no usable mask, folders are still walked. "
    // b.mp3" sorts before "a.mp3".
    const std::vector<Row> rows = {
        {{"*.mp3", "", "  "}, {"D ", "F  b.mp3", "F a.mp3", "D sub", "F sub/c.mp3", "END"}},
        {{" *.mp3"}, {"D ", "F  b.mp3", "D sub", "END"}},
        {{"", " "}, {"D ", "D sub", "END"}},  // no usable wildcard: folders only
        {{}, {"D ", "D sub", "END"}},
    };
    for (const Row& r : rows) {
        // front() on an empty list would be undefined, hence the separate label.
        SCOPED_TRACE(r.wildcards.empty() ? std::string("(none)") : r.wildcards.front());
        Scan s(tmp.path(), r.wildcards);
        EXPECT_EQ(s.Run(), r.expected);
    }
}

// With Recurse off, the root's subfolder is neither reported nor entered.
TEST(FinderRecurse, FalseReportsOnlyTheRootsOwnFiles) {
    TempDir tmp;
    MakeFile(tmp / "a.mp3");
    MakeFile(tmp / "sub/b.mp3");
    Scan s(tmp.path(), {"*.mp3"});
    s.finder.SetRecurse(false);
    EXPECT_EQ(s.Run(), (Events{"D ", "F a.mp3", "END"}));
}

TEST(FinderAttributes, FilterTable) {
    TempDir tmp;
    MakeFile(tmp / "plain.mp3");
    ::chmod(MakeFile(tmp / "locked.mp3").c_str(), 0444);
    MakeFile(tmp / ".hidden.mp3");
    // A link to a file is reported as a file and passes the archive filter just as plain.mp3 does.
    ASSERT_EQ(::symlink("plain.mp3", (tmp / "link.mp3").c_str()), 0);
    using A = TFileAttribute;
    struct Row {
        TFileAttributes wanted;
        Events expected;
    };
    // The table bears out the rule that a file passes when at least one of its attributes is
    // wanted. locked.mp3 carries archive and read-only, so it passes both {faArchive} and
    // {faReadOnly}. plain.mp3 carries only archive, so {faReadOnly} drops it. ".hidden.mp3" sorts
    // first because the dot comes before letters.
    const std::vector<Row> rows = {
        {{A::faArchive, A::faReadOnly}, {"D ", "F .hidden.mp3", "F link.mp3", "F locked.mp3", "F plain.mp3", "END"}},
        {{A::faArchive}, {"D ", "F .hidden.mp3", "F link.mp3", "F locked.mp3", "F plain.mp3", "END"}},
        {{A::faReadOnly}, {"D ", "F locked.mp3", "END"}},
        {{A::faHidden}, {"D ", "F .hidden.mp3", "END"}},
        {{A::faSystem, A::faTemporary}, {"D ", "END"}},
        {{}, {"D ", "END"}},  // every regular file carries the archive flag here
    };
    for (const Row& r : rows) {
        // The trace label is the set's bit mask.
        SCOPED_TRACE(static_cast<int>(r.wanted.Bits()));
        Scan s(tmp.path(), {"*.mp3"});
        s.finder.SetAttributes(r.wanted);
        EXPECT_EQ(s.Run(), r.expected);
    }
}

TEST(FinderFileInfo, AttributesOfEachKindOfFile) {
    TempDir tmp;
    MakeFile(tmp / "plain.mp3");
    ::chmod(MakeFile(tmp / "locked.mp3").c_str(), 0444);
    MakeFile(tmp / ".hidden.mp3");
    using A = TFileAttribute;
    Scan s(tmp.path(), {"*.mp3"});
    s.Run();
    std::map<std::string, TFileAttributes> got;
    for (const TFileInfo& fi : s.rec.Files()) got[s.rec.Rel(fi.Name)] = fi.Attr;
    // Every regular file carries the archive flag; read-only comes from the 0444 mode and hidden
    // from the leading dot.
    EXPECT_EQ(got["plain.mp3"], (TFileAttributes{A::faArchive}));
    EXPECT_EQ(got["locked.mp3"], (TFileAttributes{A::faArchive, A::faReadOnly}));
    EXPECT_EQ(got[".hidden.mp3"], (TFileAttributes{A::faArchive, A::faHidden}));
}

// Without the status the same files are found, with their names and name-given attributes and
// zeros; a filter that needs the read-only attribute still gets it.
TEST(FinderFileInfo, WithoutFileStatusOnlyNamesAndNameAttributes) {
    TempDir tmp;
    // Five bytes are written, yet Size must read zero below because no status is read.
    MakeFile(tmp / "plain.mp3", "12345");
    ::chmod(MakeFile(tmp / "locked.mp3").c_str(), 0444);
    MakeFile(tmp / ".hidden.mp3");
    using A = TFileAttribute;
    Scan s(tmp.path(), {"*.mp3"});
    // Here Attr holds only name-given attributes: .hidden.mp3 stays hidden, while locked.mp3 shows
    // no read-only flag.
    s.finder.SetReadFileStatus(false);
    s.finder.SetAttributes({A::faArchive, A::faReadOnly, A::faHidden});
    EXPECT_EQ(s.Run(), (Events{"D ", "F .hidden.mp3", "F locked.mp3", "F plain.mp3", "END"}));
    for (const TFileInfo& fi : s.rec.Files()) {
        SCOPED_TRACE(fi.Name);
        EXPECT_EQ(fi.Size, 0u);
        EXPECT_EQ(fi.LastWriteTime, 0);
        EXPECT_EQ(fi.CreationTime, 0);
        EXPECT_EQ(fi.Attr, s.rec.Rel(fi.Name) == ".hidden.mp3" ? (TFileAttributes{A::faArchive, A::faHidden})
                                                                : (TFileAttributes{A::faArchive}));
    }

    // With only read-only wanted and no status read, locked.mp3 still passes and plain.mp3 does
    // not.
    Scan readOnly(tmp.path(), {"*.mp3"});
    readOnly.finder.SetReadFileStatus(false);
    readOnly.finder.SetAttributes({A::faReadOnly});
    EXPECT_EQ(readOnly.Run(), (Events{"D ", "F locked.mp3", "END"}));
}

TEST(FinderFileInfo, SizeKeepsTheLow32Bits) {
    TempDir tmp;
    // Worked numbers: 4 GiB + 7 is 2^32 + 7 and keeps 7; 0 and 123 fit and come back unchanged.
    const std::uint64_t sizes[] = {0, 123, 5ull << 30, (4ull << 30) + 7};
    for (std::uint64_t size : sizes) {
        const std::string path = tmp / ("f" + std::to_string(size) + ".bin");
        MakeFile(path, "");
        // truncate grows the empty file to the size without writing data.
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);  // sparse: no disk used
    }
    Scan s(tmp.path(), {"*.bin"});
    s.Run();
    std::map<std::string, std::uint32_t> got;
    for (const TFileInfo& fi : s.rec.Files()) got[s.rec.Rel(fi.Name)] = fi.Size;
    for (std::uint64_t size : sizes) {
        EXPECT_EQ(got["f" + std::to_string(size) + ".bin"], static_cast<std::uint32_t>(size % (1ull << 32)));
    }
    EXPECT_EQ(got["f5368709120.bin"], 1u << 30);  // 5 GiB reports 1 GiB
}

TEST(FinderFileInfo, TimesAreLocalDayNumbers) {
    TempDir tmp;
    const std::string path = MakeFile(tmp / "noon.mp3");
    struct tm noon {};
    noon.tm_year = 100;  // 2000
    noon.tm_mon = 0;
    noon.tm_mday = 1;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    // tm_isdst = -1 lets mktime decide summer time for that date, so the local noon is exact in
    // any zone.
    const time_t t = ::mktime(&noon);
    struct tm evening = noon;
    evening.tm_hour = 18;
    evening.tm_isdst = -1;
    const time_t t2 = ::mktime(&evening);
    // utimensat takes the access time first and the modification time second, so access is 18:00
    // and write is noon.
    const struct timespec times[2] = {{t2, 0}, {t, 0}};  // access, write
    // Readings taken before and after bound the birth time of a file made during this test.
    const double before = platform::NowLocalDayNumber();
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    Scan s(tmp.path(), {"*.mp3"});
    s.Run();
    const double after = platform::NowLocalDayNumber();
    ASSERT_EQ(s.rec.Files().size(), 1u);
    const TFileInfo fi = s.rec.Files()[0];
    // The integer part of a day number counts days and the fraction is the time of day: noon is .5
    // and 18:00 is .75 of day 36526.
    EXPECT_DOUBLE_EQ(fi.LastWriteTime, 36526.5);
    EXPECT_DOUBLE_EQ(fi.LastAccessTime, 36526.75);
    // Birth time where kept (the file was made just now); else the earlier of write and change.
    EXPECT_TRUE((fi.CreationTime >= before - 1.0 / 86400 && fi.CreationTime <= after) || fi.CreationTime == 36526.5)
        << fi.CreationTime;
}

// No recorder is attached, so the counts are kept even with no handler, and Start(true) still
// returns.
TEST(FinderFigures, CountsWithoutHandlersAndElapsedIsEndMinusStart) {
    TempDir tmp;
    for (const char* f : {"1.mp3", "2.mp3", "3.mp3"}) MakeFile(tmp / f);
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    f.SetDirs({tmp.path()});
    // StartTime uses the same local day numbers, so it cannot precede this reading.
    const double before = platform::NowLocalDayNumber();
    f.Start(true);
    EXPECT_EQ(f.FilesFound(), 3u);
    EXPECT_EQ(f.DirsScanned(), 1u);
    EXPECT_GE(f.StartTime(), before);
    EXPECT_GE(f.EndTime(), f.StartTime());
    EXPECT_DOUBLE_EQ(f.ElapsedTime(), f.EndTime() - f.StartTime());
    EXPECT_FALSE(f.Busy());
}

// Roots that name no usable folder queue nothing; the scan still ends at once, with one
// OnEndScan that is not "terminated", and the finder is idle again.
TEST(FinderRoots, UnusableRootsEndTheScanAtOnce) {
    TempDir tmp;
    MakeFile(tmp / "file.mp3");
    struct Row {
        const char* name;
        TStringList dirs;
    };
    // Each row names no folder that can be opened: a missing path, a regular file, an empty list,
    // a 300-letter name, and a path thousands of characters long.
    const std::vector<Row> rows = {
        {"missing", {tmp / "nowhere"}},
        {"a file", {tmp / "file.mp3"}},
        {"no entry", {}},
        {"name too long", {tmp / std::string(300, 'n')}},
        {"path too long", {tmp.path() + std::string(5000, '/') + "x/" + std::string(4100, 'y')}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TaskQueueHandOver ho;
        TFileFinder f(ho);
        Recorder rec(ho, tmp.path());
        rec.Attach(f);
        f.SetDirs(r.dirs);
        f.Start(false);
        rec.WaitForEnds();
        // Only the end is reported; no folder event comes, so DirsScanned stays zero.
        EXPECT_EQ(rec.Events(), (Events{"END"}));
        EXPECT_EQ(f.DirsScanned(), 0u);
        EXPECT_FALSE(f.Busy());
    }
}

TEST(FinderRoots, PlaceholdersBeforeTheRootAreIgnoredAndTheRootTakesItsStoredCase) {
    TempDir tmp;
    MakeFile(tmp / "Music/Rock/a.mp3");
    Scan s(tmp.path(), {"*.mp3", "*.wav"});
    // The "//" entries add nothing. The real root is found regardless of case and trailing slash,
    // and is reported with the case stored on disk, "Music/Rock".
    s.finder.SetDirs({"//", "//", tmp / "music/ROCK/"});
    EXPECT_EQ(s.Run(), (Events{"D Music/Rock", "F Music/Rock/a.mp3", "END"}));
}

TEST(FinderRestart, OnEndScanStartsTheNextRoot) {
    TempDir tmp;
    MakeFile(tmp / "one/a.mp3");
    MakeFile(tmp / "two/b.mp3");
    MakeFile(tmp / "three/c.mp3");
    TaskQueueHandOver ho;
    TFileFinder f(ho);
    Recorder rec(ho, tmp.path());
    rec.Attach(f);
    const std::vector<std::string> roots = {tmp / "one", tmp / "two", tmp / "three"};
    // next starts at 1 because the test starts roots[0] itself. The handler restarts for roots 1
    // and 2 and lets the third end stand, so ends reaches 3.
    std::atomic<int> next{1};
    std::atomic<int> ends{0};
    std::atomic<bool> restartFailed{false};
    // Setting OnEndScan replaces the recorder's end handler, so the END events are added here by
    // hand.
    f.SetOnEndScan([&](TCustomFileFinder& sender, bool) {
        rec.Add("END");
        const int i = next++;
        if (i < 3) {
            try {
                // The handler receives the base type, while SetDirs and Start are called on
                // TFileFinder.
                auto& finder = static_cast<TFileFinder&>(sender);
                finder.SetDirs({roots[static_cast<std::size_t>(i)]});
                // Start succeeds from inside OnEndScan because the finder is already idle then.
                // Any throw is kept in a flag, so it fails the test instead of escaping the
                // handler.
                finder.Start(false);
            } catch (...) {
                restartFailed = true;
            }
        }
        ++ends;
        // Wakes ServeUntil so it rechecks its condition after this end.
        ho.Wake();
    });
    f.SetDirs({roots[0]});
    f.Start(false);
    ho.ServeUntil([&] { return ends.load() == 3; });
    EXPECT_FALSE(restartFailed);
    EXPECT_EQ(rec.Events(), (Events{"D one", "F one/a.mp3", "END", "D two", "F two/b.mp3", "END", "D three",
                                    "F three/c.mp3", "END"}));
}

TEST(FinderWait, StartTrueServesReportsAndReturnsAfterOnEndScan) {
    TempDir tmp;
    MakeFile(tmp / "a.mp3");
    Scan s(tmp.path());
    const auto main = std::this_thread::get_id();
    std::atomic<bool> reportsOnMain{true};
    // This replaces the recorder's file handler, which is why the events below lack "F a.mp3". The
    // thread check shows that reports are delivered on the thread that called Start(true).
    s.finder.SetOnFindFile([&](TCustomFileFinder&, TFileInfo&) { reportsOnMain = std::this_thread::get_id() == main; });
    s.finder.Start(true);
    EXPECT_TRUE(reportsOnMain);
    EXPECT_EQ(s.rec.Events(), (Events{"D ", "END"}));
    EXPECT_FALSE(s.finder.Busy());
}

TEST(FinderWait, StartTrueOnAnotherThreadBlocksWhileTheMainThreadServes) {
    TempDir tmp;
    MakeFile(tmp / "a.mp3");
    Scan s(tmp.path());
    std::atomic<bool> returned{false};
    std::thread other([&] {
        s.finder.Start(true);
        returned = true;
        // The other thread returns only after the main thread has served every report; Wake makes
        // ServeUntil see returned.
        s.handOver.Wake();
    });
    s.handOver.ServeUntil([&] { return returned.load(); });
    other.join();
    EXPECT_EQ(s.rec.Events(), (Events{"D ", "F a.mp3", "END"}));
}

// A handler that throws ends the search thread that handed the report over; the rest of its
// folders are not walked and the scan ends normally.
TEST(FinderFailure, ThrowingHandlerEndsTheThreadQuietly) {
    TempDir tmp;
    MakeFile(tmp / "a/1.mp3");
    MakeFile(tmp / "b/2.mp3");
    Scan s(tmp.path());
    s.finder.SetOnFindFile([&](TCustomFileFinder&, TFileInfo& fi) {
        s.rec.Add("F " + s.rec.Rel(fi.Name));
        throw std::runtime_error("handler failed");
    });
    // The throw comes after "F a/1.mp3" is recorded. Nothing from b follows, not even its folder
    // event, yet END still arrives.
    EXPECT_EQ(s.Run(), (Events{"D ", "D a", "F a/1.mp3", "END"}));
}

// Many folders, far more than one hand-over carries: every report arrives, in walk order, all of
// them before OnEndScan, however slowly the main thread handles them; and a handler that throws
// deep into the walk still ends its thread there, with nothing reported after it.
TEST(FinderOrder, ManyFoldersArriveWholeAndInWalkOrder) {
    TempDir tmp;
    // Built in walk order: 1 root, 20 artists, 600 albums and 1800 files. Counters run in numeric
    // order, which natural order matches, "album 2" before "album 10".
    Events expected = {"D "};
    for (int a = 1; a <= 20; ++a) {
        const std::string artist = "artist " + std::to_string(a);
        expected.push_back("D " + artist);
        for (int b = 1; b <= 30; ++b) {
            const std::string album = artist + "/album " + std::to_string(b);
            expected.push_back("D " + album);
            for (int t = 1; t <= 3; ++t) {
                const std::string track = album + "/" + std::to_string(t) + ".mp3";
                MakeFile(tmp / track);
                expected.push_back("F " + track);
            }
        }
    }
    expected.push_back("END");
    struct Row {
        const char* name;
        std::function<void()> slowdown;  // run in every report's handler
    };
    // The same tree is scanned twice. The slow row spends 50 microseconds in each of the 621
    // folder reports, and the order and completeness must not change.
    for (const Row& r : {Row{"fast main thread", [] {}},
                         Row{"slow main thread", [] { std::this_thread::sleep_for(std::chrono::microseconds(50)); }}}) {
        SCOPED_TRACE(r.name);
        Scan s(tmp.path(), {"*.mp3"});
        s.finder.SetOnScanDirectory([&](TCustomFileFinder&, const std::string& dir) {
            r.slowdown();
            s.rec.Add("D " + s.rec.Rel(dir));
        });
        EXPECT_EQ(s.Run(), expected);
        EXPECT_EQ(s.finder.FilesFound(), 20u * 30u * 3u);
    }

    Scan failing(tmp.path(), {"*.mp3"});
    int files = 0;
    failing.finder.SetOnFindFile([&](TCustomFileFinder&, TFileInfo& fi) {
        failing.rec.Add("F " + failing.rec.Rel(fi.Name));
        // files is a plain int because the handlers run on the main thread. The 1000th file is
        // artist 12/album 4/1.mp3: 999 files fill 333 albums, that is 11 artists and 3 more
        // albums.
        if (++files == 1000) throw std::runtime_error("handler failed");
    });
    const Events got = failing.Run();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "END");
    // The last report before END must be the one whose handler threw; it is looked up in the full
    // walk order.
    const auto thrown = std::find(expected.begin(), expected.end(), got[got.size() - 2]);
    ASSERT_NE(thrown, expected.end());
    // Everything before END must be exactly the walk order up to and including the thrown report,
    // so nothing was lost before it and nothing was reported after it.
    EXPECT_EQ(Events(got.begin(), got.end() - 1), Events(expected.begin(), thrown + 1));
    // No file report reached the handler after the throw.
    EXPECT_EQ(files, 1000);
}

TEST(FinderLinks, FolderLinksAreNotFollowedAndFileLinksAreFiles) {
    TempDir tmp;
    MakeFile(tmp / "a/song.mp3");
    ASSERT_EQ(::symlink("..", (tmp / "a/up").c_str()), 0);          // a loop
    ASSERT_EQ(::symlink(tmp.path().c_str(), (tmp / "a/root").c_str()), 0);
    ASSERT_EQ(::symlink("song.mp3", (tmp / "a/again.mp3").c_str()), 0);
    ASSERT_EQ(::symlink("missing.mp3", (tmp / "a/dangling.mp3").c_str()), 0);
    Scan s(tmp.path(), {"*.mp3", "*.*"});
    // The folder links "up" (a loop to the parent) and "root" are neither reported nor entered.
    // again.mp3, a link to a file, counts as a file. dangling.mp3, whose target is missing, is not
    // reported.
    EXPECT_EQ(s.Run(), (Events{"D ", "D a", "F a/again.mp3", "F a/song.mp3", "END"}));
}

TEST(FinderLimits, DeepTreesAndPathsPastPathMaxAreWalked) {
    TempDir tmp;
    // 1100 levels of one-letter folders, with a file at the bottom.
    std::string deep = tmp.path();
    std::string rel;
    // The folders are made with *at calls from an open descriptor, so no full path past PATH_MAX
    // is ever built; an O_PATH descriptor is enough for that.
    int fd = ::open(tmp.path().c_str(), O_PATH | O_DIRECTORY);
    for (int i = 0; i < 1100; ++i) {
        // Each step creates "d" inside the current folder, then moves the descriptor down into it
        // and closes the old one.
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        int next = ::openat(fd, "d", O_PATH | O_DIRECTORY);
        ::close(fd);
        fd = next;
        rel += rel.empty() ? "d" : "/d";
    }
    ::close(fd);
    // 20 levels of 250-letter names: about 5000 characters, past PATH_MAX.
    fd = ::open(tmp.path().c_str(), O_PATH | O_DIRECTORY);
    const std::string longName(250, 'L');
    std::string longRel;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(::mkdirat(fd, longName.c_str(), 0755), 0);
        int next = ::openat(fd, longName.c_str(), O_PATH | O_DIRECTORY);
        ::close(fd);
        fd = next;
        longRel += (longRel.empty() ? "" : "/") + longName;
    }
    int file = ::openat(fd, "end.mp3", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);

    Scan s(tmp.path(), {"*.mp3"});
    const Events events = s.Run();
    // Counts 1 root, 1100 "d" folders and 20 long-named folders, so every level was scanned.
    EXPECT_EQ(s.finder.DirsScanned(), 1u + 1100u + 20u);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "END");
    // Both the file under the 5000-character path and the deepest "d" folder must be reported.
    EXPECT_NE(std::find(events.begin(), events.end(), "F " + longRel + "/end.mp3"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "D " + rel), events.end());
}

}  // namespace
}  // namespace quavette
