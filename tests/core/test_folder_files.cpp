#include "FileSizeLimit.h"
#include "TempDir.h"
#include "platform/AtomicFile.h"
#include "platform/FolderFiles.h"
#include "platform/Listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quavette::platform;
using quavette::testing::FileSizeLimit;
using quavette::testing::TempDir;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder that someone else replaces by a link: the real one moves aside (".moved") and a link
// to `target` takes its name.
void SwapForLink(const TempDir& dir, const std::string& rel, const std::string& target) {
    fs::rename(dir.file(rel), dir.file(rel + ".moved"));
    fs::create_directory_symlink(target, dir.file(rel));
}

}  // namespace

TEST(FolderFiles, WritesAndDeletesGoToTheFolderThatWasOpenedNotToALinkPutInItsPlace) {
    TempDir dir;
    dir.write("music/A/PlayList.m3u", "mine\r\n");
    dir.write("held/PlayList.m3u", "held\r\n");
    FolderHandle a;
    ASSERT_EQ(OpenFolder(dir.file("music/A"), Links::Refused, a), 0);
    SwapForLink(dir, "music/A", dir.file("held"));

    ASSERT_EQ(ReplaceFileIn(a, "PlayList.m3u", "new\r\n").error, 0);
    EXPECT_EQ(dir.read("music/A.moved/PlayList.m3u"), "new\r\n");
    EXPECT_EQ(dir.read("held/PlayList.m3u"), "held\r\n");
    ASSERT_EQ(DeleteFileIn(a, "PlayList.m3u"), 0);
    EXPECT_FALSE(fs::exists(dir.file("music/A.moved/PlayList.m3u")));
    EXPECT_EQ(dir.read("held/PlayList.m3u"), "held\r\n");
    EXPECT_EQ(NamesIn(dir.file("held")), std::vector<std::string>{"PlayList.m3u"});
}

// By path, a link anywhere in the folder's path refuses the write and the delete: at the end,
// with the separator after it, and further up.
struct LinkedPath {
    const char* name;
    const char* link;    // the folder replaced by a link to "held"
    const char* folder;  // the folder acted on
};

class FolderThroughALink : public ::testing::TestWithParam<LinkedPath> {};

TEST_P(FolderThroughALink, IsNeverActedOn) {
    const LinkedPath& p = GetParam();
    TempDir dir;
    dir.write("music/A/B/song.mp3", "");
    dir.write("held/PlayList.m3u", "held\r\n");
    dir.write("held/B/PlayList.m3u", "held\r\n");
    dir.write("held/A/B/PlayList.m3u", "held\r\n");
    SwapForLink(dir, p.link, dir.file("held"));
    const std::string folder = dir.file(p.folder);

    const ReplaceOutcome out = ReplaceFileInFolder(folder, "PlayList.m3u", "new\r\n");
    EXPECT_EQ(out.error, ELOOP);
    EXPECT_FALSE(out.readOnly);
    EXPECT_EQ(DeleteFileInFolder(folder, "PlayList.m3u"), ELOOP);
    FolderHandle h;
    EXPECT_EQ(OpenFolder(folder, Links::Refused, h), ELOOP);
    EXPECT_FALSE(h.IsOpen());

    EXPECT_EQ(dir.read("held/PlayList.m3u"), "held\r\n");
    for (const char* f : {"held/PlayList.m3u", "held/B/PlayList.m3u", "held/A/B/PlayList.m3u"})
        EXPECT_EQ(dir.read(f), "held\r\n") << f;
    EXPECT_EQ(NamesIn(dir.file("held")), (std::vector<std::string>{"A", "B", "PlayList.m3u"}));
    EXPECT_EQ(NamesIn(dir.file("held/B")), std::vector<std::string>{"PlayList.m3u"});
    EXPECT_EQ(NamesIn(dir.file("held/A/B")), std::vector<std::string>{"PlayList.m3u"});
    // Links followed, the same path opens: the refusal is the link's doing.
    EXPECT_EQ(OpenFolder(folder, Links::Followed, h), 0);
}

