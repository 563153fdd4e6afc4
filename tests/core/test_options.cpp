/*
 * Checks how a SettingsSnapshot is stored in an ini file and read back. StoreSettings writes the
 * [Options] and [Dirs] sections through a TIniFile, and each Read function returns one part, so
 * the tests pair a write with a read or inspect the raw text through keysOf. Each write happens in
 * its own scope and calls Release before the file is read again, as text or by a second TIniFile.
 * Other tests start from hand-written files to pin down how missing, misplaced, oddly cased or
 * stray keys are read.
 */
#include "TempDir.h"
#include "settings/IniFile.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

using namespace quavette;
using quavette::testing::TempDir;

namespace {

// The key names of one section, in the order of the lines in the file.
std::vector<std::string> keysOf(const std::string& text, const std::string& section) {
    std::vector<std::string> keys;
    // True only after the latest header names the wanted section; lines before any header never
    // count.
    bool inside = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline is read to the end of the text; pos then passes the size
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // Strips the CR of a CRLF ending so neither the header comparison nor the key names carry
        // it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        if (line.starts_with('[')) {
            // An exact, case-sensitive comparison: "[options]" does not open "Options", and any
            // other header closes it.
            inside = line == "[" + section + "]";
        } else if (inside && line.find('=') != std::string::npos) {
            // The key is the text before the first '='; lines without '=' are skipped.
            keys.push_back(line.substr(0, line.find('=')));
        }
    }
    return keys;
}

// Every group of fields gets a value other than its default, so a round trip that dropped any of
// them would fail.
SettingsSnapshot sample() {
    SettingsSnapshot s;
    s.look.captionLeft = "Mine";
    s.look.captionRight = "Yours";
    s.look.fontLeft = {"DejaVu Serif", 14, 255, 204};
    // This and rightColor are negative, to check that signed numbers are stored in decimal with
    // their sign.
    s.look.fontRight = {"DejaVu Sans", 10, -16777208, 0};
    s.look.backColor = 0xFF0000;
    s.look.leftColor = 0x00FF00;
    s.look.rightColor = -16777201;
    // Twelve values for the first twelve kinds in key order; later kinds stay false. Traced: OGA
    // false, OPUS true, M4A unset, the OGA=0, OPUS=1, M4A=0 run expected below.
    s.kinds = {true, false, true, false, false, true, false, true, false, false, false, true};
    s.form.relative = true;
    s.form.extended = true;
    s.driveTicks = {false, true, true};
    // A value holding '=', a non-ASCII byte given with an explicit length of five, and an empty
    // dir.
    s.dirs = {"/music/a", "/x=y", std::string("/caf\xe9", 5), ""};
    return s;
}

}  // namespace

