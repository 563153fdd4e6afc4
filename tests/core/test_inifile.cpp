/*
 * GoogleTest cases that fix how TIniFile, EIniValueError, EIniWriteError, KeepValues and
 * FlushAllIniFiles must behave on real files. They cover how stored values are cleaned and parsed,
 * where written lines land, which names and values are refused, and how deferred writes, a
 * document shared by all objects on one path, and changes made by other programs fit together.
 * Each test works in its own temporary folder from IniFileTest. Files are prepared in place with
 * PutBytes, or with PutFromOutside's rename when another program's replacement is meant. Checks
 * read raw bytes or a DiskCopy, whose fresh path forces a parse of what reached the disk, and
 * TearDown flushes all pending writes before the folder goes.
 */
#include "settings/IniFile.h"

#include "WithoutOverrideRights.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quavette::EIniValueError;
using quavette::EIniWriteError;
using quavette::TIniFile;

namespace {

// Binary mode lets CR and LF bytes land exactly as given; on an existing file it truncates and
// rewrites in place, keeping the inode, unlike PutFromOutside.
void PutBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Returns nullopt only when the file cannot be opened, so a test can tell an absent file from an
// empty one; binary mode keeps CR LF pairs as they are.
std::optional<std::string> GetBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}


// Names parameterised tests' cases by their name instead of their bytes.
template <class Case>
    requires requires(const Case& c) { c.name; }
// GoogleTest prints a failing parameter through operator<<; the requires clause limits this
// overload to the case structs that have a name member, so other types keep their usual printing.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name;
}

// Each test gets its own folder; set.ini inside it is the file under test.
class IniFileTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX inside the string's own buffer, so after the call pattern holds
    // the created folder's name; a failed mkdtemp fails the test before its body runs.
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "quavette-ini-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "set.ini").string();
    }

    void TearDown() override {
        // A test may leave the folder read only; adding the owner's rights back first lets the
        // flush below and remove_all create and delete entries in it.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        // Every test leaves nothing pending, so no write leaks into another test's files.
        EXPECT_NO_THROW(quavette::FlushAllIniFiles());
        fs::remove_all(dir_);
    }

    // Replaces set.ini behind the store's back, as another program would: a new file under
    // the same name, so the change shows in its identity whatever the clock's resolution.
    void PutFromOutside(const std::string& bytes) {
        PutBytes(dir_ / "outside.tmp", bytes);
        // The rename points the name at the complete temporary file in one step, so no reader ever
        // sees it half written.
        fs::rename(dir_ / "outside.tmp", path_);
    }

    std::optional<std::string> FileBytes() const { return GetBytes(path_); }

    // A copy of set.ini under a path the store has never seen, so reading it parses what
    // actually reached the disk.
    std::string DiskCopy() {
        // copies_ numbers each copy, so every call yields a path no TIniFile has opened and no
        // cached document can answer for it.
        std::string copy = (dir_ / ("copy" + std::to_string(copies_++) + ".ini")).string();
        fs::copy_file(path_, copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    fs::path dir_;
    std::string path_;
    int copies_ = 0;
};

// --- Reading values ------------------------------------------------------------------------

struct ReadStringCase {
    const char* name;
    const char* stored;  // the value after "k=", or nullptr for no key at all
    const char* expected;
};

class ReadStringTest : public IniFileTest, public ::testing::WithParamInterface<ReadStringCase> {};

// With stored set to nullptr the section still exists but holds only another key, so the lookup
// misses the key, not the section. Example: "  \" Jazz \"  " loses its outer blanks first, then
// one pair of quotes, leaving " Jazz " with the blanks that stood inside the quotes.
TEST_P(ReadStringTest, CleansTheStoredValue) {
    const ReadStringCase& c = GetParam();
    PutFromOutside(c.stored ? std::string("[S]\r\nk=") + c.stored + "\r\n" : "[S]\r\nother=1\r\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("S", "k", "DEF"), c.expected);
}

// The name generator turns each case's name into the test's name suffix, so names must keep to
// letters, digits and underscores as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadStringTest,
    ::testing::Values(ReadStringCase{"Plain", "Jazz", "Jazz"},
                      ReadStringCase{"SurroundingBlanks", "  Jazz \t", "Jazz"},
                      ReadStringCase{"InnerBlanksKept", "Free  Jazz", "Free  Jazz"},
                      ReadStringCase{"DoubleQuotes", "\"Jazz\"", "Jazz"},
                      ReadStringCase{"SingleQuotes", "'Jazz'", "Jazz"},
                      ReadStringCase{"QuotesInsideBlanks", "  \" Jazz \"  ", " Jazz "},
                      ReadStringCase{"OnlyOnePairRemoved", "\"\"Jazz\"\"", "\"Jazz\""},
                      ReadStringCase{"MismatchedQuotesKept", "\"Jazz'", "\"Jazz'"},
                      ReadStringCase{"LoneQuoteKept", "\"", "\""},
                      ReadStringCase{"EmptyQuotes", "\"\"", ""},
                      ReadStringCase{"EmptyIsNotDefault", "", ""},
                      ReadStringCase{"BlanksOnlyIsEmpty", "   ", ""},
                      ReadStringCase{"EqualsSignsKept", "C:\\x=y\\", "C:\\x=y\\"},
                      ReadStringCase{"MissingKeyGivesDefault", nullptr, "DEF"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadIntegerCase {
    const char* name;
    const char* stored;
    std::int32_t expected;  // the default is 77
};

class ReadIntegerTest : public IniFileTest, public ::testing::WithParamInterface<ReadIntegerCase> {};

// Each case makes n the only key, so the parameter alone decides between a number and the default
// 77. Hex forms read as 32-bit patterns: "0xFFFFFFFF" has all 32 bits set and comes back as -1,
// while "0x100000000" needs a 33rd bit and gives 77; decimal must fit the signed range, and a sign
// before a hex prefix is refused.
TEST_P(ReadIntegerTest, ParsesDecimalAndHexOrGivesDefault) {
    const ReadIntegerCase& c = GetParam();
    PutFromOutside(std::string("[Options]\r\nn=") + c.stored + "\r\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Options", "n", 77), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReadIntegerTest,
    ::testing::Values(ReadIntegerCase{"Decimal", "65535", 65535},
                      ReadIntegerCase{"Negative", "-5", -5},
                      ReadIntegerCase{"PlusSign", "+5", 5},
                      ReadIntegerCase{"SystemColour", "-16777201", -16777201},
                      ReadIntegerCase{"Max", "2147483647", 2147483647},
                      ReadIntegerCase{"Min", "-2147483648", INT32_MIN},
                      ReadIntegerCase{"Hex0x", "0xFF", 255},
                      ReadIntegerCase{"Hex0X", "0X1f", 31},
                      ReadIntegerCase{"HexDollar", "$10", 16},
                      ReadIntegerCase{"Hexx", "x1F", 31},
                      ReadIntegerCase{"HexX", "X1F", 31},
                      ReadIntegerCase{"HexAllBitsIsMinusOne", "0xFFFFFFFF", -1},
                      ReadIntegerCase{"Blanksaround", "  42 ", 42},
                      ReadIntegerCase{"Quoted", "'7'", 7},
                      ReadIntegerCase{"Word", "blue", 77},
                      ReadIntegerCase{"Empty", "", 77},
                      ReadIntegerCase{"TrailingJunk", "12abc", 77},
                      ReadIntegerCase{"InnerBlank", "1 2", 77},
                      ReadIntegerCase{"AboveMax", "2147483648", 77},
                      ReadIntegerCase{"Above32Bits", "4294967296", 77},
                      ReadIntegerCase{"BelowMin", "-2147483649", 77},
                      ReadIntegerCase{"HexAbove32Bits", "0x100000000", 77},
                      ReadIntegerCase{"PrefixWithoutDigits", "0x", 77},
                      ReadIntegerCase{"DollarWithoutDigits", "$", 77},
                      ReadIntegerCase{"SignedHex", "-0x5", 77},
                      ReadIntegerCase{"SignOnly", "-", 77}),
    [](const auto& info) { return std::string(info.param.name); });

// A value reads as true when it parses as a non-zero number and false when it parses as zero,
// "0x0" included; anything that is not a number, such as "yes" or an empty value, gives the
// default, which is why "yes" appears with both defaults.
TEST_F(IniFileTest, ReadBoolIsAnyNonZeroNumber) {
    struct Case {
        const char* stored;
        bool def;
        bool expected;
    };
    const Case cases[] = {{"1", false, true}, {"0", true, false}, {"2", false, true},   {"-1", false, true},
                          {"0x0", true, false}, {"yes", true, true}, {"yes", false, false}, {"", true, true}};
    std::string file = "[Options]\r\n";
    // Keys b0 to b7 come from the case indices and share one file, so one object answers every
    // lookup; the loop below uses the same index to find each key.
    for (size_t i = 0; i < std::size(cases); ++i) file += "b" + std::to_string(i) + "=" + cases[i].stored + "\r\n";
    PutFromOutside(file);
    TIniFile ini(path_);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ini.ReadBool("Options", "b" + std::to_string(i), cases[i].def), cases[i].expected)
            << "stored \"" << cases[i].stored << "\", default " << cases[i].def;
    }
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToAsciiCase) {
    // The second section and its key begin with a byte above the ASCII range; the cases expect a
    // different byte in that place not to match, while ASCII letters match in any case and blanks
    // around names are ignored.
    PutFromOutside("[Options]\r\nCaptionLeft=Mine\r\n[\xC4rger]\r\n\xC4x=1\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {{"Options", "CaptionLeft", "Mine"},  {"OPTIONS", "captionleft", "Mine"},
                          {"options", "CAPTIONLEFT", "Mine"},  {" Options ", " CaptionLeft", "Mine"},
                          {"\xC4rger", "\xC4x", "1"},          {"\xC4RGER", "\xC4X", "1"},
                          {"\xE4rger", "\xC4x", "none"},       {"\xC4rger", "\xE4x", "none"}};
    TIniFile ini(path_);
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadString(c.section, c.key, "none"), c.expected) << c.section << " / " << c.key;
    }
}