INSTANTIATE_TEST_SUITE_P(Places, FolderThroughALink,
                         ::testing::Values(LinkedPath{"Last", "music/A", "music/A"},
                                           LinkedPath{"LastWithSeparator", "music/A", "music/A/"},
                                           LinkedPath{"Parent", "music/A", "music/A/B"},
                                           LinkedPath{"Grandparent", "music", "music/A/B/"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The walk goes down through handles: once inside a folder it stays in that tree, even when the
// folder is swapped for a link to another tree before its subfolders are opened.
TEST(FolderFiles, ASubfolderOpensThroughItsParentsHandleEvenAfterTheParentWasSwapped) {
    TempDir dir;
    dir.write("music/A/B/song.mp3", "");
    dir.write("other/A/B/stranger.mp3", "");
    FolderHandle root, a, b;
    ASSERT_EQ(OpenFolder(dir.file("music"), Links::Followed, root), 0);
    ASSERT_EQ(OpenSubfolder(root, "A", a), 0);
    SwapForLink(dir, "music/A", dir.file("other/A"));

    ASSERT_EQ(OpenSubfolder(a, "B", b), 0);
    FolderListing listing;
    ASSERT_TRUE(ListFolder(b, {"*.mp3"}, listing));
    ASSERT_EQ(listing.files.size(), 1u);
    EXPECT_EQ(listing.files[0].name, "song.mp3");

    // Opened afresh from the root, the swapped folder is a link and is not entered at all.
    FolderHandle again;
    EXPECT_EQ(OpenSubfolder(root, "A", again), ELOOP);
    EXPECT_FALSE(again.IsOpen());
    EXPECT_EQ(OpenSubfolder(root, "../music", again), EINVAL);
}

// Another file system mounted on a folder is refused at the open, whoever last looked at it.
TEST(FolderFiles, ASubfolderWithAFileSystemMountedOnItIsNotOpened) {
    TempDir dir;
    dir.write("music/plain/a.mp3", "");
    fs::create_directories(dir.file("music/drive"));
    if (::mount("quavette-test", dir.file("music/drive").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no permission to mount here";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{dir.file("music/drive")};
    FolderHandle root, sub;
    ASSERT_EQ(OpenFolder(dir.file("music"), Links::Followed, root), 0);
    EXPECT_EQ(OpenSubfolder(root, "drive", sub), EXDEV);
    EXPECT_FALSE(sub.IsOpen());
    EXPECT_EQ(OpenSubfolder(root, "plain", sub), 0);
}

TEST(FolderFiles, AListingOfAHandleCanBeRepeatedAndLeavesTheHandleOpen) {
    TempDir dir;
    dir.write("a.mp3", "");
    dir.write("sub/b.mp3", "");
    FolderHandle h;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    for (int round = 0; round < 2; ++round) {
        FolderListing listing;
        ASSERT_TRUE(ListFolder(h, {"*.mp3"}, listing));
        ASSERT_EQ(listing.files.size(), 1u) << round;
        EXPECT_EQ(listing.folders, std::vector<std::string>{"sub"});
    }
    FolderHandle sub;
    EXPECT_EQ(OpenSubfolder(h, "sub", sub), 0);
}

// Read-only is the owner's write bit, as the listing reports it, also for root (who the system
// would let through): such a file is neither replaced nor deleted.
TEST(FolderFiles, AReadOnlyFileIsNeitherReplacedNorDeleted) {
    TempDir dir;
    dir.write("PlayList.m3u", "kept\r\n");
    fs::permissions(dir.file("PlayList.m3u"), fs::perms::owner_read | fs::perms::group_read);
    FolderHandle h;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    const ReplaceOutcome out = ReplaceFileIn(h, "PlayList.m3u", "new\r\n", Durability::Cached);
    EXPECT_EQ(out.error, EACCES);
    EXPECT_TRUE(out.readOnly);
    EXPECT_EQ(DeleteFileIn(h, "PlayList.m3u"), EACCES);
    EXPECT_EQ(dir.read("PlayList.m3u"), "kept\r\n");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PlayList.m3u"});
}

// A link named like the file is the file as far as replacing and deleting go: the link goes,
// what it points to stays.
TEST(FolderFiles, ALinkAtTheNameIsDeletedItselfAndAReadOnlyTargetDoesNotMatter) {
    TempDir dir;
    dir.write("precious.txt", "keep me");
    fs::permissions(dir.file("precious.txt"), fs::perms::owner_read);
    fs::create_symlink(dir.file("precious.txt"), dir.file("PlayList.m3u"));
    FolderHandle h;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    EXPECT_EQ(DeleteFileIn(h, "PlayList.m3u"), 0);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"precious.txt"});
    EXPECT_EQ(dir.read("precious.txt"), "keep me");
    EXPECT_EQ(DeleteFileIn(h, "PlayList.m3u"), ENOENT);
}

// A writer killed while replacing a file leaves its temporary file beside the old one; the next
// write of the same file takes the name over, so no more than one can ever pile up, and none
// after that write. A link planted under the temporary name is removed as a link. (A new file
// is written without a temporary name, so its writer leaves none to take over.)
struct Leftover {
    const char* name;
    void (*plant)(const TempDir& dir);
};

class LeftoverTemporary : public ::testing::TestWithParam<Leftover> {};

TEST_P(LeftoverTemporary, IsGoneAfterTheNextWrite) {
    TempDir dir;
    dir.write("precious.txt", "keep me");
    dir.write("PlayList.m3u", "old\r\n");
    GetParam().plant(dir);
    FolderHandle h;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    ASSERT_EQ(ReplaceFileIn(h, "PlayList.m3u", "new\r\n", Durability::Cached).error, 0);
    EXPECT_EQ(dir.read("PlayList.m3u"), "new\r\n");
    EXPECT_EQ(dir.read("precious.txt"), "keep me");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"PlayList.m3u", "precious.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LeftoverTemporary,
    ::testing::Values(Leftover{"HalfWritten", [](const TempDir& d) { d.write(".PlayList.m3u.tmp", "half a pla"); }},
                      Leftover{"ReadOnly",
                               [](const TempDir& d) {
                                   d.write(".PlayList.m3u.tmp", "x");
                                   fs::permissions(d.file(".PlayList.m3u.tmp"), fs::perms::owner_read);
                               }},
                      Leftover{"Link", [](const TempDir& d) {
                                   fs::create_symlink(d.file("precious.txt"), d.file(".PlayList.m3u.tmp"));
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// A temporary file that a live writer holds is not taken for a leftover: that writer's file
// stays as it is, and this write still succeeds and leaves nothing of its own behind.
TEST(FolderFiles, ALiveWritersTemporaryFileIsLeftAlone) {
    TempDir dir;
    dir.write("PlayList.m3u", "old\r\n");  // a replacement: a new file needs no temporary name
    dir.write(".PlayList.m3u.tmp", "being written");
    const int live = ::open(dir.file(".PlayList.m3u.tmp").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);
    FolderHandle h;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    EXPECT_EQ(ReplaceFileIn(h, "PlayList.m3u", "new\r\n", Durability::Cached).error, 0);
    EXPECT_EQ(dir.read("PlayList.m3u"), "new\r\n");
    EXPECT_EQ(dir.read(".PlayList.m3u.tmp"), "being written");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{".PlayList.m3u.tmp", "PlayList.m3u"}));
    ::close(live);
}

// Writers of one file at once, each through a handle of its own: each write either takes the
// fixed temporary name, or finds it held by a live writer and uses a name of its own, or finds
// its own fresh file taken for a leftover and removed between its create and its lock, and
// starts again. None of them may rename another's file or lose its own: every write succeeds,
// the file ends up holding one writer's bytes whole, and no temporary file is left.
TEST(FolderFiles, WritersOfOneFileAtOnceAllSucceedAndLeaveNoTemporaryFile) {
    TempDir dir;
    constexpr int kWriters = 4;
    constexpr int kWrites = 300;
    std::vector<std::string> bytes;
    for (int w = 0; w < kWriters; ++w) bytes.push_back(std::string(200 + w, static_cast<char>('a' + w)) + "\r\n");
    std::vector<int> failures(kWriters, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            FolderHandle h;
            if (OpenFolder(dir.path().string(), Links::Refused, h) != 0) {
                failures[w] = kWrites;
                return;
            }
            for (int i = 0; i < kWrites; ++i) {
                if (ReplaceFileIn(h, "PlayList.m3u", bytes[w], Durability::Cached, WhenSame::Replace,
                                  NewSignature::Unread).error != 0)
                    ++failures[w];
            }
        });
    }
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), dir.read("PlayList.m3u")), bytes.end());
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PlayList.m3u"});
}

