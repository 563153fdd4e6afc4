// Which set.ini a copy uses: beside the executable while that folder can be written, else the
// user's configuration folder, found the XDG way.
#include "TempDir.h"
#include "WithoutOverrideRights.h"
#include "platform/UserConfig.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

using namespace quavette;
using quavette::testing::TempDir;
using quavette::testing::WithoutOverrideRights;
namespace fs = std::filesystem;

namespace {

// Sets (or unsets, with nullopt) an environment variable for one scope.
class EnvSetting {
public:
    // Saves the current value before changing it so the destructor can restore it. A variable that
    // was unset is unset again rather than set to empty.
    EnvSetting(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvSetting() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Copying is deleted so that two objects never both restore the same variable.
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    // Points at the caller's string, which must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// A folder whose permission bits refuse new files, for as long as the object lives.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir_);
        // Read and execute only, for owner, group and others. Entries can be looked up, but no
        // file can be created by a process without override rights.
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    // Gives the owner full rights back on the way out, so the temporary folder can be removed
    // afterwards.
    ~ReadOnlyFolder() { fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add); }

private:
    fs::path dir_;
};

}  // namespace

TEST(SettingsFile, TheRuleWithTheSystemsAnswersGiven) {
    struct Case {
        const char* name;
        std::string exeDir, configDir;
        bool writable;
        std::string expected;
    };
    // The writability of the executable folder decides. When it is not writable, the file goes
    // under the configuration folder's quavette folder, or stays beside the executable if no
    // configuration folder is known. An empty exeDir sends the file to the configuration folder
    // even though the callback would answer writable.
    const Case cases[] = {
        {"a writable folder keeps its copy portable", "/opt/q/", "/home/u/.config", true, "/opt/q/set.ini"},
        {"a folder nobody lets us write", "/usr/bin/", "/home/u/.config", false, "/home/u/.config/quavette/set.ini"},
        {"a configuration folder with a separator", "/usr/bin/", "/cfg/", false, "/cfg/quavette/set.ini"},
        {"no configuration folder known", "/usr/bin/", "", false, "/usr/bin/set.ini"},
        {"no executable folder known", "", "/home/u/.config", true, "/home/u/.config/quavette/set.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        // Records every folder it is asked about, so the loop below can check that exeDir was the
        // only one passed.
        const auto writable = [&](const std::string& dir) {
            asked.push_back(dir);
            return c.writable;
        };
        EXPECT_EQ(ChooseSettingsFile(c.exeDir, c.configDir, writable), c.expected);
        // Only the executable's folder decides; the configuration folder is not consulted.
        for (const std::string& dir : asked) EXPECT_EQ(dir, c.exeDir);
    }
}

TEST(SettingsFile, UserConfigurationFolderFollowsTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An absolute XDG value wins, with its trailing separators trimmed. An empty, unset or
    // relative value falls back to HOME plus "/.config". A root home gives "/.config" without a
    // doubled slash, and with neither variable there is no folder at all.
    const Case cases[] = {
        {"/x/conf", "/home/u", "/x/conf"},
        {"/x/conf//", "/home/u", "/x/conf"},
        {"", "/home/u", "/home/u/.config"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"relative/conf", "/home/u", "/home/u/.config"},  // invalid, ignored
        {nullptr, "/", "/.config"},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " + c.home);
        EXPECT_EQ(platform::UserConfigDirFor(c.xdg, c.home), c.expected);
    }
}

TEST(SettingsFile, FolderWritableAsTheProcessWillFindIt) {
    TempDir dir;
    // The same folder counts as writable with and without a trailing separator.
    EXPECT_TRUE(platform::FolderWritable(dir.dir()));
    EXPECT_TRUE(platform::FolderWritable(dir.path().string()));
    EXPECT_FALSE(platform::FolderWritable(dir.file("missing")));
    dir.write("file", "x");
    EXPECT_FALSE(platform::FolderWritable(dir.file("file")));
    EXPECT_FALSE(platform::FolderWritable(""));
    // The folder is locked while the process still has its usual rights. Its check means something
    // only once root's override rights are dropped, hence the skip.
    ReadOnlyFolder locked(dir.path() / "locked");
    WithoutOverrideRights plainUser;
    if (!plainUser.binding()) GTEST_SKIP() << "root's override rights could not be dropped";
    EXPECT_FALSE(platform::FolderWritable(dir.file("locked")));
}

// The whole rule with this system's answers: an executable folder the user cannot write sends
// the settings to $XDG_CONFIG_HOME, or to ~/.config when that is not set.
TEST(SettingsFile, InstalledCopyUsesTheUsersConfigurationFolder) {
    TempDir dir;
    fs::create_directories(dir.path() / "home");
    const std::string exeDir = dir.file("bin") + "/";
    // Locking bin makes the executable folder unwritable, so SettingsFileFor must fall back. HOME
    // points into the temporary folder, so the fallback never touches the real home.
    ReadOnlyFolder locked(dir.path() / "bin");
    EnvSetting home("HOME", dir.file("home"));
    WithoutOverrideRights plainUser;
    if (!plainUser.binding()) GTEST_SKIP() << "root's override rights could not be dropped";
    {
        // Each inner scope restores XDG_CONFIG_HOME on exit, so the two cases see only their own
        // setting.
        EnvSetting xdg("XDG_CONFIG_HOME", dir.file("xdg"));
        EXPECT_EQ(SettingsFileFor(exeDir), dir.file("xdg") + "/quavette/set.ini");
    }
    {
        EnvSetting xdg("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(SettingsFileFor(exeDir), dir.file("home") + "/.config/quavette/set.ini");
    }
}

TEST(SettingsFile, PortableCopyKeepsItsSettingsBesideItself) {
    TempDir dir;
    EnvSetting xdg("XDG_CONFIG_HOME", dir.file("xdg"));
    WithoutOverrideRights plainUser;
    // A writable executable folder wins even with XDG_CONFIG_HOME set. The result is that folder's
    // string with set.ini appended directly, because it already ends in a separator.
    EXPECT_EQ(SettingsFileFor(dir.dir()), dir.dir() + "set.ini");
}

TEST(SettingsFile, PrepareMakesTheMissingFoldersForTheUserOnly) {
    TempDir dir;
    const std::string file = dir.file("conf/quavette") + "/set.ini";
    // PrepareSettingsFolder creates every missing folder on the way to the file.
    ASSERT_TRUE(PrepareSettingsFolder(file));
    ASSERT_TRUE(fs::is_directory(dir.file("conf/quavette")));
    // Each folder it created must have mode 0700, so only its owner can list it or write to it.
    for (const char* made : {"conf", "conf/quavette"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.file(made).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    EXPECT_FALSE(fs::exists(file)) << "only the folder is made; the file comes with the first write";
    EXPECT_TRUE(PrepareSettingsFolder(file)) << "an existing folder is fine";
    dir.write("plain", "x");
    // A plain file standing where a folder is needed makes it fail, and the file's bytes stay
    // untouched.
    EXPECT_FALSE(PrepareSettingsFolder(dir.file("plain/quavette") + "/set.ini"));
    EXPECT_EQ(dir.read("plain"), "x");
}