// A missing file must read as empty everywhere, and neither erasing an absent section nor the
// Release that follows may create the file.
TEST_F(IniFileTest, MissingFileGivesDefaultsAndReadsCreateNothing) {
    {
        TIniFile ini(path_);
        EXPECT_EQ(ini.ReadString("Options", "CaptionLeft", "Left side"), "Left side");
        EXPECT_EQ(ini.ReadInteger("Options", "FontColorLeft", 65535), 65535);
        EXPECT_FALSE(ini.ReadBool("Options", "MP3", false));
        // The vector starts with an entry so the check shows ReadSectionValues replaces the list
        // rather than appending to it.
        std::vector<std::string> lines{"stale"};
        ini.ReadSectionValues("list2", lines);
        EXPECT_TRUE(lines.empty());
        ini.EraseSection("Common");
        ini.Release();
    }
    EXPECT_FALSE(fs::exists(path_));
}

// --- Writing: where lines go ---------------------------------------------------------------

struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::function<void(TIniFile&)> edit;
    std::string after;
};

class WriteLayoutTest : public IniFileTest, public ::testing::WithParamInterface<WriteCase> {};

// Release makes every pending change reach the disk, so the bytes compared below are those of the
// file itself.
TEST_P(WriteLayoutTest, FileHoldsExactlyTheseBytes) {
    const WriteCase& c = GetParam();
    if (c.before) PutFromOutside(*c.before);
    TIniFile ini(path_);
    c.edit(ini);
    ini.Release();
    EXPECT_EQ(FileBytes(), c.after);
}