// A write that fails half-way (here: past the size a process may write) leaves the folder as it
// was, whether it was to make the file or to replace it: no file, no half of one, no temporary.
TEST(FolderFiles, AWriteThatFailsHalfWayLeavesTheFolderAsItWas) {
    for (const bool hadOld : {false, true}) {
        for (const Durability durability : {Durability::Cached, Durability::Synced}) {
            SCOPED_TRACE(std::string(hadOld ? "replacing" : "new") +
                         (durability == Durability::Synced ? ", synced" : ", cached"));
            TempDir dir;
            if (hadOld) dir.write("PlayList.m3u", "old\r\n");
            const std::vector<std::string> before = NamesIn(dir.path());
            FolderHandle h;
            ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
            ReplaceOutcome out;
            {
                FileSizeLimit limit(1024);
                out = ReplaceFileIn(h, "PlayList.m3u", std::string(4096, 'x'), durability);
            }
            EXPECT_EQ(out.error, EFBIG);
            EXPECT_EQ(NamesIn(dir.path()), before);
            if (hadOld) {
                EXPECT_EQ(dir.read("PlayList.m3u"), "old\r\n");
            }
        }
    }
}

// What the listing said is only a hint, whether it saw nothing there or a regular file: whatever
// stands there by now is treated as without it. A read-only file stays, a file holding the
// bytes is kept as it is (also a read-only one), a folder is refused, a link is replaced itself
// (never read through), a pipe is replaced without waiting for a writer, and any other file is
// replaced, also one as long as the bytes.
TEST(FolderFiles, WhatStandsWhereTheListingSawSomethingElseIsTreatedAsAlways) {
    struct Case {
        const char* what;
        void (*plant)(const TempDir& dir);
        int error;
        bool kept;
        const char* after;  // PlayList.m3u's bytes afterwards; null: not a file
    };
    const std::vector<Case> cases = {
        {"nothing", [](const TempDir&) {}, 0, false, "new\r\n"},
        {"another file", [](const TempDir& d) { d.write("PlayList.m3u", "older\r\n"); }, 0, false, "new\r\n"},
        {"the same bytes", [](const TempDir& d) { d.write("PlayList.m3u", "new\r\n"); }, 0, true, "new\r\n"},
        {"a read-only file",
         [](const TempDir& d) {
             d.write("PlayList.m3u", "old\r\n");
             fs::permissions(d.file("PlayList.m3u"), fs::perms::owner_read);
         },
         EACCES, false, "old\r\n"},
        {"a folder", [](const TempDir& d) { fs::create_directory(d.file("PlayList.m3u")); }, EISDIR, false, nullptr},
        {"a link", [](const TempDir& d) { d.write("precious.txt", "keep me"); fs::create_symlink(d.file("precious.txt"), d.file("PlayList.m3u")); },
         0, false, "new\r\n"},
        {"a link to nothing", [](const TempDir& d) { fs::create_symlink(d.file("through.txt"), d.file("PlayList.m3u")); },
         0, false, "new\r\n"},
        {"a link to the same bytes",
         [](const TempDir& d) {
             d.write("precious.txt", "new\r\n");
             fs::create_symlink(d.file("precious.txt"), d.file("PlayList.m3u"));
         },
         0, false, "new\r\n"},
        {"a file as long", [](const TempDir& d) { d.write("PlayList.m3u", "old\r\n"); }, 0, false, "new\r\n"},
        {"a read-only file with the bytes",
         [](const TempDir& d) {
             d.write("PlayList.m3u", "new\r\n");
             fs::permissions(d.file("PlayList.m3u"), fs::perms::owner_read);
         },
         0, true, "new\r\n"},
        {"a pipe", [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.file("PlayList.m3u").c_str(), 0644), 0); }, 0, false,
         "new\r\n"},
    };
    for (const auto& [c, presence] : [&] {
             std::vector<std::pair<Case, Presence>> all;
             for (const Case& c : cases)
                 for (const Presence p : {Presence::NotListed, Presence::ListedFile}) all.emplace_back(c, p);
             return all;
         }()) {
        SCOPED_TRACE(std::string(c.what) + (presence == Presence::ListedFile ? ", listed as a file" : ", not listed"));
        TempDir dir;
        c.plant(dir);
        const std::string precious = fs::exists(dir.file("precious.txt")) ? dir.read("precious.txt") : "";
        struct stat before {};
        const bool existed = ::lstat(dir.file("PlayList.m3u").c_str(), &before) == 0;
        FolderHandle h;
        ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
        const ReplaceOutcome out = ReplaceFileIn(h, "PlayList.m3u", "new\r\n", Durability::Cached, WhenSame::Keep,
                                                 NewSignature::Unread, presence);
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(out.kept, c.kept);
        struct stat after {};
        ASSERT_EQ(::lstat(dir.file("PlayList.m3u").c_str(), &after), 0);
        if (c.after) {
            EXPECT_TRUE(S_ISREG(after.st_mode));
            EXPECT_EQ(dir.read("PlayList.m3u"), c.after);
        } else {
            EXPECT_TRUE(S_ISDIR(after.st_mode));
        }
        if (existed && (c.kept || c.error)) {
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        if (!precious.empty()) {
            EXPECT_EQ(dir.read("precious.txt"), precious);
        }
        std::vector<std::string> names = NamesIn(dir.path());
        std::erase(names, "precious.txt");
        EXPECT_EQ(names, std::vector<std::string>{"PlayList.m3u"});
    }
}

