// The Windows backend under Wine or Windows: listing, folder lookup, drives and network roots,
// the ANSI code page edge, whole-file replacement, the Run key, full paths.
#include "TempDir.h"
#include "finder/ThreadManager.h"
#include "platform/AtomicFile.h"
#include "platform/Autostart.h"
#include "platform/Drives.h"
#include "platform/Listing.h"
#include "platform/Platform.h"
#include "platform/FolderFiles.h"
#include "platform/ScanLock.h"
#include "playlist/Playlist.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace quavette::platform {
namespace {

using quavette::testing::TempDir;
namespace fs = std::filesystem;

// Collects just the file names of a listing, in listing order, so the order can be compared as one
// vector.
std::vector<std::string> Names(const FolderListing& l) {
    std::vector<std::string> out;
    for (const ListedFile& f : l.files) out.emplace_back(f.name);
    return out;
}

// Creates an empty file through the wide API, so names outside the ANSI code page can be made. The
// assertion returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void MakeWide(const fs::path& p) {
    HANDLE h = ::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << p.string();
    ::CloseHandle(h);
}

TEST(WindowsPaths, FullPathsAndTheSeparator) {
    EXPECT_EQ(kSeparator, '\\');
    struct Row {
        const char* path;
        bool full;
    };
    // A full path is a drive letter with a separator (either slash) or a UNC share. A bare drive,
    // a drive-relative path, a root-relative path, a lone double backslash, an empty string and a
    // digit in place of the letter are not.
    const Row rows[] = {{"C:\\", true},          {"c:\\Music", true},   {"C:/Music", true}, {"\\\\alpha\\music", true},
                        {"C:", false},           {"C:Music", false},    {"Music", false},   {"\\Music", false},
                        {"\\\\", false},         {"", false},           {"1:\\x", false}};
    for (const Row& r : rows) EXPECT_EQ(IsFullPath(r.path), r.full) << r.path;
    const std::string exe = ExecutablePath();
    EXPECT_TRUE(IsFullPath(exe)) << exe;
    EXPECT_TRUE(exe.ends_with("\\test_windows_backend.exe")) << exe;
    // ExecutableDir ends with the separator, since appending the bare file name gives back the
    // full path.
    EXPECT_EQ(ExecutableDir() + "test_windows_backend.exe", exe);
}

