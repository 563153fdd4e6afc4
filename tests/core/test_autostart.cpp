/*
 * Tests the XDG autostart helpers: where the autostart folder lies, how an executable path is
 * quoted into Exec and TryExec, and what RegisterAutostart and UnregisterAutostart do to the entry
 * file. The local helpers undo desktop-entry escaping as a session would, so each path in
 * kOddPaths must come back byte for byte. When desktop-file-validate is installed, it also checks
 * every written entry. Refused writes must throw EAutostartError with one fixed message.
 */
#include "TempDir.h"
#include "WithoutOverrideRights.h"
#include "platform/linux/AutostartXdg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace quavette::platform;
using quavette::testing::TempDir;

namespace {

// command -v exits 0 only when the validator is on PATH, so a missing tool skips validation
// instead of failing.
bool HaveValidator() { return std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0; }

// desktop-file-validate's verdict and messages for one file.
std::pair<bool, std::string> Validate(const std::string& path) {
    // Stderr is folded into the piped output so that warnings reach the messages, which the
    // register test requires to be empty.
    const std::string command = "desktop-file-validate '" + path + "' 2>&1";
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {false, "cannot run desktop-file-validate"};
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    // pclose returns the wait status, so only a clean exit with code 0 counts as valid.
    const int status = ::pclose(p);
    return {status == 0, out};
}

// A string value as a desktop session reads it: its escapes undone.
std::string Unescaped(const std::string& value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone trailing backslash has no following character and is kept. Known escapes map to
        // whitespace, and any other escaped character stands for itself, so "\\$" gives "$".
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            unescaped += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            unescaped += value[i];
        }
    }
    return unescaped;
}

// The Exec value unquoted as a desktop session does: string escapes first, then the argument's
// own quoting, then "%%" back to "%".
std::string Unquote(const std::string& value) {
    const std::string unescaped = Unescaped(value);
    // If the value is not wrapped in double quotes, the test fails, but the loop below still drops
    // the first and last characters.
    EXPECT_TRUE(unescaped.size() >= 2 && unescaped.front() == '"' && unescaped.back() == '"') << value;
    std::string arg;
    for (std::size_t i = 1; i + 1 < unescaped.size(); ++i) {
        // The bound stops the closing quote from being taken as an escaped character. Trace for
        // "/a\\b": the file holds four backslashes, string unescaping leaves two, and this step
        // leaves one.
        if (unescaped[i] == '\\' && i + 2 < unescaped.size()) {
            arg += unescaped[++i];
        } else if (unescaped[i] == '%' && unescaped[i + 1] == '%') {
            arg += '%';
            ++i;
        } else {
            arg += unescaped[i];
        }
    }
    return arg;
}

// The value of a key of the entry, as written; "-" when the entry has no such key.
std::string KeyLine(const std::string& text, const std::string& key) {
    // Matching on the preceding newline skips the group header and keeps "Exec" from matching
    // inside "TryExec=".
    const auto at = text.find("\n" + key + "=");
    if (at == std::string::npos) return "-";
    // The offset skips the newline and the '='. On a last line without a newline, find gives npos
    // and substr takes the rest.
    const auto start = at + 2 + key.size();
    return text.substr(start, text.find('\n', start) - start);
}

std::string ExecLine(const std::string& text) { return KeyLine(text, "Exec"); }

// Spaces, quotes, shell characters, a percent sign, a backslash and UTF-8 letters: each must
// survive both quoting layers.
const char* const kOddPaths[] = {
    "/opt/quavette/quavette",
    "/home/ann/My Programs/quavette",
    "/home/ann/it's \"quoted\"/quavette",
    "/home/ann/$HOME `x` 100%/quavette",
    "/home/ann/back\\slash/quavette",
    "/home/ann/Musik f\xc3\xbcr alle/quavette",
};

}  // namespace

// An absolute first argument is used with any trailing slash dropped. A null, empty or relative
// one falls back to .config under the home folder.
TEST(Autostart, DirFollowsTheBaseDirectoryRules) {
    EXPECT_EQ(AutostartDirFor("/home/ann/cfg", "/home/ann"), "/home/ann/cfg/autostart");
    EXPECT_EQ(AutostartDirFor("/home/ann/cfg/", "/home/ann"), "/home/ann/cfg/autostart");
    EXPECT_EQ(AutostartDirFor(nullptr, "/home/ann"), "/home/ann/.config/autostart");
    EXPECT_EQ(AutostartDirFor("", "/home/ann"), "/home/ann/.config/autostart");
    // A relative value is invalid and ignored.
    EXPECT_EQ(AutostartDirFor("cfg", "/home/ann"), "/home/ann/.config/autostart");
}

TEST(Autostart, ExecQuotingGivesBackThePathExactly) {
    for (const char* path : kOddPaths) {
        const std::string value = ExecQuoted(path);
        EXPECT_EQ(Unquote(value), path) << value;
    }
    EXPECT_EQ(ExecQuoted("/a b/c"), "\"/a b/c\"");
    // The backslash is doubled once for the argument's quoting and again by string escaping, so
    // the file holds four.
    EXPECT_EQ(ExecQuoted("/a\\b"), "\"/a\\\\\\\\b\"");
    // "$" gets one argument-level backslash, which string escaping then doubles.
    EXPECT_EQ(ExecQuoted("/a$b"), "\"/a\\\\$b\"");
    EXPECT_EQ(ExecQuoted("/50%"), "\"/50%%\"");
}