// A listing's word that a regular file stands there changes nothing of what a replacement asks
// first, whether it does not compare (every file replaced) or compares and finds another length
// (the open file's status then answers): a read-only file is still refused and a folder still
// is, whatever an earlier call left in errno. And a pipe that took the name since the listing,
// with a writer holding the very bytes, is not read from, even for bytes as long as it seems to
// be (none).
TEST(FolderFiles, AFileTheListingSawIsAskedAboutAsAlwaysAndAPipeIsNotRead) {
    for (const auto& [what, bytes, same] : std::vector<std::tuple<const char*, std::string, WhenSame>>{
             {"every file replaced", "new\r\n", WhenSame::Replace}, {"compared, another length", "", WhenSame::Keep}}) {
        SCOPED_TRACE(what);
        TempDir dir;
        dir.write("PlayList.m3u", "old\r\n");
        fs::permissions(dir.file("PlayList.m3u"), fs::perms::owner_read);
        fs::create_directory(dir.file("sub"));
        fs::create_directory(dir.file("sub/PlayList.m3u"));
        FolderHandle h, sub;
        ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
        ASSERT_EQ(OpenFolder(dir.file("sub"), Links::Refused, sub), 0);
        errno = EINVAL;
        const ReplaceOutcome readOnly =
            ReplaceFileIn(h, "PlayList.m3u", bytes, Durability::Cached, same, NewSignature::Unread, Presence::ListedFile);
        EXPECT_EQ(readOnly.error, EACCES);
        EXPECT_TRUE(readOnly.readOnly);
        EXPECT_EQ(dir.read("PlayList.m3u"), "old\r\n");
        errno = EINVAL;
        EXPECT_EQ(ReplaceFileIn(sub, "PlayList.m3u", bytes, Durability::Cached, same, NewSignature::Unread,
                                Presence::ListedFile)
                      .error,
                  EISDIR);
        EXPECT_TRUE(fs::is_directory(dir.file("sub/PlayList.m3u")));
    }
    for (const std::string bytes : {"new\r\n", ""}) {
        SCOPED_TRACE("a pipe, bytes \"" + bytes + "\"");
        TempDir dir;
        ASSERT_EQ(::mkfifo(dir.file("PlayList.m3u").c_str(), 0644), 0);
        const int pipe = ::open(dir.file("PlayList.m3u").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(pipe, 0);
        ASSERT_EQ(::write(pipe, "new\r\n", 5), 5);
        FolderHandle h;
        ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
        const ReplaceOutcome out = ReplaceFileIn(h, "PlayList.m3u", bytes, Durability::Cached, WhenSame::Keep,
                                                 NewSignature::Unread, Presence::ListedFile);
        EXPECT_EQ(out.error, 0);
        EXPECT_FALSE(out.kept);
        // Read only once it is a file: reading the pipe would wait for its writer, the test.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file("PlayList.m3u"))));
        EXPECT_EQ(dir.read("PlayList.m3u"), bytes);
        char left[8] = {};
        EXPECT_EQ(::read(pipe, left, sizeof left), 5);
        EXPECT_EQ(std::string(left, 5), "new\r\n");
        ::close(pipe);
    }
}

// Comparing a file with the bytes to be written is no reading by the user: a kept file's access
// time stays as it was, even where the system would update it on this read (it is older than
// the file's modification time), whether the folder was asked first or the listing saw the
// file. The signature is the kept file's, whether asked for or not.
TEST(FolderFiles, AKeptFileKeepsItsAccessTime) {
    TempDir dir;
    dir.write("PlayList.m3u", "same\r\n");
    const struct timespec times[2] = {{1000000000, 0}, {UTIME_OMIT, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("PlayList.m3u").c_str(), times, 0), 0);
    FolderHandle h;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    struct stat st {};
    for (const auto& [presence, asked] : std::vector<std::pair<Presence, NewSignature>>{
             {Presence::Unknown, NewSignature::Read},
             {Presence::ListedFile, NewSignature::Read},
             {Presence::Unknown, NewSignature::Unread},
             {Presence::ListedFile, NewSignature::Unread}}) {
        const ReplaceOutcome out =
            ReplaceFileIn(h, "PlayList.m3u", "same\r\n", Durability::Cached, WhenSame::Keep, asked, presence);
        ASSERT_EQ(out.error, 0);
        EXPECT_TRUE(out.kept);
        ASSERT_EQ(::stat(dir.file("PlayList.m3u").c_str(), &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
        EXPECT_EQ(out.signature.inode, static_cast<std::uint64_t>(st.st_ino));
        EXPECT_EQ(out.signature.mtimeNsec, static_cast<std::int64_t>(st.st_mtim.tv_nsec));
    }
    // Only worth something where a plain read would have moved it.
    EXPECT_EQ(dir.read("PlayList.m3u"), "same\r\n");
    ASSERT_EQ(::stat(dir.file("PlayList.m3u").c_str(), &st), 0);
    if (st.st_atim.tv_sec == 1000000000) GTEST_SKIP() << "this file system keeps no access times";
}

// A new file appears only under its own name: the folder sees one entry made, never a temporary
// name made or renamed. One flushed to the disk, where the file system can hold a file without a
// name, appears only whole: nothing is written to it once it has its name. One left to the
// system's write-back is made under its name and then written.
TEST(FolderFiles, ANewFileAppearsUnderItsNameOnly) {
    bool namelessSkipped = false;
    for (const Durability durability : {Durability::Synced, Durability::Cached}) {
        const bool synced = durability == Durability::Synced;
        SCOPED_TRACE(synced ? "synced" : "cached");
        TempDir dir;
        if (synced) {
            const int probe = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (probe < 0) {
                namelessSkipped = true;
                continue;
            }
            ::close(probe);
        }
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(),
                                      IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MODIFY),
                  0);
        FolderHandle h;
        ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
        for (const Presence presence : {Presence::Unknown, Presence::NotListed}) {
            fs::remove(dir.file("PlayList.m3u"));
            ASSERT_EQ(
                ReplaceFileIn(h, "PlayList.m3u", "a\r\n", durability, WhenSame::Keep, NewSignature::Unread, presence).error,
                0);
        }
        std::vector<std::string> events;
        alignas(struct inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(p);
                const char* what = e->mask & IN_CREATE   ? "made "
                                   : e->mask & IN_DELETE ? "deleted "
                                   : e->mask & IN_MODIFY ? "written "
                                                         : "renamed ";
                const std::string name = e->len ? e->name : "";
                // The file being written while it has no name is reported as '#' and its number.
                if (!name.starts_with('#')) events.push_back(what + name);
                p += sizeof(struct inotify_event) + e->len;
            }
        }
        ::close(watch);
        const std::vector<std::string> expected =
            synced ? std::vector<std::string>{"made PlayList.m3u", "deleted PlayList.m3u", "made PlayList.m3u"}
                   : std::vector<std::string>{"made PlayList.m3u", "written PlayList.m3u", "deleted PlayList.m3u",
                                              "made PlayList.m3u", "written PlayList.m3u"};
        EXPECT_EQ(events, expected);
    }
    if (namelessSkipped) GTEST_SKIP() << "no nameless files on this file system: flushed files not checked";
}

