// The headless scanner as a Windows program: run with Windows paths, it writes playlists and
// set.ini in the Windows forms (backslashes, CR LF, folders ending in "\").
#include "TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

using quavette::testing::TempDir;

namespace {

struct CliRun {
    DWORD status = 0;
    std::string out, err;
};

// Runs quavette-scan.exe (found from this test program) with a command line of its own; standard
// output and error go to files of the test's folder.
CliRun RunScan(const TempDir& dir, const std::wstring& args) {
    wchar_t self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path exe =
        (std::filesystem::path(std::wstring(self, n)).parent_path() / QUAVETTE_SCAN_EXE).lexically_normal();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto createLog = [&](const wchar_t* name) {
        return ::CreateFileW((dir.path() / name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE outLog = createLog(L"stdout.txt");
    HANDLE errLog = createLog(L"stderr.txt");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = outLog;
    si.hStdError = errLog;
    std::wstring command = L"\"" + exe.wstring() + L"\" " + args;
    PROCESS_INFORMATION pi{};
    CliRun r;
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ::WaitForSingleObject(pi.hProcess, INFINITE);
        ::GetExitCodeProcess(pi.hProcess, &r.status);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
    } else {
        r.status = 0xFFFFFFFF;
    }
    ::CloseHandle(outLog);
    ::CloseHandle(errLog);
    r.out = dir.read("stdout.txt");
    r.err = dir.read("stderr.txt");
    return r;
}

// One argument of a Windows command line: in double quotes, a trailing "\" doubled so that it does
// not escape the closing quote.
std::wstring Quoted(const std::string& s) {
    std::wstring arg = std::filesystem::path(s).wstring();
    if (arg.ends_with(L'\\')) arg += L'\\';
    return L"\"" + arg + L"\"";
}

}  // namespace

TEST(ScanCliWindows, WritesPlaylistsAndSettingsInTheWindowsForm) {
    TempDir dir;
    const std::string music = dir.file("Music");
    ASSERT_TRUE(music.size() > 3 && music[1] == ':' && music[2] == '\\') << music;
    dir.write("Music/Rock/track 10.mp3", "x");
    dir.write("Music/Rock/Track 2.MP3", "x");
    dir.write("Music/Rock/notes.txt", "x");
    dir.write("Music/Jazz/Blue/a.mp3", "x");
    dir.write("Music/Empty/b.wav", "x");
    // An earlier scan's folder that no longer holds music, and one the left side holds in
    // other letter case: the first playlist goes, the second stays.
    dir.write("Music/Gone/PlayList.m3u", "old.mp3\r\n");  // an earlier playlist of the program
    dir.write("Music/Kept/PlayList.m3u", "old.mp3\r\n");
    dir.write("set.ini", "[Common]\r\nl0=" + music + "\\Gone\\\r\nl1=" + music + "\\Kept\\\r\n[CommonTitles]\r\n"
                         "l1=Gone\r\nl2=Kept\r\n[list2]\r\nl0=" + music + "\\KEPT\\\r\n[edit1]\r\nl1=Kept\r\n");

    const CliRun r = RunScan(dir, L"--ini " + Quoted(dir.file("set.ini")) + L" --kinds mp3 " + Quoted(music));
    ASSERT_EQ(r.status, 0u) << r.out << r.err;
    EXPECT_NE(r.out.find("3 music files, 2 playlists written, 0 skipped"), std::string::npos) << r.out;

    // Natural order without regard to case; full Windows paths; CR LF after every line.
    EXPECT_EQ(dir.read("Music/Rock/PlayList.m3u"),
              music + "\\Rock\\Track 2.MP3\r\n" + music + "\\Rock\\track 10.mp3\r\n");
    EXPECT_EQ(dir.read("Music/Jazz/Blue/PlayList.m3u"), music + "\\Jazz\\Blue\\a.mp3\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Music" / "Empty" / "PlayList.m3u"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Music" / "Gone" / "PlayList.m3u"));
    EXPECT_EQ(dir.read("Music/Kept/PlayList.m3u"), "old.mp3\r\n");

    const std::string ini = dir.read("set.ini");
    const std::string common = "[Common]\r\nl0=" + music + "\\Jazz\\Blue\\\r\nl1=" + music + "\\Rock\\\r\n";
    EXPECT_NE(ini.find(common), std::string::npos) << ini;
    EXPECT_NE(ini.find("[CommonTitles]\r\nl1=Blue\r\nl2=Rock\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[list2]\r\nl0=" + music + "\\KEPT\\\r\n"), std::string::npos) << ini;
}

TEST(ScanCliWindows, AFolderEndingInTheSeparatorScansAndALostNameIsReported) {
    TempDir dir;
    dir.write("Music/A/ok.mp3", "x");
    // A Georgian letter: no ANSI code page holds it, so the name cannot stand in a playlist.
    const auto lost = dir.path() / "Music" / "A" / L"\u10D0.mp3";
    { std::FILE* f = ::_wfopen(lost.c_str(), L"wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
    const CliRun r = RunScan(dir, L"--ini " + Quoted(dir.file("set.ini")) + L" --kinds mp3 " + Quoted(dir.file("Music") + "\\"));
    ASSERT_EQ(r.status, 0u) << r.out << r.err;
    EXPECT_NE(r.out.find("2 music files, 1 playlists written, 1 skipped"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 names outside the code page"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("code page cannot hold"), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("Music/A/PlayList.m3u"), dir.file("Music") + "\\A\\ok.mp3\r\n");
}