TEST(WindowsListing, FilesByPatternFoldersInNaturalOrderAttributesFromTheSystem) {
    TempDir dir;
    // Holds 10 bytes so that the listed size can be checked below.
    dir.write("b10.mp3", "0123456789");
    dir.write("B2.MP3", "x");
    dir.write("a.wav", "x");
    dir.write("skip.txt", "x");
    fs::create_directories(dir.path() / "Sub 10");
    fs::create_directories(dir.path() / "sub 9");
    // Read-only and hidden are set to show that attributes come from the system; they are cleared
    // at the end of the test.
    ASSERT_TRUE(::SetFileAttributesW((dir.path() / "B2.MP3").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

    FolderListing l;
    ASSERT_TRUE(ListFolder(dir.path().string(), {"*.mp3", "*.wav"}, l));
    // Files come grouped by pattern, mp3 before wav, and sorted within a group in natural order
    // without case: B2 before b10 because 2 < 10. skip.txt matches no pattern.
    EXPECT_EQ(Names(l), (std::vector<std::string>{"B2.MP3", "b10.mp3", "a.wav"}));
    // Folders also sort naturally without case, so "sub 9" precedes "Sub 10"; no pattern filters
    // them.
    EXPECT_EQ(l.folders, (std::vector<std::string>{"sub 9", "Sub 10"}));
    EXPECT_EQ(l.files[1].status.size, 10u);
    EXPECT_EQ(l.files[0].status.attributes & (kAttrReadOnly | kAttrHidden), kAttrReadOnly | kAttrHidden);
    EXPECT_EQ(l.files[1].status.attributes & kAttrReadOnly, 0);
    // Written just now: the last write lies within a day of now.
    EXPECT_NEAR(l.files[1].status.lastWriteTime, NowLocalDayNumber(), 1.0);
    // The same folder named with a trailing separator, and a missing one.
    ASSERT_TRUE(ListFolder(dir.dir(), {"*.wav"}, l, 0));
    EXPECT_EQ(Names(l), (std::vector<std::string>{"a.wav"}));
    // Flags of 0 leave out subfolders, which is why folders is empty here.
    EXPECT_TRUE(l.folders.empty());
    // Both a missing path and a path to a file make ListFolder return false.
    EXPECT_FALSE(ListFolder(dir.file("missing"), {"*.*"}, l));
    EXPECT_FALSE(ListFolder(dir.file("a.wav"), {"*.*"}, l));
    ::SetFileAttributesW((dir.path() / "B2.MP3").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsListing, PathsLongerThanMaxPathAreListed) {
    TempDir dir;
    std::wstring deep = L"\\\\?\\" + dir.path().wstring();
    std::string narrow = dir.path().string();
    // Twelve levels of 30-letter names put 12 × 31 = 372 characters on top of the temporary
    // folder, far past MAX_PATH (260).
    for (int i = 0; i < 12; ++i) {
        const std::string name(30, static_cast<char>('a' + i));
        deep += L"\\" + std::wstring(name.begin(), name.end());
        narrow += "\\" + name;
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr)) << ::GetLastError();
    }
    ASSERT_GT(narrow.size(), static_cast<std::size_t>(MAX_PATH));
    ASSERT_NO_FATAL_FAILURE(MakeWide(deep + L"\\x.mp3"));
    FolderListing l;
    // ListFolder gets the ordinary narrow path, so it must reach the deep folder itself without
    // the caller adding a prefix.
    ASSERT_TRUE(ListFolder(narrow, {"*.mp3"}, l));
    EXPECT_EQ(Names(l), (std::vector<std::string>{"x.mp3"}));
    // Cleaned here: the temporary folder's own removal goes through the short-path calls.
    for (int i = 0; i < 12; ++i) {
        ::DeleteFileW((deep + L"\\x.mp3").c_str());
        ::RemoveDirectoryW(deep.c_str());
        // Drops the last component so the next round removes the parent, deepest first. After the
        // first round, the delete finds no file and its result is ignored.
        deep.erase(deep.rfind(L'\\'));
    }
}

TEST(WindowsListing, ALinkedFolderIsNeverWalked) {
    TempDir dir;
    fs::create_directories(dir.path() / "real");
    const fs::path link = dir.path() / "link";
    // Where a folder link cannot be made, the test skips rather than fails.
    if (!::CreateSymbolicLinkW(link.c_str(), (dir.path() / "real").c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "this system makes no folder links here: " << ::GetLastError();
    }
    FolderListing l;
    ASSERT_TRUE(ListFolder(dir.path().string(), {"*.*"}, l));
    // The link is left out of folders, so a scan never descends through it.
    EXPECT_EQ(l.folders, (std::vector<std::string>{"real"}));
    // Listing the link itself with kNoFollowLast fails, so the last component is not followed
    // either.
    EXPECT_FALSE(ListFolder(link.string(), {"*.*"}, l, kListFolders | kNoFollowLast));
}

TEST(WindowsListing, ANameOutsideTheCodePageIsListedLostAndItsFolderNotWalked) {
    // Under a UTF-8 ANSI code page every name converts, so there is no lost name to test.
    if (::GetACP() == CP_UTF8) GTEST_SKIP() << "a UTF-8 code page holds every name";
    TempDir dir;
    // Georgian letters: no ANSI code page holds them.
    ASSERT_NO_FATAL_FAILURE(MakeWide(dir.path() / L"\u10D0\u10D1.mp3"));
    ASSERT_TRUE(::CreateDirectoryW((dir.path() / L"\u10D2").c_str(), nullptr));
    ASSERT_NO_FATAL_FAILURE(MakeWide(dir.path() / L"ok.mp3"));
    FolderListing l;
    ASSERT_TRUE(ListFolder(dir.path().string(), {"*.mp3"}, l));
    // The unconvertible file is still listed, so it can be counted as skipped. The folder with a
    // Georgian name is not listed at all.
    ASSERT_EQ(l.files.size(), 2u);
    EXPECT_TRUE(l.folders.empty());
    EXPECT_TRUE(NameLost(l.files[0].name)) << l.files[0].name;
    EXPECT_EQ(l.files[1].name, "ok.mp3");
    EXPECT_FALSE(NameLost(l.files[1].name));
}

TEST(WindowsListing, NoBestFitLookAlikeStandsForAnotherFile) {
    // The look-alike pair only exists in code page 1252, so other pages skip.
    if (::GetACP() != 1252) GTEST_SKIP() << "the row is written for code page 1252, this is " << ::GetACP();
    TempDir dir;
    // "ł" has no place in 1252; a best-fit conversion would make it "l", the other file's name.
    ASSERT_NO_FATAL_FAILURE(MakeWide(dir.path() / L"\u0142.mp3"));
    ASSERT_NO_FATAL_FAILURE(MakeWide(dir.path() / L"l.mp3"));
    ASSERT_NO_FATAL_FAILURE(MakeWide(dir.path() / L"\u00E9.mp3"));  // "é" is in 1252
    FolderListing l;
    // Exactly one l.mp3, one é file under its 1252 byte and one lost name show that no conversion
    // turned one file's name into another's.
    ASSERT_TRUE(ListFolder(dir.path().string(), {"*.mp3"}, l, kListFolders | kFilesInOneRun));
    std::vector<std::string> names = Names(l);
    EXPECT_EQ(std::count(names.begin(), names.end(), "l.mp3"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "\xE9.mp3"), 1);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return NameLost(n); }), 1);
}