// A new file gets the bits the umask leaves, and its signature is the file's as named.
TEST(FolderFiles, ANewFileTakesTheUmasksBits) {
    const mode_t saved = ::umask(027);
    TempDir dir;
    FolderHandle h;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    const ReplaceOutcome out = ReplaceFileIn(h, "PlayList.m3u", "a\r\n", Durability::Synced);
    ::umask(saved);
    ASSERT_EQ(out.error, 0);
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("PlayList.m3u").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(out.signature.inode, static_cast<std::uint64_t>(st.st_ino));
    EXPECT_EQ(out.signature.size, 3u);
    EXPECT_EQ(dir.read("PlayList.m3u"), "a\r\n");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PlayList.m3u"});
}

// The new file's signature is read back only when asked for; either way the file is written.
TEST(FolderFiles, TheNewSignatureIsReadOnlyWhenAskedFor) {
    TempDir dir;
    FolderHandle h;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    const ReplaceOutcome unread =
        ReplaceFileIn(h, "PlayList.m3u", "one\r\n", Durability::Cached, WhenSame::Replace, NewSignature::Unread);
    ASSERT_EQ(unread.error, 0);
    EXPECT_FALSE(unread.signature.exists);
    EXPECT_EQ(dir.read("PlayList.m3u"), "one\r\n");
    const ReplaceOutcome read = ReplaceFileIn(h, "PlayList.m3u", "two!\r\n", Durability::Cached);
    ASSERT_EQ(read.error, 0);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("PlayList.m3u").c_str(), &st), 0);
    EXPECT_EQ(read.signature, (FileSignature{true, static_cast<std::uint64_t>(st.st_dev),
                                             static_cast<std::uint64_t>(st.st_ino), 6,
                                             static_cast<std::int64_t>(st.st_mtim.tv_sec),
                                             static_cast<std::int64_t>(st.st_mtim.tv_nsec)}));
}