// A new key goes directly after the last key line of its section, not at the section's very end:
// in CommentsAndOuterLinesKept y=2 follows "x = 1" and comes before the blank line and "; about
// b", and in KeylessSectionKeepsSeparator x=2 follows the heading with the blank line kept before
// [b]. All lines are rewritten with CR LF, a leading byte-order mark survives, and a "[" line
// lacking "]" belongs to the section above.
INSTANTIATE_TEST_SUITE_P(
    Layout, WriteLayoutTest,
    ::testing::Values(
        WriteCase{"FirstWriteCreatesFile", std::nullopt,
                  [](TIniFile& f) { f.WriteString("list2", "l0", "/music/jazz/"); }, "[list2]\r\nl0=/music/jazz/\r\n"},
        WriteCase{"PresentKeyReplacedInPlace", "[a]\r\nx=1\r\ny=2\r\n", [](TIniFile& f) { f.WriteString("A", "X", "9"); },
                  "[a]\r\nx=9\r\ny=2\r\n"},
        WriteCase{"NewKeyEndsItsSection", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n",
                  [](TIniFile& f) { f.WriteString("a", "z", "3"); }, "[a]\r\nx=1\r\nz=3\r\n[b]\r\ny=2\r\n"},
        WriteCase{"NewSectionEndsFile", "[a]\r\nx=1\r\n", [](TIniFile& f) { f.WriteString("b", "y", "2"); },
                  "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
        WriteCase{"LfLinesBecomeCrLf", "[a]\nx=1\n", [](TIniFile& f) { f.WriteString("a", "y", "2"); },
                  "[a]\r\nx=1\r\ny=2\r\n"},
        WriteCase{"LastLineWithoutEnding", "[a]\r\nx=1", [](TIniFile& f) { f.WriteString("a", "y", "2"); },
                  "[a]\r\nx=1\r\ny=2\r\n"},
        WriteCase{"CommentsAndOuterLinesKept", "; top\r\nloose\r\n[a]\r\n; note\r\nx = 1\r\n\r\n; about b\r\n[b]\r\n",
                  [](TIniFile& f) { f.WriteString("a", "y", "2"); },
                  "; top\r\nloose\r\n[a]\r\n; note\r\nx = 1\r\ny=2\r\n\r\n; about b\r\n[b]\r\n"},
        WriteCase{"CommentIsNotAKey", "[a]\r\ny=1\r\n;x=1\r\n", [](TIniFile& f) { f.WriteString("a", "x", "2"); },
                  "[a]\r\ny=1\r\nx=2\r\n;x=1\r\n"},
        WriteCase{"KeylessSectionKeepsSeparator", "[a]\r\n\r\n[b]\r\n", [](TIniFile& f) { f.WriteString("a", "x", "2"); },
                  "[a]\r\nx=2\r\n\r\n[b]\r\n"},
        WriteCase{"ReplacementKeepsKeySpelling", "[Opt]\r\n  Key =1\r\n", [](TIniFile& f) { f.WriteString("OPT", "key", "2"); },
                  "[Opt]\r\n  Key =2\r\n"},
        WriteCase{"NumbersAndBooleans", std::nullopt,
                  [](TIniFile& f) {
                      // Integers are expected in decimal and booleans as 1 or 0, all gathered in
                      // one new section since there was no file.
                      f.WriteInteger("o", "c", -16777201);
                      f.WriteBool("o", "t", true);
                      f.WriteBool("o", "f", false);
                  },
                  "[o]\r\nc=-16777201\r\nt=1\r\nf=0\r\n"},
        WriteCase{"EraseRemovesHeadingAndLines", "[a]\r\nx=1\r\n; c\r\n[b]\r\ny=2\r\n", [](TIniFile& f) { f.EraseSection("A"); },
                  "[b]\r\ny=2\r\n"},
        WriteCase{"EraseRemovesEverySectionOfThatName", "[a]\r\nx=1\r\n[b]\r\n[A]\r\nz=3\r\n",
                  [](TIniFile& f) { f.EraseSection("a"); }, "[b]\r\n"},
        WriteCase{"EraseThenWriteStartsAtEnd", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n",
                  [](TIniFile& f) {
                      // After the erase no [a] heading remains, so the write cannot return to the
                      // old place and the section is started anew at the end of the file.
                      f.EraseSection("a");
                      f.WriteString("a", "l0", "new");
                  },
                  "[b]\r\ny=2\r\n[a]\r\nl0=new\r\n"},
        WriteCase{"ByteOrderMarkKeptAndSkipped", "\xEF\xBB\xBF[a]\r\nx=1\r\n",
                  [](TIniFile& f) { f.WriteString("a", "y", "2"); }, "\xEF\xBB\xBF[a]\r\nx=1\r\ny=2\r\n"},
        WriteCase{"UnclosedHeadingIsALineOfItsSection", "[a]\r\n[b\r\nx=1\r\n",
                  [](TIniFile& f) { f.WriteString("a", "y", "2"); }, "[a]\r\n[b\r\nx=1\r\ny=2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The listing must skip comments and lines without "=", keep an empty value, and give each key
// trimmed and each value cleaned as ReadString cleans it: "l2 =  \"quoted\" " lists as
// "l2=quoted". The section name matches regardless of case.
TEST_F(IniFileTest, ReadSectionValuesListsKeysInFileOrder) {
    PutFromOutside(
        "[list2]\r\nl1=/b/\r\n; comment\r\nl0=/x=y/\r\nl2 =  \"quoted\" \r\nno equals sign\r\nl3=\r\n[edit1]\r\nl1=First\r\n");
    TIniFile ini(path_);
    std::vector<std::string> lines{"stale"};
    ini.ReadSectionValues("LIST2", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"l1=/b/", "l0=/x=y/", "l2=quoted", "l3="}));
    // KeepValues cuts each line after its first "=", so "/x=y/" keeps its own equals sign.
    quavette::KeepValues(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"/b/", "/x=y/", "quoted", ""}));
}

TEST_F(IniFileTest, KeepValuesCutsAfterFirstEqualsSign) {
    // A line with no "=" is kept whole, and "k=" becomes an empty string.
    std::vector<std::string> lines{"Dir0=/music", "Dir1=/a=b", "whole line", "k="};
    quavette::KeepValues(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"/music", "/a=b", "whole line", ""}));
}

// --- Refusals ------------------------------------------------------------------------------

struct BadWrite {
    const char* name;
    std::function<void(TIniFile&)> edit;
};

class RefusedValueTest : public IniFileTest, public ::testing::WithParamInterface<BadWrite> {};