TEST(WindowsNames, LettersOfTheCodePageFoldAsLetters) {
    if (::GetACP() != 1252) GTEST_SKIP() << "the rows are written for code page 1252, this is " << ::GetACP();
    // "\xC9" is "É" and "\xE9" is "é" in 1252; as UTF-8 they would be broken bytes.
    EXPECT_TRUE(MatchesPattern("\xC9T\xC9.MP3", "\xE9t\xE9*.mp3"));
    EXPECT_FALSE(MatchesPattern("\xC9T\xC8.MP3", "\xE9t\xE9*.mp3"));
    EXPECT_GT(NaturalCompare("\xC9" "b", "\xE9" "a"), 0);  // folded "éb" after "éa", though 0xC9 < 0xE9
    EXPECT_NE(NaturalCompare("\xC9", "\xE9"), 0);    // still a fixed order
    // The number after the folded letter compares as a number, so 2 sorts before 10.
    EXPECT_LT(NaturalCompare("\xE9 2", "\xC9 10"), 0);
}

TEST(WindowsCanonicalFolder, StoredSpellingFromAnyTyping) {
    TempDir dir;
    fs::create_directories(dir.path() / "Music" / "Rock Band");
    fs::create_directories(dir.path() / "Other");
    // base is the temporary folder in its stored spelling, so each expected value can be built
    // from it.
    const std::string base = CanonicalFolder(dir.path().string());
    ASSERT_FALSE(base.empty());
    struct Row {
        std::string typed, expected;
    };
    // Case, forward slashes, a trailing separator, dot and dot-dot parts, and a wildcard all
    // resolve to the stored names. A missing folder, or a wildcard matching more than one folder,
    // gives an empty string.
    const Row rows[] = {
        {base + "\\music\\ROCK BAND", base + "\\Music\\Rock Band"},
        {base + "/Music/Rock Band/", base + "\\Music\\Rock Band"},
        {base + "\\Other\\..\\Music\\.\\Rock*", base + "\\Music\\Rock Band"},
        {base + "\\Music\\Missing", ""},
        {base + "\\*", ""},  // two folders match
    };
    for (const Row& r : rows) EXPECT_EQ(CanonicalFolder(r.typed), r.expected) << r.typed;
    const char drive = base[0];
    // Adding 32 lowers an ASCII capital, e.g. 'C' (67) becomes 'c' (99). The answer comes back
    // with the upper-case letter.
    EXPECT_EQ(CanonicalFolder(std::string(1, static_cast<char>(drive + 32)) + ":\\"), std::string(1, drive) + ":\\");
}