TEST(FolderFiles, NamesMustBePlainNames) {
    TempDir dir;
    dir.write("sub/x", "x");
    FolderHandle h;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "sub/x", std::string("x\0y", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReplaceFileIn(h, name, "y").error, EINVAL);
        EXPECT_EQ(DeleteFileIn(h, name), EINVAL);
    }
    EXPECT_EQ(dir.read("sub/x"), "x");
    EXPECT_EQ(OpenFolder(dir.file("sub") + std::string(1, '\0') + "/x", Links::Followed, h), EINVAL);
}

// Beyond the system's path limit the folder is still reached, and still without links.
TEST(FolderFiles, PathsLongerThanTheSystemLimitWork) {
    TempDir dir;
    fs::path deep = dir.path();
    const std::string part(200, 'd');
    constexpr int kDepth = 25;  // over 5000 bytes
    for (int i = 0; i < kDepth; ++i) deep /= part;
    // Made and removed one step at a time from inside, as no single call may take the whole path.
    std::vector<FolderHandle> chain(1);
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, chain[0]), 0);
    for (int i = 0; i < kDepth; ++i) {
        ASSERT_EQ(::mkdirat(static_cast<int>(chain.back().Get()), part.c_str(), 0755), 0);
        FolderHandle next;
        ASSERT_EQ(OpenSubfolder(chain.back(), part, next), 0);
        chain.push_back(std::move(next));
    }
    for (const Links links : {Links::Refused, Links::Followed}) {
        FolderHandle h;
        ASSERT_EQ(OpenFolder(deep.string(), links, h), 0);
        EXPECT_EQ(ReplaceFileIn(h, "PlayList.m3u", "x\r\n", Durability::Cached).error, 0);
    }
    EXPECT_EQ(ReplaceFileInFolder(deep.string(), "PlayList.m3u", "y\r\n", Durability::Cached).error, 0);
    EXPECT_EQ(DeleteFileInFolder(deep.string(), "PlayList.m3u"), 0);
    EXPECT_EQ(DeleteFileInFolder(deep.string(), "PlayList.m3u"), ENOENT);
    for (int i = kDepth; i > 0; --i) {
        chain.pop_back();
        EXPECT_EQ(::unlinkat(static_cast<int>(chain.back().Get()), part.c_str(), AT_REMOVEDIR), 0);
    }
}