// The refusal must come before any change: after Release the file still holds its first bytes, and
// the shared document still answers with the old value.
TEST_P(RefusedValueTest, ThrowsAndLeavesFileUnchanged) {
    const std::string before = "[Common]\r\nl0=/music/\r\n";
    PutFromOutside(before);
    TIniFile ini(path_);
    EXPECT_THROW(GetParam().edit(ini), EIniValueError);
    ini.Release();
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(ini.ReadString("Common", "l0", ""), "/music/");
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedValueTest,
    ::testing::Values(BadWrite{"LfInValue", [](TIniFile& f) { f.WriteString("Common", "l0", "/a\n[Options]\nMinim=1/"); }},
                      BadWrite{"CrInValue", [](TIniFile& f) { f.WriteString("Common", "l1", "/a\r/"); }},
                      BadWrite{"LfInKey", [](TIniFile& f) { f.WriteString("Common", "l\n0", "x"); }},
                      BadWrite{"CrInSection", [](TIniFile& f) { f.WriteString("Com\rmon", "l0", "x"); }},
                      BadWrite{"BracketInSection", [](TIniFile& f) { f.WriteString("a]b", "l0", "x"); }},
                      BadWrite{"EqualsInKey", [](TIniFile& f) { f.WriteString("Common", "l=0", "x"); }},
                      BadWrite{"KeyLikeComment", [](TIniFile& f) { f.WriteString("Common", ";l0", "x"); }},
                      BadWrite{"KeyLikeHeading", [](TIniFile& f) { f.WriteString("Common", "[l0", "x"); }},
                      BadWrite{"LfInErasedSection", [](TIniFile& f) { f.EraseSection("Common\n"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, ValueErrorNamesTheProblem) {
    // No file exists yet, so the value is refused on its own merits; the message must mention the
    // line break and the file's path.
    TIniFile ini(path_);
    try {
        ini.WriteString("Common", "l0", "a\nb");
        FAIL() << "line break accepted";
    } catch (const EIniValueError& e) {
        EXPECT_NE(std::string(e.what()).find("line break"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    }
}

struct Refusal {
    const char* name;
    bool needsNonRoot;  // permission bits do not stop root
    // Makes writing impossible; returns the path to open.
    std::function<std::string(const fs::path& dir)> arrange;
};

class RefusedWriteTest : public IniFileTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedWriteTest, WriteAndEraseFailWithThePath) {
    const Refusal& r = GetParam();
    quavette::testing::WithoutOverrideRights rights;
    // The two permission cases are skipped when rights.binding() is false; the other two cases
    // stay unwritable for any user.
    if (r.needsNonRoot && !rights.binding()) GTEST_SKIP() << "cannot drop the override rights";
    const std::string target = r.arrange(dir_);
    const std::optional<std::string> before = GetBytes(target);
    TIniFile ini(target);
    // The refusal must show at the write call itself with exactly this message, and the erase must
    // fail the same way; since neither change was taken in, Release finds nothing pending and the
    // target keeps what GetBytes saw before.
    const std::string message = "Unable to write to " + target;
    try {
        ini.WriteString("Options", "Minim", "1");
        FAIL() << "write accepted";
    } catch (const EIniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_THROW(ini.EraseSection("Options"), EIniWriteError);
    EXPECT_NO_THROW(ini.Release());  // nothing was taken in, so nothing is pending
    EXPECT_EQ(GetBytes(target), before);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RefusedWriteTest,
    ::testing::Values(Refusal{"ReadOnlyFolder", true,
                              [](const fs::path& dir) {
                                  PutBytes(dir / "set.ini", "[Options]\r\nMinim=0\r\n");
                                  // With only read and search rights left on the folder no entry
                                  // in it can be created, removed or renamed, so the write must
                                  // fail even though set.ini itself still allows writing.
                                  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
                                  return (dir / "set.ini").string();
                              }},
                      Refusal{"ReadOnlyFile", true,
                              [](const fs::path& dir) {
                                  PutBytes(dir / "set.ini", "[Options]\r\nMinim=0\r\n");
                                  // The folder stays writable; only the file loses its write
                                  // right.
                                  fs::permissions(dir / "set.ini", fs::perms::owner_read);
                                  return (dir / "set.ini").string();
                              }},
                      Refusal{"FolderIsARegularFile", false,
                              [](const fs::path& dir) {
                                  PutBytes(dir / "notafolder", "x");
                                  // The path passes through a regular file, so nothing under it
                                  // can be opened or created.
                                  return (dir / "notafolder" / "set.ini").string();
                              }},
                      Refusal{"FileIsAFolder", false,
                              [](const fs::path& dir) {
                                  // A folder stands under the file's name.
                                  fs::create_directory(dir / "set.ini");
                                  return (dir / "set.ini").string();
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

struct LateFlush {
    const char* name;
    std::function<void(TIniFile&)> flush;
};

class DeferredRefusalTest : public IniFileTest, public ::testing::WithParamInterface<LateFlush> {};

TEST_P(DeferredRefusalTest, SurfacesWhenTheDeferredWriteIsMade) {
    const fs::path folder = dir_ / "exe";
    fs::create_directory(folder);
    const std::string path = (folder / "set.ini").string();
    TIniFile ini(path);
    ini.WriteString("Common", "l0", "/music/");
    // False means the write is held back, so nothing is on disk yet and the folder can still be
    // swapped out beneath it.
    EXPECT_FALSE(ini.ReleaseWithin(1h));
    // The folder disappears behind the deferred write and a file takes its name.
    fs::rename(folder, dir_ / "moved");
    // A regular file now takes the folder's name, so nothing can be created below it.
    PutBytes(folder, "in the way");
    try {
        // Whichever call makes the held write, the object's Release, a due ReleaseWithin or
        // FlushAllIniFiles, must report the failure with the path.
        GetParam().flush(ini);
        FAIL() << "refused write not reported";
    } catch (const EIniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    // Once the folder is back, the write that was refused still reaches the file.
    fs::remove(folder);
    fs::rename(dir_ / "moved", folder);
    // The refused write stays pending after the failure, so this flush, with the folder back in
    // place, must still write it.
    quavette::FlushAllIniFiles();
    EXPECT_EQ(GetBytes(path), "[Common]\r\nl0=/music/\r\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, DeferredRefusalTest,
                         ::testing::Values(LateFlush{"Release", [](TIniFile& f) { f.Release(); }},
                                           LateFlush{"ReleaseWhenDue", [](TIniFile& f) { f.ReleaseWithin(0ms); }},
                                           LateFlush{"FlushAll", [](TIniFile&) { quavette::FlushAllIniFiles(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Whole data ----------------------------------------------------------------------------

// A section is read in place until it is written to; whichever comes first, a listing or a
// lookup, and whether or not the section has been edited, a key standing twice reads the value
// of its first line, and lines ended by a lone CR count as lines.
TEST_F(IniFileTest, RepeatedKeysReadTheirFirstLineWhateverTheOrderOfReads) {
    // Section s holds one key under three spellings, "K", "k" and "  k  ", all one name once
    // blanks are trimmed and case ignored; section cr is ended only by lone CRs, with k7 standing
    // twice.
    std::string text = "[s]\r\nK=first\r\nk=second\r\n  k  =third\r\nx=1\r\n[cr]\r";
    std::vector<std::string> crLines;
    for (int i = 0; i < 50; ++i) {
        text += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\r";
        crLines.push_back("k" + std::to_string(i) + "=v" + std::to_string(i));
    }
    text += "k7=again\r";
    crLines.push_back("k7=v7");
    // Each repeat is listed with its own spelling, trimmed, but with the first line's value, so "
    // k  =third" lists as "k=first"; likewise the second k7 lists as "k7=v7".
    const std::vector<std::string> sLines{"K=first", "k=first", "k=first", "x=1"};
    const char* ways[] = {"ListFirst", "LookUpFirst", "Edited"};
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(ways[way]);
        // Each way uses a file of its own, so no document cached by an earlier way answers for a
        // later one.
        const std::string path = (dir_ / (std::string(ways[way]) + ".ini")).string();
        PutBytes(path, text);
        TIniFile ini(path);
        std::vector<std::string> lines;
        if (way == 2) {
            // In the edited way each section first gets y=2, which ends its listing below and
            // which pop_back removes before comparing.
            ini.WriteString("s", "y", "2");
            ini.WriteString("cr", "y", "2");
        }
        // Skipped in the look-up way, so there the first access to s is a lookup rather than a
        // listing.
        if (way != 1) ini.ReadSectionValues("s", lines);
        EXPECT_EQ(ini.ReadString("s", "K", ""), "first");
        EXPECT_EQ(ini.ReadString("cr", "k49", ""), "v49");
        EXPECT_EQ(ini.ReadString("cr", "K7", ""), "v7");
        ini.ReadSectionValues("s", lines);
        if (way == 2) lines.pop_back();
        EXPECT_EQ(lines, sLines);
        ini.ReadSectionValues("cr", lines);
        if (way == 2) lines.pop_back();
        EXPECT_EQ(lines, crLines);
        ini.Release();
    }
}

TEST_F(IniFileTest, LargeSectionAndLongValueComeBackWhole) {
    // The value is 4094 bytes long: a slash, 4090 letters and "/x/".
    const std::string longFolder = "/" + std::string(4090, 'p') + "/x/";
    {
        TIniFile ini(path_);
        for (int i = 0; i < 5000; ++i) ini.WriteString("Common", "l" + std::to_string(i), "/music/folder number " + std::to_string(i) + "/");
        ini.WriteString("list2", "l0", longFolder);
        ini.Release();
    }
    // Read through a copy so the checks see what Release wrote rather than the document held in
    // memory.
    TIniFile copy(DiskCopy());
    std::vector<std::string> lines;
    copy.ReadSectionValues("Common", lines);
    ASSERT_EQ(lines.size(), 5000u);
    EXPECT_EQ(lines.front(), "l0=/music/folder number 0/");
    EXPECT_EQ(lines.back(), "l4999=/music/folder number 4999/");
    EXPECT_EQ(copy.ReadString("list2", "l0", ""), longFolder);
    copy.ReadSectionValues("list2", lines);
    EXPECT_EQ(lines, std::vector<std::string>{"l0=" + longFolder});
}

TEST_F(IniFileTest, EightBitBytesRoundTripUnchanged) {
    std::string bytes;
    // Every byte from 1 to 255 except CR and LF, including blanks and quotes that would be cleaned
    // if they stood at the ends.
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n') bytes.push_back(static_cast<char>(b));
    }
    const std::string value = "x" + bytes + "x";  // not cleaned: neither blanks nor quotes at the ends
    // The section and key names carry bytes above the ASCII range as well.
    const std::string section = "Caf\xE9 \xFF\x80";
    {
        TIniFile ini(path_);
        ini.WriteString(section, "t\xE9tel", value);
        ini.Release();
    }
    TIniFile copy(DiskCopy());
    EXPECT_EQ(copy.ReadString(section, "t\xE9tel", ""), value);
    // The value must appear in the file byte for byte, with nothing escaped.
    EXPECT_NE(FileBytes()->find(value), std::string::npos);
}

// --- Sharing, cache and other writers ------------------------------------------------------

TEST_F(IniFileTest, EveryObjectSeesAWriteAtOnce) {
    TIniFile writer(path_);
    // Objects on one path share one document: reader exists before the write and still sees it,
    // and later, made afterwards, finds it under names in other case.
    TIniFile reader(path_);
    writer.WriteString("edit1", "l1", "Jazz");
    EXPECT_EQ(reader.ReadString("edit1", "l1", ""), "Jazz");
    TIniFile later(path_);
    EXPECT_EQ(later.ReadString("EDIT1", "L1", ""), "Jazz");
    writer.Release();
}

TEST_F(IniFileTest, OpeningSeesAChangeMadeOnDisk) {
    PutFromOutside("[Options]\r\nBackColor=1\r\n");
    // Each PutFromOutside gives a new inode, so the document read for the first temporary object
    // must not answer for the second.
    EXPECT_EQ(TIniFile(path_).ReadInteger("Options", "BackColor", 0), 1);
    PutFromOutside("[Options]\r\nBackColor=255\r\n");
    EXPECT_EQ(TIniFile(path_).ReadInteger("Options", "BackColor", 0), 255);
}

TEST_F(IniFileTest, HeadingsNeedTheirClosingBracketAndAByteOrderMarkHidesNone) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* section;
        const char* expected;  // ReadString(section, "k", "DEF")
    };
    // Only a closing "]" makes a heading, and text after it is ignored; a byte-order mark is
    // skipped only at the start of the file and is kept inside a value.
    const Case cases[] = {
        {"unclosed heading: the key stays in the section above", "[S]\r\n[T\r\nk=1\r\n", "S", "1"},
        {"unclosed heading names no section", "[S]\r\n[T\r\nk=1\r\n", "T", "DEF"},
        {"closed heading with text after it", "[S]\r\nk=1\r\n[T] ; note\r\nk=2\r\n", "T", "2"},
        {"byte-order mark before the first heading", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "1"},
        {"byte-order mark inside a value stays", "[S]\r\nk=\xEF\xBB\xBFx\r\n", "S", "\xEF\xBB\xBFx"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes its own file so no cached document is shared between cases.
        const std::string path = (dir_ / ("headings" + std::to_string(n++) + ".ini")).string();
        PutBytes(path, c.bytes);
        EXPECT_EQ(TIniFile(path).ReadString(c.section, "k", "DEF"), c.expected);
    }
}

// Another program may rewrite set.ini in place, within one tick of the file system's clock and
// keeping its size: inode, size and modification time are then all as we last saw them. Both a
// later read and our next write must see its change, or that write would put our stale copy
// back over it.
TEST_F(IniFileTest, RewriteInPlaceWithTheOldTimeIsNoticed) {
    // The file is made either by another program or through the store itself, the latter so that
    // the store has already read and written it.
    const std::function<void(const std::string& path)> makers[] = {
        [](const std::string& path) { PutBytes(path, "[Options]\r\nBackColor=1\r\n"); },
        [](const std::string& path) {
            TIniFile ini(path);
            ini.WriteInteger("Options", "BackColor", 1);
            ini.Release();
        }};
    for (std::size_t i = 0; i < std::size(makers); ++i) {
        for (const bool byWriting : {false, true}) {
            SCOPED_TRACE(testing::Message() << "made by way " << i << (byWriting ? ", seen by a write" : ", seen by a read"));
            const std::string path = (dir_ / ("racy" + std::to_string(i) + std::to_string(byWriting) + ".ini")).string();
            makers[i](path);
            EXPECT_EQ(TIniFile(path).ReadInteger("Options", "BackColor", 0), 1);
            struct stat before {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);
            // Offset 21 is the "1" after "BackColor=": "[Options]" is 9 bytes, CR LF 2,
            // "BackColor=" 10; overwriting it with '7' changes the content but not the size.
            std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).seekp(21) << '7';
            // Putting back the access and modification times from before makes inode, size and
            // time all match what the store last saw, as the asserts below confirm.
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            struct stat after {};
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            ASSERT_EQ(after.st_ino, before.st_ino);
            ASSERT_EQ(after.st_size, before.st_size);
            if (byWriting) {
                TIniFile ini(path);
                // The write must merge with the file as it now is, keeping BackColor=7, rather
                // than put the cached 1 back.
                ini.WriteString("Options", "Minim", "1");
                ini.Release();
                EXPECT_EQ(GetBytes(path), "[Options]\r\nBackColor=7\r\nMinim=1\r\n");
            } else {
                EXPECT_EQ(TIniFile(path).ReadInteger("Options", "BackColor", 0), 7);
            }
        }
    }
}

// Whatever stands under the name of set.ini, opening it neither waits for a writer nor reads
// without end: it reads as empty, and a write is refused with the usual message. Run in a child
// so that a regression shows as a failure, not as a hung or swollen test program.
TEST_F(IniFileTest, WhatIsNotARegularFileReadsAsEmptyAndRefusesWrites) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> arrange;
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"folder", [](const std::string& path) { fs::create_directory(path); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir_ / ("odd" + std::to_string(n++) + ".ini")).string();
        c.arrange(path);
        const auto typeBefore = fs::symlink_status(path).type();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            // 512u << 20 is 512 MiB of address space, so endless reading from /dev/zero ends the
            // child instead of swelling it.
            rlimit limit{512u << 20, 512u << 20};
            ::setrlimit(RLIMIT_AS, &limit);
            TIniFile ini(path);
            // Each failed check exits with its own code; _exit skips destructors and the exit
            // handlers copied from the test program, so only the status reaches the parent.
            if (ini.ReadString("Options", "Minim", "DEF") != "DEF") ::_exit(2);
            std::vector<std::string> lines{"stale"};
            ini.ReadSectionValues("Options", lines);
            if (!lines.empty()) ::_exit(3);
            try {
                ini.WriteString("Options", "Minim", "1");
                ::_exit(4);
            } catch (const EIniWriteError& e) {
                if (std::string(e.what()) != "Unable to write to " + path) ::_exit(5);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "2 read a value, 3 listed keys, 4 took a write, 5 wrong message";
        }
        // symlink_status does not follow the link, so this checks the refused write left the FIFO,
        // link or folder itself in place.
        EXPECT_EQ(fs::symlink_status(path).type(), typeBefore);
    }
}

TEST_F(IniFileTest, OpeningAnUnchangedFileDoesNotReadItAgain) {
    const std::function<void(const std::string&)> makers[] = {
        [](const std::string& path) { PutBytes(path, "[Options]\r\nBackColor=1\r\n"); },
        [](const std::string& path) {
            TIniFile ini(path);
            ini.WriteInteger("Options", "BackColor", 1);
            ini.Release();
        }};
    for (size_t i = 0; i < std::size(makers); ++i) {
        const std::string path = (dir_ / ("made" + std::to_string(i) + ".ini")).string();
        makers[i](path);
        // Clearly older than our read: size and time then vouch for the content (a recent
        // one would make the store compare the content, see RewriteInPlaceWithTheOldTimeIsNoticed).
        const auto stamp = fs::last_write_time(path) - 1h;
        fs::last_write_time(path, stamp);
        // The first open parses the file and notes its inode, size and time; what it read stays
        // cached for the path after the temporary object is gone.
        EXPECT_EQ(TIniFile(path).ReadInteger("Options", "BackColor", 0), 1);
        // Same inode, same size, same modification time: only the content differs, which a
        // stat cannot see, so the parsed document is reused.
        std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).seekp(21) << '7';
        fs::last_write_time(path, stamp);
        // The in-place change keeps the offset-21 trick of the racy test, but the old stamp is put
        // back, so the earlier reading of 1 must be reused.
        EXPECT_EQ(TIniFile(path).ReadInteger("Options", "BackColor", 0), 1) << "file made by way " << i;
    }
}

struct FlushWay {
    const char* name;
    bool deferred;
};

class SecondWriterTest : public IniFileTest, public ::testing::WithParamInterface<FlushWay> {};

TEST_P(SecondWriterTest, OtherProgramsKeysSurviveOurFlush) {
    // After our write, in one way a held release, and an erase, another program replaces the file
    // with extra keys; Release must replay just our two changes on that file: Minim becomes 1,
    // [Old] goes, and SelNone and [Dirs] stay.
    PutFromOutside("[Options]\r\nMinim=0\r\n[Old]\r\nx=1\r\n");
    TIniFile ini(path_);
    ini.WriteString("Options", "Minim", "1");
    if (GetParam().deferred) {
        EXPECT_FALSE(ini.ReleaseWithin(1h));
    }
    ini.EraseSection("Old");
    // Another copy of the program writes its own keys before ours reach the disk.
    PutFromOutside("[Options]\r\nMinim=0\r\nSelNone=1\r\n[Old]\r\nx=1\r\n[Dirs]\r\nDir0=/music\r\n");
    ini.Release();
    EXPECT_EQ(FileBytes(), "[Options]\r\nMinim=1\r\nSelNone=1\r\n[Dirs]\r\nDir0=/music\r\n");
    // The document now follows the merged file, so the other program's key reads back.
    EXPECT_EQ(ini.ReadString("Dirs", "Dir0", ""), "/music");
}

// Our changes are replayed on the other program's file whole: names and values of any length
// (the lengths of a key, a folder of 4,096 bytes and more) and in the order they were made.
TEST_F(IniFileTest, ChangesReplayedOnAnotherProgramsFileKeepTheirBytes) {
    PutFromOutside("[Common]\r\nl0=/old/\r\n[Old]\r\nx=1\r\n");
    const std::string key(200, 'k');
    const std::string folder = "/" + std::string(4096, 'p') + "/\xE9/";
    const std::string huge(70000, 'h');
    TIniFile ini(path_);
    ini.EraseSection("Common");
    ini.WriteString("Common", "l0", folder);
    ini.WriteString("Common", key, "");
    ini.WriteString("Old", "y", huge);
    ini.EraseSection("Old");
    ini.WriteString("Common", "l1", "/b/");
    ini.WriteString("Common", "l0", "/a/");
    PutFromOutside("[Common]\r\nl0=/old/\r\nl9=/theirs/\r\n[Old]\r\nx=1\r\n[Dirs]\r\nDir0=/music\r\n");
    ini.WriteString("Dirs", "Dir1", huge);
    ini.Release();
    // Replayed in order on their file: the erase removes their [Common] with l9, the new [Common]
    // goes to the end with l0 in its first write's place but holding /a/, then the 200-byte key
    // with an empty value, then l1; erasing [Old] removes their x=1 and our huge y; Dir1, written
    // after their change, joins their [Dirs], which ends up before the appended [Common].
    EXPECT_EQ(FileBytes(), "[Dirs]\r\nDir0=/music\r\nDir1=" + huge + "\r\n[Common]\r\nl0=/a/\r\n" + key + "=\r\nl1=/b/\r\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, SecondWriterTest,
                         ::testing::Values(FlushWay{"Release", false}, FlushWay{"AfterADeferredRelease", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Deferred writes -----------------------------------------------------------------------

struct DeferCase {
    const char* name;
    // After one file object has written and said "within an hour": what happens next.
    std::function<void(TIniFile&)> afterWrite;
    bool onDisk;  // whether the write is in the file afterwards
};

class DeferTest : public IniFileTest, public ::testing::WithParamInterface<DeferCase> {};

// Each case writes, holds the write for an hour, then does one more thing before the object goes;
// a new object must still read the value from the shared document, and a Release on yet another
// object must leave exactly the one section.
TEST_P(DeferTest, FileFollowsTheDocumentWhenTheCallSaysSo) {
    const DeferCase& c = GetParam();
    {
        TIniFile ini(path_);
        ini.WriteString("Common", "l0", "/music/");
        EXPECT_FALSE(ini.ReleaseWithin(1h));
        c.afterWrite(ini);
    }
    // Gone without writing: the deferral was said at the call, not undone by the destructor.
    EXPECT_EQ(FileBytes().has_value(), c.onDisk);
    EXPECT_EQ(TIniFile(path_).ReadString("Common", "l0", ""), "/music/");
    TIniFile(path_).Release();
    EXPECT_EQ(FileBytes(), "[Common]\r\nl0=/music/\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, DeferTest,
    ::testing::Values(DeferCase{"NotDueYet", [](TIniFile& f) { EXPECT_FALSE(f.ReleaseWithin(1h)); }, false},
                      DeferCase{"OtherObjectNotDueYet", [](TIniFile& f) { EXPECT_FALSE(TIniFile(f.FileName()).ReleaseWithin(1h)); }, false},
                      DeferCase{"DueNow", [](TIniFile& f) { EXPECT_TRUE(f.ReleaseWithin(0ms)); }, true},
                      DeferCase{"ReleaseOfAnotherObject", [](TIniFile& f) { TIniFile(f.FileName()).Release(); }, true},
                      DeferCase{"FlushAll", [](TIniFile&) { quavette::FlushAllIniFiles(); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, DestructorWritesWhatNoCallReleased) {
    { TIniFile(path_).WriteString("Options", "Minim", "1"); }
    EXPECT_EQ(FileBytes(), "[Options]\r\nMinim=1\r\n");
}

// --- Changes that add up to nothing ------------------------------------------------------

struct NetChangeCase {
    const char* name;
    std::function<void(TIniFile&)> edit;
    std::optional<std::string> after;  // nullopt: the file is left as it was
};

class NetChangeTest : public IniFileTest, public ::testing::WithParamInterface<NetChangeCase> {};

// A rescan of an unchanged library erases its two sections and writes them again as they were:
// the file must then keep its inode and modification time, so that whatever syncs or backs up
// the folder sees nothing to do.
TEST_P(NetChangeTest, FileIsReplacedOnlyWhenItsBytesChange) {
    const NetChangeCase& c = GetParam();
    const std::string before = "[Options]\r\nMP3=1\r\n[Common]\r\nl0=/m/a/\r\nl1=/m/b/\r\n[CommonTitles]\r\nl1=a\r\nl2=b\r\n";
    PutFromOutside(before);
    // An hour old: a rewrite, even within the same clock tick, shows in the time.
    fs::last_write_time(path_, fs::last_write_time(path_) - 1h);
    struct stat old{};
    ASSERT_EQ(::stat(path_.c_str(), &old), 0);
    {
        TIniFile ini(path_);
        c.edit(ini);
        ini.Release();
    }
    struct stat now{};
    ASSERT_EQ(::stat(path_.c_str(), &now), 0);
    // The file counts as left alone only when its inode and its modification time, to the
    // nanosecond, are unchanged; a replacement changes the inode, and any write changes the time
    // pushed an hour back.
    const bool left = now.st_ino == old.st_ino && now.st_mtim.tv_sec == old.st_mtim.tv_sec &&
                      now.st_mtim.tv_nsec == old.st_mtim.tv_nsec;
    EXPECT_EQ(left, !c.after.has_value());
    EXPECT_EQ(FileBytes(), c.after.value_or(before));
}

struct DueCase {
    const char* name;
    std::function<void(TIniFile&)> edit;
    bool writtenWhenDue;  // whether a due deferred release writes the file
    std::string afterRelease;
};

class DueWriteTest : public IniFileTest, public ::testing::WithParamInterface<DueCase> {};

// A due deferred release writes the file unless the file already holds all the document holds:
// the document is the file with sections, or lines at the end of sections, left out. The
// release that ends the burst writes it whatever it is.
TEST_P(DueWriteTest, ADueReleaseLeavesAFileThatHoldsEverything) {
    const DueCase& c = GetParam();
    PutFromOutside("[Options]\r\nMP3=1\r\n[Common]\r\nl0=/m/a/\r\nl1=/m/b/\r\n");
    fs::last_write_time(path_, fs::last_write_time(path_) - 1h);
    const auto stamp = fs::last_write_time(path_);
    TIniFile ini(path_);
    c.edit(ini);
    // ReleaseWithin(0ms) is due at once and returns whether it wrote; the stamp check confirms the
    // file changed exactly then, and the Release after it writes the document whatever it holds.
    EXPECT_EQ(ini.ReleaseWithin(0ms), c.writtenWhenDue);
    EXPECT_EQ(fs::last_write_time(path_) != stamp, c.writtenWhenDue);
    ini.Release();
    EXPECT_EQ(FileBytes(), c.afterRelease);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, DueWriteTest,
    ::testing::Values(
        DueCase{"SectionErased", [](TIniFile& f) { f.EraseSection("Common"); }, false, "[Options]\r\nMP3=1\r\n"},
        DueCase{"SectionWrittenAgainInPart",
                [](TIniFile& f) {
                    f.EraseSection("Common");
                    f.WriteString("Common", "l0", "/m/a/");
                },
                false, "[Options]\r\nMP3=1\r\n[Common]\r\nl0=/m/a/\r\n"},
        DueCase{"SectionWrittenAgainOtherwise",
                [](TIniFile& f) {
                    f.EraseSection("Common");
                    f.WriteString("Common", "l0", "/m/x/");
                },
                true, "[Options]\r\nMP3=1\r\n[Common]\r\nl0=/m/x/\r\n"},
        DueCase{"SectionWrittenAgainAndLonger",
                [](TIniFile& f) {
                    f.EraseSection("Common");
                    f.WriteString("Common", "l0", "/m/a/");
                    f.WriteString("Common", "l1", "/m/b/");
                    f.WriteString("Common", "l2", "/m/c/");
                },
                true, "[Options]\r\nMP3=1\r\n[Common]\r\nl0=/m/a/\r\nl1=/m/b/\r\nl2=/m/c/\r\n"},
        DueCase{"SectionsInAnotherOrder",
                [](TIniFile& f) {
                    f.EraseSection("Options");
                    f.WriteString("Options", "MP3", "1");
                },
                true, "[Common]\r\nl0=/m/a/\r\nl1=/m/b/\r\n[Options]\r\nMP3=1\r\n"},
        DueCase{"ValueChanged", [](TIniFile& f) { f.WriteString("Options", "MP3", "0"); }, true,
                "[Options]\r\nMP3=0\r\n[Common]\r\nl0=/m/a/\r\nl1=/m/b/\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes alternate between the two sections, yet each key joins its own section; with "/m/b/" as
// second value both sections come back exactly as in the file the test starts with.
void WriteScanned(TIniFile& f, const char* second) {
    f.WriteString("Common", "l0", "/m/a/");
    f.WriteString("CommonTitles", "l1", "a");
    f.WriteString("Common", "l1", second);
    f.WriteString("CommonTitles", "l2", "b");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, NetChangeTest,
    ::testing::Values(
        NetChangeCase{"ErasedAndWrittenAgainAsBefore",
                      [](TIniFile& f) {
                          f.EraseSection("Common");
                          f.EraseSection("CommonTitles");
                          WriteScanned(f, "/m/b/");
                      },
                      std::nullopt},
        NetChangeCase{"SameAcrossADeferredRelease",
                      [](TIniFile& f) {
                          f.EraseSection("Common");
                          f.EraseSection("CommonTitles");
                          // Due at once: the look at the disk happens, and an erase alone leaves lines out, so
                          // nothing is written yet.
                          EXPECT_FALSE(f.ReleaseWithin(0ms));
                          WriteScanned(f, "/m/b/");
                      },
                      std::nullopt},
        NetChangeCase{"ChangedAndChangedBack",
                      [](TIniFile& f) {
                          f.WriteString("Options", "MP3", "0");
                          f.WriteString("Options", "MP3", "1");
                      },
                      std::nullopt},
        NetChangeCase{"ErasedAndWrittenWithOneFolderOther",
                      [](TIniFile& f) {
                          f.EraseSection("Common");
                          f.EraseSection("CommonTitles");
                          WriteScanned(f, "/m/c/");
                      },
                      "[Options]\r\nMP3=1\r\n[Common]\r\nl0=/m/a/\r\nl1=/m/c/\r\n[CommonTitles]\r\nl1=a\r\nl2=b\r\n"},
        NetChangeCase{"ErasedOnly", [](TIniFile& f) { f.EraseSection("CommonTitles"); },
                      "[Options]\r\nMP3=1\r\n[Common]\r\nl0=/m/a/\r\nl1=/m/b/\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Files on disk -------------------------------------------------------------------------

TEST_F(IniFileTest, RewriteKeepsPermissionBits) {
    PutBytes(path_, "[a]\r\nx=1\r\n");
    // Owner read and write plus group read, which the rewritten file must carry too.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TIniFile ini(path_);
    ini.WriteString("a", "x", "2");
    ini.Release();
    EXPECT_EQ(fs::status(path_).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, LinkedFileIsWrittenThroughTheLink) {
    fs::create_directory(dir_ / "real");
    PutBytes(dir_ / "real" / "settings.ini", "[a]\r\nx=1\r\n");
    // A relative link from the test folder into the real one.
    fs::create_symlink("real/settings.ini", path_);
    TIniFile ini(path_);
    ini.WriteString("a", "x", "2");
    ini.Release();
    // The link must stay a link, with the change landing in the file it points to.
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(GetBytes(dir_ / "real" / "settings.ini"), "[a]\r\nx=2\r\n");
}

// A child process rewrites set.ini over and over and is killed at a random moment. Whatever the
// moment, the file must be whole: every line ended, every earlier key there with its value.
TEST_F(IniFileTest, KilledWriterLeavesAWholeFile) {
    std::string seed = "[Seed]\r\n";
    // 2000 seed lines, each ended by CR LF, so a torn write shows as a short section or a missing
    // ending.
    for (int i = 0; i < 2000; ++i) seed += "l" + std::to_string(i) + "=/music/some folder with a longish name/" + std::to_string(i) + "/\r\n";
    PutFromOutside(seed);
    // A fixed seed, so each run of the test program draws the same series of delays.
    std::mt19937 random(12345);
    std::vector<size_t> written;  // keys found after each run
    for (int run = 0; run < 12; ++run) {
        const std::string section = "Run" + std::to_string(run);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TIniFile ini(path_);
            // Each pass adds one key and releases it, so the child keeps rewriting the whole file
            // until it is killed.
            for (int k = 0; k < 100000; ++k) {
                ini.WriteString(section, "k" + std::to_string(k), "value " + std::to_string(k));
                ini.Release();
            }
            ::_exit(0);
        }
        // 5 + random() % 60 waits 5 to 64 ms before SIGKILL, so the child dies at a varying point
        // in a rewrite.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const std::string bytes = FileBytes().value();
        ASSERT_TRUE(bytes.ends_with("\r\n"));
        // A fresh copy, so the parse reads what the killed child left on disk.
        TIniFile ini(DiskCopy());
        std::vector<std::string> lines;
        ini.ReadSectionValues("Seed", lines);
        ASSERT_EQ(lines.size(), 2000u) << "run " << run;
        EXPECT_EQ(lines.back(), "l1999=/music/some folder with a longish name/1999/");
        // Every key an earlier run left must survive the later runs' rewrites.
        for (int earlier = 0; earlier < run; ++earlier) {
            ini.ReadSectionValues("Run" + std::to_string(earlier), lines);
            ASSERT_EQ(lines.size(), written[earlier]) << "run " << earlier << " lost keys";
        }
        ini.ReadSectionValues(section, lines);
        // Each release made one more key lasting, so the keys found must run k0, k1 and on with no
        // gap; their count becomes this run's expected count for later runs.
        for (size_t k = 0; k < lines.size(); ++k) {
            ASSERT_EQ(lines[k], "k" + std::to_string(k) + "=value " + std::to_string(k));
        }
        written.push_back(lines.size());
    }
}

}  // namespace