TEST(Autostart, RegisterWritesAValidEntryThatStartsTheProgram) {
    const bool validate = HaveValidator();
    for (const char* path : kOddPaths) {
        TempDir dir;
        // The folder does not exist yet, so registering must create it and its parents.
        const std::string folder = dir.file("config/autostart");  // not there yet
        RegisterAutostart(folder, "Quavette", path);
        const std::string entry = AutostartEntryPath(folder, "Quavette");
        EXPECT_EQ(entry, folder + "/Quavette.desktop");
        const std::string text = dir.read("config/autostart/Quavette.desktop");
        EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
        EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
        EXPECT_NE(text.find("\nName=Quavette\n"), std::string::npos);
        EXPECT_EQ(Unquote(ExecLine(text)), path);
        // Without the program the session starts nothing and says nothing.
        EXPECT_EQ(Unescaped(KeyLine(text, "TryExec")), path);
        // Empty messages mean the entry has no warnings as well as no errors.
        if (validate) {
            const auto [ok, messages] = Validate(entry);
            EXPECT_TRUE(ok) << path << "\n" << messages;
            EXPECT_EQ(messages, "") << path;
        }
    }
    // The skip comes after the loop so that every other check has already run.
    if (!validate) GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
}

TEST(Autostart, RegisterReplacesAnOlderEntry) {
    TempDir dir;
    RegisterAutostart(dir.dir(), "Quavette", "/old/place/quavette");
    RegisterAutostart(dir.dir(), "Quavette", "/new/place/quavette");
    EXPECT_EQ(Unquote(ExecLine(dir.read("Quavette.desktop"))), "/new/place/quavette");
    // This path has no backslash, so the raw TryExec value equals it.
    EXPECT_EQ(KeyLine(dir.read("Quavette.desktop"), "TryExec"), "/new/place/quavette");
}

// An entry an older copy wrote, without TryExec, gets it when the entry is written again (as the
// window does at every start with StartUp ticked).
TEST(Autostart, AnEntryWithoutTryExecGetsIt) {
    TempDir dir;
    dir.write("Quavette.desktop", "[Desktop Entry]\nType=Application\nName=Quavette\nComment=Music playlist manager\n"
                                  "Exec=\"/opt/q/quavette\"\nTerminal=false\n");
    RegisterAutostart(dir.dir(), "Quavette", "/opt/q/quavette");
    // The whole file must equal AutostartEntryText, so none of the old entry's text survives.
    EXPECT_EQ(dir.read("Quavette.desktop"), AutostartEntryText("Quavette", "/opt/q/quavette"));
    EXPECT_EQ(KeyLine(dir.read("Quavette.desktop"), "TryExec"), "/opt/q/quavette");
}

TEST(Autostart, DesktopStringEscapesBackslashes) {
    EXPECT_EQ(DesktopString("/opt/q/quavette"), "/opt/q/quavette");
    EXPECT_EQ(DesktopString("/a b/c\\d"), "/a b/c\\\\d");
}

TEST(Autostart, UnregisterRemovesTheEntryAndToleratesNone) {
    TempDir dir;
    RegisterAutostart(dir.path().string(), "Quavette", "/opt/q/quavette");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Quavette.desktop"));
    EXPECT_TRUE(UnregisterAutostart(dir.path().string(), "Quavette"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Quavette.desktop"));
    // With no entry left, unregistering returns false rather than throwing.
    EXPECT_FALSE(UnregisterAutostart(dir.path().string(), "Quavette"));
}

TEST(Autostart, RefusedWritesFailWithTheRegistrationError) {
    TempDir dir;
    dir.write("plainfile", "x");
    struct Case {
        const char* what;
        std::string folder;
        std::string executable;
    };
    // Each case fails a different way: the folder cannot be created, or the executable is not
    // UTF-8, holds a line break, or is empty.
    const Case cases[] = {
        {"folder is a file", dir.file("plainfile"), "/opt/q/quavette"},
        {"folder below a file", dir.file("plainfile/autostart"), "/opt/q/quavette"},
        {"path not UTF-8", dir.file("ok"), "/opt/caf\xe9/quavette"},
        {"path with a line break", dir.file("ok"), "/opt/a\nb/quavette"},
        {"no path", dir.file("ok"), ""},
    };
    for (const Case& c : cases) {
        try {
            RegisterAutostart(c.folder, "Quavette", c.executable);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EAutostartError& e) {
            EXPECT_STREQ(e.what(), "Failed to set data for 'Quavette'") << c.what;
        }
    }
    // No refused case may leave an entry behind in the folder that could be created.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "ok" / "Quavette.desktop"));
}

TEST(Autostart, ReadOnlyFolderIsRefused) {
    quavette::testing::WithoutOverrideRights rights;
    // While override rights are held, a 0555 folder stays writable, so the test cannot show a
    // refusal and skips.
    if (!rights.binding()) GTEST_SKIP() << "cannot drop the override rights";
    TempDir dir;
    const std::string folder = dir.file("autostart");
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0555);
    EXPECT_THROW(RegisterAutostart(folder, "Quavette", "/opt/q/quavette"), EAutostartError);
    ::chmod(folder.c_str(), 0755);
}