// Keeping a file that holds the bytes already is asked for; by default (set.ini and every
// other file) a replacement is a replacement. A kept file's signature is that file's.
TEST(FolderFiles, OnlyWhenAskedIsAFileWithTheSameBytesKept) {
    TempDir dir;
    FolderHandle h;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    const ReplaceOutcome first = ReplaceFileIn(h, "PlayList.m3u", "same\r\n", Durability::Cached);
    ASSERT_EQ(first.error, 0);
    EXPECT_FALSE(first.kept);

    const ReplaceOutcome kept = ReplaceFileIn(h, "PlayList.m3u", "same\r\n", Durability::Cached, WhenSame::Keep);
    ASSERT_EQ(kept.error, 0);
    EXPECT_TRUE(kept.kept);
    EXPECT_EQ(kept.signature, first.signature);

    const ReplaceOutcome again = ReplaceFileIn(h, "PlayList.m3u", "same\r\n", Durability::Cached);
    ASSERT_EQ(again.error, 0);
    EXPECT_FALSE(again.kept);
    EXPECT_NE(again.signature.inode, first.signature.inode);
    EXPECT_EQ(dir.read("PlayList.m3u"), "same\r\n");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"PlayList.m3u"});
}

// A file is compared with the bytes as it is read, piece by piece: a difference anywhere (also in
// a later piece, or in length either way) shows, and what cannot be read is never the same.
TEST(FolderFiles, AWholeFileIsComparedPieceByPiece) {
    TempDir dir;
    std::string big(200 * 1024, 'x');
    for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
    std::string laterPiece = big;
    laterPiece[150 * 1024] ^= 1;
    struct Case {
        const char* what;
        std::string onDisk;
        std::string expected;
        bool same;
    };
    const std::vector<Case> cases = {
        {"the same, several pieces", big, big, true},
        {"one byte of a later piece", laterPiece, big, false},
        {"a byte more", big + "x", big, false},
        {"a byte fewer", big.substr(0, big.size() - 1), big, false},
        {"a byte fewer at the start", big.substr(1), big, false},
        {"empty", "", "", true},
        {"empty, expected bytes", "", "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("set.ini", c.onDisk);
        FileSignature signature;
        bool same = !c.same;
        EXPECT_EQ(CompareWholeFile(dir.file("set.ini"), c.expected, signature, same), 0);
        EXPECT_EQ(same, c.same);
        EXPECT_EQ(signature, StatSignature(dir.file("set.ini")));
    }
    fs::create_directory(dir.file("folder"));
    for (const auto& [name, error] : std::vector<std::pair<std::string, int>>{{"none", ENOENT}, {"folder", EISDIR}}) {
        SCOPED_TRACE(name);
        FileSignature signature;
        bool same = true;
        EXPECT_EQ(CompareWholeFile(dir.file(name), "", signature, same), error);
        EXPECT_FALSE(same);
    }
}

// Handles closed together are closed run by run where their numbers follow each other: every one
// given is closed, and one that falls between them or just after them, not given, stays open.
TEST(FolderFiles, HandlesClosedTogetherAreExactlyThoseGiven) {
    TempDir dir;
    FolderHandle opened;
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, opened), 0);
    // Numbers in a row, far above those the process holds already.
    constexpr int kBase = 600;
    constexpr int kCount = 10;
    std::vector<int> fds;
    for (int i = 0; i < kCount; ++i) {
        fds.push_back(::fcntl(static_cast<int>(opened.Get()), F_DUPFD_CLOEXEC, kBase + i));
        ASSERT_EQ(fds.back(), kBase + i);
    }
    const auto isOpen = [](int fd) { return ::fcntl(fd, F_GETFD) != -1; };
    const std::vector<int> notGiven = {3, 7, 9};  // inside two runs, and just after the last
    std::vector<FolderHandle> given;
    given.emplace_back();  // none at all
    for (int i : {8, 0, 5, 2, 1, 6, 4})
        given.emplace_back(fds[i]);
    CloseFolders(given);
    EXPECT_TRUE(given.empty());
    for (int i = 0; i < kCount; ++i) {
        const bool kept = std::find(notGiven.begin(), notGiven.end(), i) != notGiven.end();
        EXPECT_EQ(isOpen(fds[i]), kept) << i;
    }
    for (int i : notGiven)
        ::close(fds[i]);
}
