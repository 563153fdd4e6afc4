// The headless scanner, run as a user runs it: options, refusals, exit status and its effects
// on disk.
#include "TempDir.h"
#include "platform/ScanLock.h"
#include "scan/TerminalText.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using quavette::TIniFile;
using quavette::testing::TempDir;

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

CliRun run(const TempDir& dir, const std::string& args) {
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    const int raw = std::system((quote(QUAVETTE_SCAN_EXE) + " " + args + " >" + quote(out) + " 2>" + quote(err)).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("stdout"), dir.read("stderr")};
}

}  // namespace

TEST(ScanCli, OptionsAndRefusals) {
    struct Case {
        const char* args;
        bool withFolder;
        int status;
        const char* says;  // in stdout or stderr
    };
    const Case cases[] = {
        {"--help", false, 0, "Usage: quavette-scan"},
        {"--version", false, 0, "Quavette v1.0"},
        {"--bogus", true, 2, "unknown option: --bogus"},
        {"--kinds mp3,ogx", true, 2, "unknown kind: ogx"},
        {"--kinds", false, 2, "--kinds needs a value"},
        {"--kinds mp3", false, 2, "Specify location!"},
        {"", true, 2, "Specify files extensions!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args);
        TempDir dir;
        dir.write("music/A/a.mp3", "x");
        dir.write("music/Old/PlayList.m3u", "old.mp3\r\n");
        // Stored by a copy that knew eight kinds, with none ticked: no kind to search.
        dir.write("set.ini", "[Options]\r\nMP3=0\r\n[Common]\r\nl0=" + dir.file("music/Old") + "/\r\n");
        std::string args = "--ini " + quote(dir.file("set.ini"));
        if (k.withFolder) args += " " + quote(dir.file("music"));
        const CliRun r = run(dir, args + " " + k.args);
        EXPECT_EQ(r.status, k.status);
        EXPECT_NE((r.out + r.err).find(k.says), std::string::npos) << r.out << r.err;
        // A refused command line changes nothing on disk.
        EXPECT_TRUE(std::filesystem::exists(dir.file("music/Old/PlayList.m3u")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("music/A/PlayList.m3u")));
    }
}

// Long options take their value after "=" as well as after a space, as GNU programs do. INI and
// MUSIC stand for the test's settings file and music folder.
TEST(ScanCli, LongOptionsTakeTheirValueAfterAnEqualsSign) {
    struct Case {
        const char* args;
        int status;
        const char* says;  // in stdout or stderr
    };
    const Case cases[] = {
        {"--kinds=mp3 --ini=INI MUSIC", 0, "1 music files, 1 playlists written"},
        {"--ini=INI --kinds MP3,wav MUSIC", 0, "1 music files, 1 playlists written"},
        {"--kinds=mp3,,wav --ini INI MUSIC", 0, "1 music files, 1 playlists written"},
        {"--ini INI --kinds=mp3 -- MUSIC", 0, "1 music files, 1 playlists written"},
        // An empty value is a missing one: no default settings file, no empty list of kinds.
        {"--ini INI --kinds= MUSIC", 2, "--kinds needs a value"},
        {"--ini INI --kinds '' MUSIC", 2, "--kinds needs a value"},
        {"--ini= --kinds=mp3 MUSIC", 2, "--ini needs a value"},
        {"--ini INI MUSIC --kinds=", 2, "--kinds needs a value"},
        {"--ini INI --kinds=mp3,xyz MUSIC", 2, "unknown kind: xyz"},
        {"--ini INI --kinds=mp3=wav MUSIC", 2, "unknown kind: mp3=wav"},
        {"--ini INI --help=x MUSIC", 2, "--help takes no value"},
        {"--ini INI --version= MUSIC", 2, "--version takes no value"},
        {"--ini INI --= MUSIC", 2, "unknown option: --="},
        {"--ini INI --bogus=1 MUSIC", 2, "unknown option: --bogus=1"},
        {"--ini INI -h=x MUSIC", 2, "unknown option: -h=x"},
        {"--ini INI --kinds=mp3 --help MUSIC", 0, "Usage: quavette-scan"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args);
        TempDir dir;
        dir.write("music/A/a.mp3", "x");
        dir.write("music/Old/PlayList.m3u", "old.mp3\r\n");
        const std::string ini = "[Common]\r\nl0=" + dir.file("music/Old") + "/\r\n[CommonTitles]\r\nl1=Old\r\n";
        dir.write("set.ini", ini);
        std::string args = k.args;
        for (const auto& [mark, path] : {std::pair<std::string, std::string>{"INI", dir.file("set.ini")}, {"MUSIC", dir.file("music")}}) {
            for (std::size_t at = args.find(mark); at != std::string::npos; at = args.find(mark)) args.replace(at, mark.size(), quote(path));
        }
        const CliRun r = run(dir, args);
        EXPECT_EQ(r.status, k.status);
        EXPECT_NE((r.out + r.err).find(k.says), std::string::npos) << r.out << r.err;
        const bool scanned = k.status == 0 && std::string_view(k.says) != "Usage: quavette-scan";
        EXPECT_EQ(std::filesystem::exists(dir.file("music/A/PlayList.m3u")), scanned);
        EXPECT_EQ(std::filesystem::exists(dir.file("music/Old/PlayList.m3u")), !scanned);
        if (scanned) {
            EXPECT_EQ(TIniFile(dir.file("set.ini")).ReadString("Common", "l0", ""), dir.file("music/A") + "/");
        } else {
            EXPECT_EQ(dir.read("set.ini"), ini);
        }
    }
}

// A mistyped root scans nothing: it must not cost the last scan either.
TEST(ScanCli, RootsThatAreNotFoldersAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> roots;  // under the test folder
        const char* named;               // the root the message names
    };
    const Case cases[] = {
        {"missing", {"Musik"}, "Musik"},
        {"a regular file", {"music/A/a.mp3"}, "music/A/a.mp3"},
        {"a missing one beside a folder", {"music", "Musik"}, "Musik"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        dir.write("music/A/a.mp3", "x");
        dir.write("music/Old/PlayList.m3u", "old.mp3\r\n");
        const std::string ini = "[Common]\r\nl0=" + dir.file("music/Old") + "/\r\n[CommonTitles]\r\nl1=Old\r\n";
        dir.write("set.ini", ini);
        std::string args = "--kinds mp3 --ini " + quote(dir.file("set.ini"));
        for (const std::string& root : k.roots) args += " " + quote(dir.file(root));
        const CliRun r = run(dir, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(dir.file(k.named)), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("set.ini"), ini);
        EXPECT_EQ(dir.read("music/Old/PlayList.m3u"), "old.mp3\r\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("music/A/PlayList.m3u")));
    }
}

TEST(ScanCli, ASecondScanOfOneSettingsFileIsRefused) {
    TempDir dir;
    dir.write("music/A/a.mp3", "x");
    dir.write("music/Old/PlayList.m3u", "old.mp3\r\n");
    const std::string ini = "[Common]\r\nl0=" + dir.file("music/Old") + "/\r\n[CommonTitles]\r\nl1=Old\r\n";
    dir.write("set.ini", ini);
    const std::string args = "--kinds mp3 --ini " + quote(dir.file("set.ini")) + " " + quote(dir.file("music"));
    {
        // The first scan, as the window or another quavette-scan holds it.
        quavette::platform::ScanLock running;
        ASSERT_EQ(running.Acquire(dir.file("set.ini")), quavette::platform::ScanLock::Result::Held);
        const CliRun r = run(dir, args);
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(r.err.find("another scan of " + dir.file("set.ini") + " is running"), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("set.ini"), ini);
        EXPECT_EQ(dir.read("music/Old/PlayList.m3u"), "old.mp3\r\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("music/A/PlayList.m3u")));
    }
    const CliRun r = run(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("music/A/PlayList.m3u")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("music/Old/PlayList.m3u")));
}

TEST(ScanCli, ScansLikeTheButtonWithKindsFromTheSettingsFile) {
    TempDir dir;
    dir.write("music/A/b.wav", "x");
    dir.write("music/A/a.mp3", "x");
    dir.write("music/A/c.ogg", "x");
    dir.write("music/B/d.wav", "x");
    dir.write("music/Old/PlayList.m3u", "old.mp3\r\n");
    dir.write("set.ini", "[Options]\r\nMP3=1\r\nWAV=1\r\n[Common]\r\nl0=" + dir.file("music/Old") +
                             "/\r\n[CommonTitles]\r\nl1=Old\r\n");
    const CliRun r = run(dir, "--ini " + quote(dir.file("set.ini")) + " " + quote(dir.file("music") + "/"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 music files, 2 playlists written, 0 skipped"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("music/A/PlayList.m3u"), dir.file("music/A/a.mp3") + "\r\n" + dir.file("music/A/b.wav") + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("music/Old/PlayList.m3u")));
    TIniFile ini(dir.file("set.ini"));
    std::vector<std::string> lines;
    ini.ReadSectionValues("Common", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"l0=" + dir.file("music/A") + "/", "l1=" + dir.file("music/B") + "/"}));
    EXPECT_EQ(ini.ReadString("CommonTitles", "l2", ""), "B");
    EXPECT_TRUE(ini.ReadBool("Options", "MP3", false));
}

// The kinds of today's libraries: each a name of --kinds in any letter case, listed after the
// eight first kinds in their fixed order, and a pattern that takes its own extension only.
TEST(ScanCli, KindsOfTodaysLibrariesComeInTheirFixedOrder) {
    struct Case {
        const char* kinds;
        std::vector<std::string> listed;  // in playlist order
    };
    const std::vector<std::string> all = {"k.mp3", "j.wav", "i.flac", "h.ogg", "g.oga", "f.opus",
                                          "e.m4a", "d.aac", "c.aif", "b.aiff", "a.ape", "0.wv"};
    const Case cases[] = {
        {"wv,ape,AIFF,aif,aac,m4a,opus,oga,ogg,Flac,wav,mp3", all},
        {"aif", {"c.aif"}},
        {"aiff", {"b.aiff"}},
        {"ogg", {"h.ogg"}},
        {"OGA,mid", {"z.mid", "g.oga"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kinds);
        TempDir dir;
        for (const std::string& name : all) dir.write("music/A/" + name, "x");
        dir.write("music/A/z.mid", "x");
        dir.write("music/A/y.wvx", "x");
        const CliRun r =
            run(dir, std::string("--kinds ") + k.kinds + " --ini " + quote(dir.file("set.ini")) + " " + quote(dir.file("music")));
        ASSERT_EQ(r.status, 0) << r.err;
        std::string want;
        for (const std::string& name : k.listed) want += dir.file("music/A/" + name) + "\r\n";
        EXPECT_EQ(dir.read("music/A/PlayList.m3u"), want);
    }
}

// A first start (no kind stored) searches the kinds of recorded music; a set.ini of a copy that
// knew only the eight first kinds keeps its ticks, so its rescan finds what it found before.
TEST(ScanCli, StoredKindsOfAFirstStartAndOfAnOlderCopy) {
    struct Case {
        const char* ini;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"", {"a.mp3", "b.wma", "c.wav", "e.flac", "f.opus"}},
        {"[Options]\r\nCaptionLeft=Mine\r\n", {"a.mp3", "b.wma", "c.wav", "e.flac", "f.opus"}},
        {"[Options]\r\nMP3=1\r\nWMA=0\r\nWAV=0\r\nMID=1\r\nMIDI=0\r\nKAR=0\r\nVOC=0\r\nSND=0\r\n",
         {"a.mp3", "d.mid"}},
        {"[Options]\r\nWAV=1\r\n", {"c.wav"}},
        {"[Options]\r\nFLAC=1\r\nMP3=0\r\n", {"e.flac"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ini);
        TempDir dir;
        for (const char* name : {"a.mp3", "b.wma", "c.wav", "d.mid", "e.flac", "f.opus"}) dir.write(std::string("music/A/") + name, "x");
        if (*k.ini) dir.write("set.ini", k.ini);
        const CliRun r = run(dir, "--ini " + quote(dir.file("set.ini")) + " " + quote(dir.file("music")));
        ASSERT_EQ(r.status, 0) << r.err;
        std::string want;
        for (const std::string& name : k.listed) want += dir.file("music/A/" + name) + "\r\n";
        EXPECT_EQ(dir.read("music/A/PlayList.m3u"), want);
    }
}

// The playlist form: the stored choice, each flag over it, and what lands on disk.
TEST(ScanCli, PlaylistFormFromTheSettingsFileAndTheFlags) {
    struct Case {
        const char* stored;  // [Options] lines
        const char* flags;
        const char* file;    // the playlist written; the other name is absent
        const char* text;    // with F for the folder (with its separator)
    };
    const Case cases[] = {
        {"", "", "PlayList.m3u", "F/a.mp3\r\nF/b.ogg\r\n"},
        {"", "--paths relative", "PlayList.m3u", "a.mp3\r\nb.ogg\r\n"},
        {"PlaylistRelative=1\r\n", "", "PlayList.m3u", "a.mp3\r\nb.ogg\r\n"},
        {"PlaylistRelative=1\r\n", "--paths absolute", "PlayList.m3u", "F/a.mp3\r\nF/b.ogg\r\n"},
        {"", "--text utf8", "PlayList.m3u8", "#EXTM3U\r\nF/a.mp3\r\nF/b.ogg\r\n"},
        {"PlaylistUtf8=1\r\n", "--paths relative", "PlayList.m3u8", "#EXTM3U\r\na.mp3\r\nb.ogg\r\n"},
        {"PlaylistUtf8=1\r\n", "--text system", "PlayList.m3u", "F/a.mp3\r\nF/b.ogg\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.stored) + " " + k.flags);
        TempDir dir;
        dir.write("music/A/a.mp3", "x");
        dir.write("music/A/b.ogg", "x");
        dir.write("set.ini", std::string("[Options]\r\nMP3=1\r\nOGG=1\r\n") + k.stored);
        const CliRun r = run(dir, std::string(k.flags) + " --ini " + quote(dir.file("set.ini")) + " " + quote(dir.file("music")));
        ASSERT_EQ(r.status, 0) << r.err;
        std::string want = k.text;
        for (std::size_t at; (at = want.find("F/")) != std::string::npos;) want.replace(at, 2, dir.file("music/A") + "/");
        EXPECT_EQ(dir.read(std::string("music/A/") + k.file), want);
        const std::string other = std::string(k.file) == "PlayList.m3u" ? "PlayList.m3u8" : "PlayList.m3u";
        EXPECT_FALSE(std::filesystem::exists(dir.file("music/A/" + other)));
    }
    TempDir dir;
    dir.write("music/A/a.mp3", "x");
    const CliRun r = run(dir, "--paths sideways --ini " + quote(dir.file("set.ini")) + " " + quote(dir.file("music")));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown value of --paths: sideways"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("music/A/PlayList.m3u")));
}

// A hand-made playlist stays as it is: its folder is named as skipped, with the reason, and
// the other folders get their playlists; a rescan does the same.
TEST(ScanCli, AHandMadePlaylistIsKeptAndItsFolderSkipped) {
    TempDir dir;
    dir.write("music/Mine/a.mp3", "x");
    dir.write("music/Mine/b.mp3", "x");
    dir.write("music/Other/c.mp3", "x");
    const std::string mine = "#EXTM3U\n#EXTINF:10,My favourite first\nb.mp3\na.mp3\n";
    dir.write("music/Mine/PlayList.m3u", mine);
    for (int round = 0; round < 2; ++round) {
        const CliRun r = run(dir, "--kinds mp3 --ini " + quote(dir.file("set.ini")) + " " + quote(dir.file("music")));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("skipped " + dir.file("music/Mine")), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("hand-made"), std::string::npos) << r.err;
        // Counted as kept, not as a folder that could not be written.
        EXPECT_NE(r.out.find("(0 names with line breaks, 0 folders not writable, 1 hand-made playlists kept)"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(dir.read("music/Mine/PlayList.m3u"), mine);
        EXPECT_EQ(dir.read("music/Other/PlayList.m3u"), dir.file("music/Other/c.mp3") + "\r\n");
        TIniFile ini(dir.file("set.ini"));
        EXPECT_EQ(ini.ReadString("Common", "l0", ""), dir.file("music/Other") + "/");
        EXPECT_EQ(ini.ReadString("Common", "l1", ""), "");
    }
}

TEST(ScanCli, UnwritableSettingsFileExitsWithOne) {
    TempDir dir;
    dir.write("music/A/a.mp3", "x");
    dir.write("notafolder", "x");
    const CliRun r = run(dir, "--kinds mp3 --ini " + quote(dir.file("notafolder") + "/set.ini") + " " + quote(dir.file("music")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unable to write to " + dir.file("notafolder") + "/set.ini"), std::string::npos) << r.err;
}

// The summary counts the folders of every root, not only those of the last one.
TEST(ScanCli, SummaryCountsTheFoldersOfEveryRoot) {
    TempDir dir;
    dir.write("music/A/a.mp3", "x");
    dir.write("music/A/Sub/b.mp3", "x");
    dir.write("music/B/c.mp3", "x");
    const CliRun r = run(dir, "--kinds mp3 --ini " + quote(dir.file("set.ini")) + " " + quote(dir.file("music/A")) + " " +
                                  quote(dir.file("music/B")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 folders searched, 3 music files, 3 playlists written"), std::string::npos) << r.out;
}

// Folder names are anyone's on a shared disk: their control characters (terminal escapes)
// must not reach the user's terminal.
TEST(ScanCli, NamesReachTheTerminalWithoutControlCharacters) {
    TempDir dir;
    // C0 controls and DEL; C1 controls as UTF-8 (U+009B is CSI, U+009D OSC, U+0090 DCS); and
    // a name with no control in it, whose non-ASCII letters and no-break space must stay.
    const std::string hostile[] = {"music/x\033]2;owned\007\033[2J\x7F", "music/y\xC2\x9B" "2J\xC2\x9D" "0;t\xC2\x9C\xC2\x90\xC2\x80"};
    const std::string plain = "music/Caf\xC3\xA9\xC2\xA0\xC2\xBF";
    for (const std::string& name : {hostile[0], hostile[1], plain}) {
        dir.write(name + "/a.mp3", "x");
        // A folder standing where the playlist goes: the folder is skipped and named in a message.
        std::filesystem::create_directories(dir.file(name + "/PlayList.m3u"));
    }
    const CliRun r = run(dir, "--kinds mp3 --ini " + quote(dir.file("set.ini")) + " " + quote(dir.file("music")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("music/y?2J?0;t???"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(plain), std::string::npos) << r.err;
    for (const std::string* text : {&r.out, &r.err}) {
        for (std::size_t i = 0; i < text->size(); ++i) {
            const auto c = static_cast<unsigned char>((*text)[i]);
            const bool c0 = c < 0x20 && c != '\n' && c != '\r';
            const bool c1 = c == 0xC2 && i + 1 < text->size() && static_cast<unsigned char>((*text)[i + 1]) < 0xA0;
            EXPECT_FALSE(c0 || c == 0x7F || c1) << "control at byte " << i << " of " << *text;
        }
    }
}

// --help ends by naming the settings file this copy uses; the build folder is writable, so for
// the built program that is set.ini beside it, as for the window program built with it.
TEST(ScanCli, HelpNamesTheSettingsFileInUse) {
    TempDir dir;
    const CliRun r = run(dir, "--help");
    ASSERT_EQ(r.status, 0);
    const std::string exe = std::filesystem::canonical(QUAVETTE_SCAN_EXE).string();
    const std::string expected = "This copy uses: " + exe.substr(0, exe.rfind('/') + 1) + "set.ini\n";
    ASSERT_GE(r.out.size(), expected.size());
    EXPECT_EQ(r.out.substr(r.out.size() - expected.size()), expected) << r.out;
}

// A copy in a folder its user cannot write (as /usr/bin is) keeps its settings in
// $XDG_CONFIG_HOME/quavette/, making that folder on its first scan. Root runs the copy without
// the rights that let it write anywhere, so the folder's bits bind it as they bind a user.
TEST(ScanCli, CopyInAReadOnlyFolderUsesTheUsersConfigurationFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "bin");
    std::filesystem::copy_file(QUAVETTE_SCAN_EXE, dir.path() / "bin" / "quavette-scan");
    std::filesystem::permissions(dir.path() / "bin", std::filesystem::perms::owner_write |
                                                         std::filesystem::perms::group_write |
                                                         std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    dir.write("music/A/a.mp3", "x");
    const std::string asUser =
        ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search -- " : std::string();
    const std::string command = "XDG_CONFIG_HOME=" + quote(dir.file("xdg")) + " " + asUser +
                                quote(dir.file("bin/quavette-scan"));
    const std::string ini = dir.file("xdg") + "/quavette/set.ini";

    ASSERT_EQ(std::system((command + " --help >" + quote(dir.file("help"))).c_str()), 0);
    EXPECT_NE(dir.read("help").find("This copy uses: " + ini + "\n"), std::string::npos) << dir.read("help");
    EXPECT_FALSE(std::filesystem::exists(dir.file("xdg"))) << "--help makes nothing";

    ASSERT_EQ(std::system((command + " --kinds mp3 " + quote(dir.file("music")) + " >/dev/null").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("music/A/PlayList.m3u")));
    EXPECT_EQ(TIniFile(ini).ReadString("Common", "l0", ""), dir.file("music/A") + "/");
    EXPECT_FALSE(std::filesystem::exists(dir.file("bin/set.ini")));
}

// Ctrl+C or SIGTERM ends the scan the way Cancel does. The signal is made pending before the
// program starts (a pending, blocked signal survives exec), so it arrives as the walk begins,
// whatever the machine's speed: nothing is reported after it, no old playlist is deleted, and
// set.ini holds the (empty) Scanned side that was written.
TEST(ScanCli, AStopSignalEndsTheScanWithItsOwnStatus) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        for (int i = 0; i < 20; ++i) dir.write("music/A" + std::to_string(i) + "/a.mp3", "x");
        dir.write("music/A3/PlayList.m3u", "old.mp3\r\n");
        dir.write("set.ini", "[Common]\r\nl0=" + dir.file("music/A3") + "/\r\n[CommonTitles]\r\nl1=A3\r\n");
        const std::string exe = QUAVETTE_SCAN_EXE, ini = dir.file("set.ini"), root = dir.file("music");
        const std::string out = dir.file("stdout");
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, sig);
            ::sigprocmask(SIG_BLOCK, &set, nullptr);
            ::raise(sig);
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::execl(exe.c_str(), exe.c_str(), "--kinds", "mp3", "--ini", ini.c_str(), root.c_str(), nullptr);
            ::_exit(127);
        }
        int raw = 0;
        ASSERT_EQ(::waitpid(child, &raw, 0), child);
        ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        EXPECT_EQ(WEXITSTATUS(raw), 4);
        EXPECT_NE(dir.read("stdout").find("Searching stopped: 0 playlists written."), std::string::npos) << dir.read("stdout");
        EXPECT_EQ(dir.read("music/A3/PlayList.m3u"), "old.mp3\r\n");
        for (int i = 0; i < 20; ++i) {
            if (i != 3) {
                EXPECT_FALSE(std::filesystem::exists(dir.file("music/A" + std::to_string(i) + "/PlayList.m3u")));
            }
        }
        TIniFile stored(ini);
        std::vector<std::string> lines;
        stored.ReadSectionValues("Common", lines);
        EXPECT_TRUE(lines.empty());
        stored.ReadSectionValues("CommonTitles", lines);
        EXPECT_TRUE(lines.empty());
        // The lock is given back: the next scan runs.
        const CliRun again = run(dir, "--kinds mp3 --ini " + quote(ini) + " " + quote(root));
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(dir.read("music/A3/PlayList.m3u"), dir.file("music/A3/a.mp3") + "\r\n");
    }
}

// The progress line's columns: wide characters take two, marks none, and a cut never splits a
// character.
TEST(ProgressLine, ColumnsAndCutsOfUtf8) {
    using quavette::LeadingColumns, quavette::TerminalColumns, quavette::TrailingColumns;
    struct Case {
        const char* text;
        std::size_t columns;  // of the whole text
        std::size_t room;
        const char* leading;   // the start that fits in room
        const char* trailing;  // the end that fits in room
    };
    const Case cases[] = {
        {"abc", 3, 2, "ab", "bc"},
        {"\xC3\xA9t\xC3\xA9", 3, 2, "\xC3\xA9t", "t\xC3\xA9"},                          // é: two bytes, one column
        {"\xE6\x9D\xB1\xE4\xBA\xAC", 4, 3, "\xE6\x9D\xB1", "\xE4\xBA\xAC"},             // 東京: two columns each
        {"a\xE6\x9D\xB1" "b", 4, 2, "a", "b"},                                           // half a wide one never
        {"e\xCC\x81x", 2, 1, "e\xCC\x81", "x"},                                          // a mark rides on its letter
        {"\xF0\x9F\x8E\xB5!", 3, 2, "\xF0\x9F\x8E\xB5", "!"},                            // an emoji: two columns
        {"\xE0\x80\xB6" "a", 4, 2, "\xE0\x80", "\xB6" "a"},                              // an overlong form: a column a byte
        {"\xE6\x9D", 2, 1, "\xE6", "\x9D"},                                              // a cut-off sequence too
        {"", 0, 5, "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(TerminalColumns(k.text), k.columns);
        EXPECT_EQ(LeadingColumns(k.text, k.room), k.leading);
        EXPECT_EQ(TrailingColumns(k.text, k.room), k.trailing);
        EXPECT_EQ(LeadingColumns(k.text, k.columns), k.text);
    }
}

namespace {

// A tmux server of the test's own, for a terminal whose screen can be read back.
struct Tmux {
    std::string command;
    explicit Tmux(const TempDir& dir, const std::string& name)
        : command("tmux -S " + quote(dir.file(name)) + " -f /dev/null ") {}
    ~Tmux() { std::system((command + "kill-server 2>/dev/null").c_str()); }
    int operator()(const std::string& args) const { return std::system((command + args).c_str()); }
    // The rows of the screen and of the history above it, each row the terminal wrapped joined
    // to the next, blank ends dropped.
    std::vector<std::string> screen(const TempDir& dir) const {
        (*this)("capture-pane -p -J -S - >" + quote(dir.file("screen")));
        std::vector<std::string> rows;
        std::string text = dir.read("screen");
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string row = text.substr(start, end - start);
            while (!row.empty() && row.back() == ' ') row.pop_back();
            rows.push_back(row);
            start = end + 1;
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }
};

bool WaitFor(const std::function<bool()>& done) {
    // Long enough for a loaded machine; reached only when the program hangs.
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        ::usleep(10000);
    }
    return false;
}

}  // namespace

// On a terminal (a tmux pane) the progress is one line, overwritten in place, at 80 columns and
// after the terminal is narrowed to 40 while the scan runs: no row of an earlier update is left
// on the screen or in the terminal's history, which at the end hold the summary alone. The names are wider than 80 columns
// and hold wide characters.
TEST(ScanCli, ProgressStaysOneLineAtAnyWidth) {
    ASSERT_EQ(std::system("command -v tmux >/dev/null"), 0) << "tmux is needed (scripts/setup.sh installs it)";
    TempDir dir;
    const auto album = [](int i) {
        return "music/Artist " + std::to_string(i) +
               " \xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE5\xA4\x9C with a name longer than a line of the terminal/"
               "Album \xE2\x80\x9E\xC3\x9C" "berl\xC3\xA4nge\xE2\x80\x9C/";
    };
    for (int i = 0; i < 2000; ++i) dir.write(album(i) + "a.mp3", "x");
    // The narrowed run first: it waits for the first playlist to be written.
    for (const bool narrowed : {true, false}) {
        SCOPED_TRACE(narrowed ? "narrowed to 40 columns" : "80 columns");
        const std::string run = narrowed ? "40" : "80";
        const std::string ready = dir.file("ready" + run), status = "status" + run;
        const std::string script = "stty -echo; touch " + quote(ready) + "; read go; " + quote(QUAVETTE_SCAN_EXE) +
                                   " --kinds mp3 --ini " + quote(dir.file("set" + run + ".ini")) + " " +
                                   quote(dir.file("music")) + "; echo $? >" + quote(dir.file(status)) + "; read end";
        const Tmux tmux(dir, "tmux" + run);
        ASSERT_EQ(tmux("new-session -d -x 80 -y 40 " + quote(script)), 0);
        ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(ready); }));
        if (narrowed) {
            // Ctrl+S stops the terminal's output: the program's first update (drawn at 80
            // columns once the first playlist is written) waits until Ctrl+Q, and the terminal
            // is narrowed meanwhile.
            ASSERT_EQ(tmux("send-keys C-s"), 0);
            ASSERT_EQ(tmux("send-keys go Enter"), 0);
            ASSERT_TRUE(WaitFor([&] {
                for (int i = 0; i < 2000; ++i) {
                    if (std::filesystem::exists(dir.file(album(i) + "PlayList.m3u"))) return true;
                }
                return std::filesystem::exists(dir.file(status));
            }));
            ASSERT_EQ(tmux("resize-window -x 40"), 0);
            ASSERT_EQ(tmux("send-keys C-q"), 0);
        } else {
            ASSERT_EQ(tmux("send-keys go Enter"), 0);
        }
        ASSERT_TRUE(WaitFor([&] { return !dir.read(status).empty(); }));
        EXPECT_EQ(dir.read(status), "0\n");
        const std::vector<std::string> rows = tmux.screen(dir);
        ASSERT_EQ(rows.size(), 1u) << ::testing::PrintToString(rows);
        EXPECT_EQ(rows[0].rfind("4001 folders searched, 2000 music files, 2000 playlists written, 0 skipped", 0), 0u) << rows[0];
        EXPECT_EQ(rows[0].find("playlists written", rows[0].find("playlists written") + 1), std::string::npos) << rows[0];
    }
}

namespace {

// What the program writes to its terminal (a pseudo-terminal of 80 columns on its standard
// input and error) while its standard output goes into a pipe or a file.
std::string WrittenToTheTerminal(const TempDir& dir, bool outputPiped) {
    const std::string exe = QUAVETTE_SCAN_EXE, ini = dir.file("set.ini"), root = dir.file("music"), out = dir.file("stdout");
    int pipeFds[2] = {-1, -1};
    if (outputPiped && ::pipe(pipeFds) != 0) return "no pipe";
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == -1) return "no pseudo-terminal";
    if (child == 0) {
        const int fd = outputPiped ? pipeFds[1] : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::execl(exe.c_str(), exe.c_str(), "--kinds", "mp3", "--ini", ini.c_str(), root.c_str(), nullptr);
        ::_exit(127);
    }
    if (outputPiped) ::close(pipeFds[1]);
    std::string written;
    char buf[4096];
    for (;;) {
        // EIO once the program has ended and its side of the terminal is closed.
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
            written.append(buf, static_cast<std::size_t>(n));
        } else if (!(n < 0 && errno == EINTR)) {
            break;
        }
    }
    ::close(master);
    if (outputPiped) {
        while (::read(pipeFds[0], buf, sizeof buf) > 0) {
        }
        ::close(pipeFds[0]);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    return written;
}

}  // namespace

// The progress is drawn where the user watches standard error, but not while the output is piped
// on to another program, which may hold the same terminal (a pager).
TEST(ScanCli, ProgressOnTheTerminalButNotWhileTheOutputIsPiped) {
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "output piped" : "output to a file");
        TempDir dir;
        for (int i = 0; i < 50; ++i) dir.write("music/A" + std::to_string(i) + "/a.mp3", "x");
        const std::string written = WrittenToTheTerminal(dir, piped);
        if (piped) {
            EXPECT_EQ(written, "");
        } else {
            EXPECT_NE(written.find("folders searched"), std::string::npos) << written;
            EXPECT_NE(written.find('\r'), std::string::npos) << written;
        }
        EXPECT_EQ(TIniFile(dir.file("set.ini")).ReadString("Common", "l0", ""), dir.file("music/A0") + "/");
    }
}

// Where standard error is no terminal (a pipe, a file), no progress is written at all.
TEST(ScanCli, NoProgressWhereStandardErrorIsNoTerminal) {
    TempDir dir;
    for (int i = 0; i < 50; ++i) dir.write("music/A" + std::to_string(i) + "/a.mp3", "x");
    const CliRun r = run(dir, "--kinds mp3 --ini " + quote(dir.file("set.ini")) + " " + quote(dir.file("music")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
}