// Key order is part of the file's form: each right key comes before its left one, then kinds,
// playlist form and drives.
TEST(StoreSettings, WritesTheKeysInTheirOrder) {
    TempDir dir;
    {
        TIniFile ini(dir.file("set.ini"));
        StoreSettings(ini, sample());
        ini.Release();
    }
    const std::string text = dir.read("set.ini");
    EXPECT_EQ(keysOf(text, "Options"),
              (std::vector<std::string>{"CaptionRight", "CaptionLeft", "FontRight", "FontLeft", "FontHeightRight",
                                        "FontHeightLeft", "FontColorRight", "FontColorLeft", "FontCharsetRight",
                                        "FontCharsetLeft", "BackColor", "RightColor", "LeftColor", "MP3", "WMA",
                                        "WAV", "MID", "MIDI", "KAR", "VOC", "SND", "FLAC", "OGG", "OGA", "OPUS", "M4A",
                                        "AAC", "AIF", "AIFF", "APE", "WV", "PlaylistRelative", "PlaylistUtf8",
                                        "PlaylistExtended", "Drive0", "Drive1", "Drive2"}));
    // The empty fourth dir still gets its Dir3 key.
    EXPECT_EQ(keysOf(text, "Dirs"), (std::vector<std::string>{"Dir0", "Dir1", "Dir2", "Dir3"}));
    // The values in their stored forms.
    EXPECT_NE(text.find("FontColorRight=-16777208\r\n"), std::string::npos);
    EXPECT_NE(text.find("RightColor=-16777201\r\n"), std::string::npos);
    // Ticks are stored as 1 and 0 on CRLF-ended lines.
    EXPECT_NE(text.find("MP3=1\r\nWMA=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("OGA=0\r\nOPUS=1\r\nM4A=0\r\n"), std::string::npos);
    EXPECT_NE(text.find("Drive0=0\r\nDrive1=1\r\n"), std::string::npos);
}

// Drive ticks are read with the count 3 that sample stored.
TEST(StoreSettings, ReadsBackWhatItStored) {
    TempDir dir;
    const SettingsSnapshot s = sample();
    {
        TIniFile ini(dir.file("set.ini"));
        StoreSettings(ini, s);
        ini.Release();
    }
    TIniFile ini(dir.file("set.ini"));
    EXPECT_EQ(ReadAppearance(ini), s.look);
    EXPECT_EQ(ReadKinds(ini), s.kinds);
    EXPECT_EQ(ReadPlaylistForm(ini), s.form);
    EXPECT_EQ(ReadDriveTicks(ini, 3), s.driveTicks);
    EXPECT_EQ(ReadDirs(ini), s.dirs);
}

// A default snapshot over three set option keys: they still read true, so StoreSettings does not
// write them.
TEST(StoreSettings, LeavesTheThreeOptionsAlone) {
    TempDir dir;
    dir.write("set.ini", "[Options]\r\nMinim=1\r\nSelNone=1\r\nStartUp=1\r\n");
    {
        TIniFile ini(dir.file("set.ini"));
        SettingsSnapshot s;
        StoreSettings(ini, s);
        ini.Release();
    }
    TIniFile ini(dir.file("set.ini"));
    EXPECT_TRUE(ReadOption(ini, kMinimKey));
    EXPECT_TRUE(ReadOption(ini, kSelNoneKey));
    EXPECT_TRUE(ReadOption(ini, kStartUpKey));
}

// WriteDirs replaces the whole [Dirs] section, so the old Dir2 and the stray Dir7 disappear while
// [Options] keeps MP3.
TEST(StoreSettings, DirsHoldExactlyTheListedFolders) {
    TempDir dir;
    dir.write("set.ini", "[Dirs]\r\nDir0=/old0\r\nDir1=/old1\r\nDir2=/old2\r\nDir7=/stray\r\n[Options]\r\nMP3=1\r\n");
    {
        TIniFile ini(dir.file("set.ini"));
        WriteDirs(ini, {"/new0", "/new1"});
        ini.Release();
    }
    const std::string text = dir.read("set.ini");
    EXPECT_EQ(keysOf(text, "Dirs"), (std::vector<std::string>{"Dir0", "Dir1"}));
    TIniFile ini(dir.file("set.ini"));
    EXPECT_EQ(ReadDirs(ini), (std::vector<std::string>{"/new0", "/new1"}));
    EXPECT_TRUE(ReadKinds(ini)[0]);
}

// With no file, kinds fall back to FirstStartKinds and all else reads off or empty; the count
// asked for sets the ticks' length.
TEST(ReadOptions, MissingFileGivesEverythingOffButTheFirstStartsKinds) {
    TempDir dir;
    TIniFile ini(dir.file("set.ini"));
    EXPECT_EQ(ReadKinds(ini), FirstStartKinds());
    for (auto key : {kMinimKey, kSelNoneKey, kStartUpKey}) EXPECT_FALSE(ReadOption(ini, key)) << key;
    EXPECT_EQ(ReadDriveTicks(ini, 4), std::vector<bool>(4, false));
    EXPECT_TRUE(ReadDirs(ini).empty());
}

// Only a set.ini without any kind key is a first start; a key of any kind, ticked or not, makes
// every kind without a key unticked (an older copy's file keeps its ticks).
TEST(ReadOptions, KindsOfAFirstStartOnlyWithoutAnyKindKey) {
    struct Case {
        const char* text;
        std::vector<std::string_view> ticked;
    };
    // Keys outside [Options] or of other kinds keep a first start; an empty value or a lowercase
    // kind key ends it, and then only kinds reading true are ticked.
    const Case cases[] = {
        {"", {"MP3", "WMA", "WAV", "FLAC", "OGG", "OGA", "OPUS", "M4A", "AAC", "AIF", "AIFF", "APE", "WV"}},
        {"[Options]\r\nMinim=1\r\n[Dirs]\r\nDir0=/m\r\n",
         {"MP3", "WMA", "WAV", "FLAC", "OGG", "OGA", "OPUS", "M4A", "AAC", "AIF", "AIFF", "APE", "WV"}},
        {"[Options]\r\nMP3=0\r\n", {}},
        {"[Options]\r\nSND=\r\n", {}},
        {"[Options]\r\nMP3=1\r\nWMA=0\r\nWAV=0\r\nMID=1\r\nMIDI=0\r\nKAR=0\r\nVOC=0\r\nSND=0\r\n", {"MP3", "MID"}},
        {"[Options]\r\nopus=1\r\n", {"OPUS"}},
        {"[Dirs]\r\nMP3=0\r\n", {"MP3", "WMA", "WAV", "FLAC", "OGG", "OGA", "OPUS", "M4A", "AAC", "AIF", "AIFF", "APE", "WV"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        dir.write("set.ini", c.text);
        TIniFile ini(dir.file("set.ini"));
        // Starts all false and ticks each listed name at its position in kFileKinds.
        FileKindTicks want{};
        for (std::string_view name : c.ticked)
            for (std::size_t i = 0; i < kFileKinds.size(); ++i)
                if (kFileKinds[i].name == name) want[i] = true;
        EXPECT_EQ(ReadKinds(ini), want);
    }
}

// A set.ini of an older copy has no form keys: the form of the first versions.
TEST(ReadOptions, PlaylistFormKeys) {
    struct Case {
        const char* text;
        PlaylistForm form;
    };
    // Field order is relative, UTF-8, extended, as the one-key cases show; missing keys read false
    // and keys in [Dirs] are ignored.
    const Case cases[] = {
        {"", {}},
        {"[Options]\r\nMP3=1\r\nMinim=1\r\n", {}},
        {"[Options]\r\nPlaylistRelative=1\r\n", {true, false, false}},
        {"[Options]\r\nPlaylistUtf8=1\r\nPlaylistExtended=1\r\n", {false, true, true}},
        {"[Options]\r\nPlaylistRelative=0\r\nPlaylistUtf8=0\r\nPlaylistExtended=0\r\n", {}},
        {"[Dirs]\r\nPlaylistRelative=1\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        dir.write("set.ini", c.text);
        TIniFile ini(dir.file("set.ini"));
        EXPECT_EQ(ReadPlaylistForm(ini), c.form);
    }
}

TEST(ReadOptions, StoredFormsAsTheSettingsFileReadsThem) {
    struct Case {
        const char* line;
        bool kindMp3;
    };
    // Traced: a nonzero number, decimal or hex, reads true; zero, a word or nothing reads false.
    // Section and key names match regardless of case.
    const Case cases[] = {{"MP3=1", true}, {"MP3=0", false}, {"MP3=-1", true}, {"MP3=0x10", true},
                          {"MP3=yes", false}, {"MP3=", false}, {"mp3=1", true}};
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("set.ini", std::string("[options]\r\n") + c.line + "\r\n");
        TIniFile ini(dir.file("set.ini"));
        EXPECT_EQ(ReadKinds(ini)[0], c.kindMp3) << c.line;
    }
}

// Values come in line order, not key number, and keep everything after the first '=', empty
// included.
TEST(ReadOptions, DirsKeepLineOrderAndTheTextAfterTheFirstEquals) {
    TempDir dir;
    dir.write("set.ini", "[Dirs]\r\nDir1=/second\r\nDir0=/first\r\nDir2=/a=b=c\r\nDir3=\r\n");
    TIniFile ini(dir.file("set.ini"));
    EXPECT_EQ(ReadDirs(ini), (std::vector<std::string>{"/second", "/first", "/a=b=c", ""}));
}

// Each tick belongs to the position its key names: missing positions read false, and keys beyond
// the count asked for are not read.
TEST(ReadOptions, DriveTicksBelongToPositions) {
    TempDir dir;
    dir.write("set.ini", "[Options]\r\nDrive1=1\r\nDrive3=1\r\n");
    TIniFile ini(dir.file("set.ini"));
    EXPECT_EQ(ReadDriveTicks(ini, 2), (std::vector<bool>{false, true}));
    EXPECT_EQ(ReadDriveTicks(ini, 4), (std::vector<bool>{false, true, false, true}));
}