TEST(WindowsDrives, DriveLettersByKindAndNetworkRoots) {
    const auto fixed = FixedDrives();
    // Relies on the test machine having a fixed C: drive.
    EXPECT_NE(std::find(fixed.begin(), fixed.end(), "C:\\"), fixed.end());
    const auto all = AllDrives();
    for (const std::string& d : fixed) EXPECT_NE(std::find(all.begin(), all.end(), d), all.end()) << d;
    // Each drive is three characters: letter, colon, backslash.
    for (const std::string& d : all) EXPECT_TRUE(d.size() == 3 && d[1] == ':' && d[2] == '\\') << d;

    struct Row {
        const char* path;
        bool root;
        const char* server;
    };
    const Row rows[] = {{"\\\\", true, ""},           {"\\\\ALPHA", true, "ALPHA"}, {"\\\\alpha\\music", false, ""},
                        {"\\\\?\\C:\\x", false, ""},   {"\\\\.\\pipe", false, ""},   {"\\\\?", false, ""},
                        {"C:\\", false, ""},           {"network:", false, ""}};
    for (const Row& r : rows) {
        EXPECT_EQ(IsNetworkRoot(r.path), r.root) << r.path;
        EXPECT_EQ(NetworkRootServer(r.path), r.server) << r.path;
    }
    // With no server the bare double backslash comes back; with a name, the name is appended to
    // it.
    EXPECT_EQ(NetworkRoot(), "\\\\");
    EXPECT_EQ(NetworkRoot("BETA"), "\\\\BETA");

    // A drive path's root comes back upper-case. A UNC path's root is server plus share with a
    // trailing separator. The server comes back upper-case, and is empty for drive paths.
    const auto table = SystemDrives().Read();
    EXPECT_EQ(table->RootOf("c:\\Music\\A"), "C:\\");
    EXPECT_EQ(table->RootOf("\\\\alpha\\music\\A"), "\\\\alpha\\music\\");
    EXPECT_EQ(table->ServerOf("\\\\alpha\\music\\A"), "ALPHA");
    EXPECT_EQ(table->ServerOf("C:\\Music"), "");
    // One server, one search thread, however its name is typed.
    EXPECT_EQ(HostKey("\\\\Alpha", *table), HostKey("\\\\ALPHA\\music\\A", *table));
    EXPECT_EQ(HostKey("\\\\", *table), "*");
    EXPECT_EQ(HostKey("C:\\Music", *table), ".");
}

TEST(WindowsReplace, WholeFileWithCrLfAndReadOnlyRefused) {
    TempDir dir;
    const std::string path = dir.file("PlayList.m3u");
    const std::string folder = dir.path().string();
    // An error of 0 means success. Both the default durability and Cached leave exactly the new
    // bytes.
    ASSERT_EQ(ReplaceFileInFolder(folder, "PlayList.m3u", "C:\\a.mp3\r\n").error, 0);
    EXPECT_EQ(dir.read("PlayList.m3u"), "C:\\a.mp3\r\n");
    ASSERT_EQ(ReplaceFileInFolder(folder, "PlayList.m3u", "C:\\b.mp3\r\n", Durability::Cached).error, 0);
    EXPECT_EQ(dir.read("PlayList.m3u"), "C:\\b.mp3\r\n");

    // A read-only file is refused as Windows refuses it, and stays as it was.
    ASSERT_TRUE(::SetFileAttributesW(fs::path(path).c_str(), FILE_ATTRIBUTE_READONLY));
    // With the read-only attribute, replacing, deleting, atomic writing and checking all give
    // EACCES, and readOnly marks that cause.
    const ReplaceOutcome refused = ReplaceFileInFolder(folder, "PlayList.m3u", "new");
    EXPECT_EQ(refused.error, EACCES);
    EXPECT_TRUE(refused.readOnly);
    EXPECT_EQ(DeleteFileInFolder(folder, "PlayList.m3u"), EACCES);
    EXPECT_EQ(WriteFileAtomically(path, "new").error, EACCES);
    EXPECT_EQ(CheckReplaceable(path), EACCES);
    EXPECT_EQ(dir.read("PlayList.m3u"), "C:\\b.mp3\r\n");
    // Holding the bytes already, it is kept when the caller keeps same files: nothing would change.
    const ReplaceOutcome kept =
        ReplaceFileInFolder(folder, "PlayList.m3u", "C:\\b.mp3\r\n", Durability::Cached, WhenSame::Keep);
    EXPECT_EQ(kept.error, 0);
    EXPECT_TRUE(kept.kept);
    ::SetFileAttributesW(fs::path(path).c_str(), FILE_ATTRIBUTE_NORMAL);

    fs::create_directories(dir.path() / "Folder");
    // A folder in the file's place gives EISDIR, and a missing parent folder gives ENOENT.
    EXPECT_EQ(ReplaceFileInFolder(folder, "Folder", "x").error, EISDIR);
    EXPECT_EQ(DeleteFileInFolder(folder, "Folder"), EISDIR);
    EXPECT_EQ(ReplaceFileInFolder(dir.file("missing"), "x.ini", "x").error, ENOENT);
    // Nothing but the target is left in the folder.
    std::vector<std::string> left;
    // Any temporary file left behind by a replace would show up here beside the target.
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Folder", "PlayList.m3u"}));
}

// A playlist that holds the bytes already is left as it is, when asked; changed bytes of the
// same size are written, and without the asking every write replaces.
TEST(WindowsReplace, TheSameBytesAreKeptOnlyWhenAsked) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const ReplaceOutcome first = ReplaceFileInFolder(folder, "PlayList.m3u", "C:\\a.mp3\r\n", Durability::Cached);
    ASSERT_EQ(first.error, 0);
    const ReplaceOutcome kept =
        ReplaceFileInFolder(folder, "PlayList.m3u", "C:\\a.mp3\r\n", Durability::Cached, WhenSame::Keep);
    ASSERT_EQ(kept.error, 0);
    EXPECT_TRUE(kept.kept);
    // A kept file keeps the signature that the first write returned.
    EXPECT_EQ(kept.signature, first.signature);
    const ReplaceOutcome changed =
        ReplaceFileInFolder(folder, "PlayList.m3u", "C:\\b.mp3\r\n", Durability::Cached, WhenSame::Keep);
    ASSERT_EQ(changed.error, 0);
    EXPECT_FALSE(changed.kept);
    EXPECT_EQ(dir.read("PlayList.m3u"), "C:\\b.mp3\r\n");
    // Without WhenSame::Keep, the same bytes are written again and kept stays false.
    const ReplaceOutcome again = ReplaceFileInFolder(folder, "PlayList.m3u", "C:\\b.mp3\r\n", Durability::Cached);
    ASSERT_EQ(again.error, 0);
    EXPECT_FALSE(again.kept);
}

TEST(WindowsReplace, SignatureChangesWithEveryWriteAndReadGivesItBack) {
    TempDir dir;
    const std::string path = dir.file("set.ini");
    const WriteOutcome first = WriteFileAtomically(path, "[Common]\r\n");
    ASSERT_EQ(first.error, 0);
    std::string bytes;
    FileSignature read;
    // Returns an errno-style code and fills in the bytes and the signature. The signature read
    // equals the one the write returned and the one StatSignature reports.
    ASSERT_EQ(ReadWholeFile(path, bytes, read), 0);
    EXPECT_EQ(bytes, "[Common]\r\n");
    EXPECT_EQ(read, first.signature);
    EXPECT_EQ(StatSignature(path), first.signature);
    const WriteOutcome second = WriteFileAtomically(path, "[Common]\r\nl0=C:\\Music\\\r\n");
    ASSERT_EQ(second.error, 0);
    // The second write gives a new signature; here the size differs as well.
    EXPECT_NE(second.signature, first.signature);
    EXPECT_EQ(ReadWholeFile(dir.file("none.ini"), bytes, read), ENOENT);
    // A device is no settings file: nothing is read from it.
    EXPECT_EQ(ReadWholeFile("NUL", bytes, read), EINVAL);
    // Compared as read, in pieces: the same bytes, and one byte off in a later piece.
    std::string big(100 * 1024, 'x');
    // The file is 100 × 1024 = 102400 bytes, and the byte flipped below sits at 90 × 1024 = 92160.
    ASSERT_EQ(WriteFileAtomically(path, big).error, 0);
    bool same = false;
    EXPECT_EQ(CompareWholeFile(path, big, read, same), 0);
    EXPECT_TRUE(same);
    // CompareWholeFile also hands back the file's signature, which matches StatSignature.
    EXPECT_EQ(read, StatSignature(path));
    big[90 * 1024] = 'y';
    EXPECT_EQ(CompareWholeFile(path, big, read, same), 0);
    EXPECT_FALSE(same);
}

TEST(WindowsPlaylist, LinesAreFullWindowsPaths) {
    // The playlist name is appended to a folder that already ends in a separator.
    EXPECT_EQ(PlaylistPath("C:\\Music\\"), "C:\\Music\\PlayList.m3u");
    EXPECT_EQ(PlaylistPath("C:\\"), "C:\\PlayList.m3u");
    // A relative name is joined to the folder with a backslash added, a full path is kept as
    // given, and every line ends in CR LF.
    EXPECT_EQ(PlaylistText("C:\\Music\\A", {"a.mp3", "D:\\Other\\b.mp3"}), "C:\\Music\\A\\a.mp3\r\nD:\\Other\\b.mp3\r\n");
    EXPECT_EQ(PlaylistText("C:\\", {"a.mp3"}), "C:\\a.mp3\r\n");
    // A folder that is not a full path throws EPlaylistError.
    EXPECT_THROW(PlaylistText("Music", {"a.mp3"}), EPlaylistError);
}

TEST(WindowsStartUp, TheRunValueHoldsTheQuotedProgramPath) {
    EXPECT_EQ(UserStartUpPlace(), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    // A per-process key under HKEY_CURRENT_USER keeps the test away from the real Run key and from
    // other runs of the test.
    const std::string place = "SOFTWARE\\QuavetteTest-" + std::to_string(::GetCurrentProcessId());
    const std::wstring wplace(place.begin(), place.end());
    const auto value = [&]() -> std::wstring {
        wchar_t buf[512];
        // RegGetValueW takes the buffer size in bytes, not characters.
        DWORD size = sizeof buf;
        if (::RegGetValueW(HKEY_CURRENT_USER, wplace.c_str(), L"Quavette", RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
            return L"<none>";
        return buf;
    };
    RegisterAutostart(place, "Quavette", "C:\\Program Files\\Quavette\\quavette.exe");
    // The stored value is the path in double quotes, so a path with spaces stays one program.
    // Registering again overwrites the value.
    EXPECT_EQ(value(), L"\"C:\\Program Files\\Quavette\\quavette.exe\"");
    RegisterAutostart(place, "Quavette", "D:\\q\\quavette.exe");
    EXPECT_EQ(value(), L"\"D:\\q\\quavette.exe\"");
    // A program path that is not full is refused with EAutostartError.
    EXPECT_THROW(RegisterAutostart(place, "Quavette", "quavette.exe"), EAutostartError);
    // Unregistering returns true only when a value was removed, so the second call returns false.
    EXPECT_TRUE(UnregisterAutostart(place, "Quavette"));
    EXPECT_EQ(value(), L"<none>");
    EXPECT_FALSE(UnregisterAutostart(place, "Quavette"));
    ::RegDeleteKeyW(HKEY_CURRENT_USER, wplace.c_str());
}

TEST(WindowsScanLock, OneScanPerSettingsFileWhateverItsNameIsTyped) {
    TempDir dir;
    dir.write("set.ini", "[Common]\r\n");
    ScanLock first, second;
    // The lock belongs to the settings file. Other letter case and a dot component name the same
    // file and get Busy.
    ASSERT_EQ(first.Acquire(dir.file("set.ini")), ScanLock::Result::Held);
    EXPECT_EQ(second.Acquire(dir.file("SET.INI")), ScanLock::Result::Busy);
    EXPECT_EQ(second.Acquire(dir.path().string() + "\\.\\set.ini"), ScanLock::Result::Busy);
    // After a Busy answer, the object holds nothing.
    EXPECT_FALSE(second.Held());
    // Another settings file has a lock of its own.
    ScanLock other;
    EXPECT_EQ(other.Acquire(dir.file("other.ini")), ScanLock::Result::Held);
    first.Release();
    // Once Release is called, another object can take the same file.
    EXPECT_EQ(second.Acquire(dir.file("set.ini")), ScanLock::Result::Held);
    // A path inside a missing folder gives Failed rather than Held or Busy.
    EXPECT_EQ(ScanLock().Acquire(dir.file("missing\\set.ini")), ScanLock::Result::Failed);
}

TEST(WindowsFolders, AFolderReachedThroughALinkIsRefusedWhenLinksAre) {
    TempDir dir;
    fs::create_directories(dir.path() / "real" / "inner");
    const fs::path link = dir.path() / "link";
    if (!::CreateSymbolicLinkW(link.c_str(), (dir.path() / "real").c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "this system makes no folder links here: " << ::GetLastError();
    }
    // Windows refuses with ELOOP. Wine 8's folder links show in listings but do not resolve by
    // name at all, so there the refusal comes as ENOENT: either way nothing goes through.
    const auto refused = [](int error) { return error == ELOOP || error == ENOENT; };
    FolderHandle h;
    // Links::Refused fails when any component is a link, even one before the last, and the handle
    // stays closed.
    EXPECT_PRED1(refused, OpenFolder((link / "inner").string(), Links::Refused, h));
    EXPECT_FALSE(h.IsOpen());
    // The path-based replace refuses the linked folder too, and nothing lands in the real target.
    EXPECT_PRED1(refused, ReplaceFileInFolder(link.string(), "PlayList.m3u", "x").error);
    EXPECT_FALSE(fs::exists(dir.path() / "real" / "PlayList.m3u"));
    // Opening the real parent works. OpenSubfolder then refuses the link child but opens the plain
    // one.
    ASSERT_EQ(OpenFolder(dir.path().string(), Links::Refused, h), 0);
    FolderHandle sub;
    EXPECT_PRED1(refused, OpenSubfolder(h, "link", sub));
    EXPECT_FALSE(sub.IsOpen());
    ASSERT_EQ(OpenSubfolder(h, "real", sub), 0);
    // These calls act relative to the open handle. A second delete finds no file and gives ENOENT.
    ASSERT_EQ(ReplaceFileIn(sub, "PlayList.m3u", "y\r\n").error, 0);
    EXPECT_EQ(dir.read("real/PlayList.m3u"), "y\r\n");
    EXPECT_EQ(DeleteFileIn(sub, "PlayList.m3u"), 0);
    EXPECT_EQ(DeleteFileIn(sub, "PlayList.m3u"), ENOENT);
}

}  // namespace
}  // namespace quavette::platform
