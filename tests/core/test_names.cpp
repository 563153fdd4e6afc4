// The listing rules every system shares: natural order, patterns, attribute mapping, day numbers.
#include <gtest/gtest.h>

#include "platform/Listing.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quavette::platform {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// Rows written in UTF-8 hold for Linux names; on Windows names are ANSI code page bytes, whose
// letters test_windows_backend.cpp checks.
bool HoldsOnThisSystem(std::string_view a, std::string_view b) {
#ifdef _WIN32
    const auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    return ascii(a) && ascii(b);
#else
    (void)a;
    (void)b;
    return true;
#endif
}

TEST(NaturalOrder, Table) {
    struct Row {
        const char* a;
        const char* b;
        int expected;
    };
    const Row rows[] = {
        {"track 2", "track 10", -1},
        {"Track 2", "track 10", -1},
        {"track 10", "track 9", 1},
        {"a", "B", -1},                 // letter case ignored...
        {"B", "a", 1},
        {"A", "a", -1},                 // ...but equal names still get a fixed order (bytes)
        {"x", "x", 0},
        {"file01", "file1", -1},        // same value: leading zeros decide by bytes
        {"file001", "file2", -1},
        {"abc", "abcd", -1},
        {"a1b", "a1c", -1},
        {"1", "a", -1},                 // digits before letters
        {"99999999999999999999", "100000000000000000000", -1},  // longer than any integer type
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", -1},          // "Été" vs "été": case folded, then bytes
        {"\xC3\xA9", "z", 1},           // non-ASCII letters after ASCII ones
        {"\xD0\x90", "\xD0\xB1", -1},   // Cyrillic А before б without regard to case
    };
    for (const Row& r : rows) {
        if (!HoldsOnThisSystem(r.a, r.b)) continue;
        EXPECT_EQ(Sign(NaturalCompare(r.a, r.b)), r.expected) << r.a << " vs " << r.b;
        EXPECT_EQ(Sign(NaturalCompare(r.b, r.a)), -r.expected) << r.b << " vs " << r.a;
    }
}

TEST(NaturalOrder, SortsLikeAFileManager) {
    std::vector<std::string> names = {"Track 10.mp3", "track 1.mp3", "Track 2.mp3", "cover.JPG", "Bonus.mp3", "track 01.mp3"};
    std::sort(names.begin(), names.end(), NaturalLess{});
    EXPECT_EQ(names, (std::vector<std::string>{"Bonus.mp3", "cover.JPG", "track 01.mp3", "track 1.mp3", "Track 2.mp3", "Track 10.mp3"}));
}

// Names from a shared disk may hold any bytes. std::sort needs a strict weak order, or it may
// read past the range it sorts: the laws must hold for every name, not only for text.
namespace hostile {

using std::string_literals::operator""s;

// Pieces of names: ASCII digits and letters, digits of other scripts (which are letters here),
// and byte runs that are not shortest-form UTF-8: overlong forms (of "6" and of "/"), surrogates,
// code points past U+10FFFF, lone continuation bytes, cut-off sequences, NUL and control bytes.
const std::vector<std::string> kPieces = {
    ""s,           "6"s,           "7"s,           "06"s,          "676"s,        "a"s,
    "B"s,          "\xC3\x89"s,    "\xC3\xA9"s,    "\xC0\xB6"s,    "\xE0\x80\xB6"s, "\xF0\x80\x80\xB6"s,
    "\xC0\xAF"s,   "\xED\xA0\x80"s, "\xF4\x90\x80\x80"s, "\x80"s,   "\xB1"s,        "\xE2\x82"s,
    "\xE2\x2A"s,   "\x01\x00"s,    "\xC7\xCC"s,   "\xD9\xA3"s,    "\xE0\xA5\xA9"s, "\xEF\xBC\x93"s,
    "\xC2\xB2"s,   "\xFF"s,        "\xF0\x9F\x8E\xB5"s,
};

// a < b and b < c held with a > c while overlong forms were read as characters.
const std::string kA = "\xE0\x80\xB6\xE2\x2A"s, kB = "\x37\x01\x00\xB1"s, kC = "\x36\x37\x36\xC7\xCC"s;

std::vector<std::string> Names(std::size_t piecesPerName) {
    std::vector<std::string> names = {""};
    for (std::size_t k = 0; k < piecesPerName; ++k) {
        std::vector<std::string> longer;
        for (const std::string& n : names)
            for (const std::string& p : kPieces) longer.push_back(n + p);
        names.swap(longer);
    }
    std::sort(names.begin(), names.end());  // bytes: a valid order, to drop repeats
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace hostile

// An overlong "6" is no character: its bytes sort after every letter and digit, so a comes last.
TEST(NaturalOrder, OverlongFormsKeepTheOrderTransitive) {
    using hostile::kA, hostile::kB, hostile::kC;
    EXPECT_LT(NaturalCompare(kB, kC), 0);  // 7 before 676
    EXPECT_LT(NaturalCompare(kC, kA), 0);
    EXPECT_LT(NaturalCompare(kB, kA), 0);
}

// Irreflexive, antisymmetric, transitive, and "neither before the other" transitive, over every
// triple of names made of up to two pieces (and the three names the fault was found with).
TEST(NaturalOrder, IsAStrictWeakOrderForHostileNames) {
    // Every second name of two pieces: the triples grow as the cube.
    const std::vector<std::string> all = hostile::Names(2);
    std::vector<std::string> names = {hostile::kA, hostile::kB, hostile::kC};
    for (std::size_t i = 0; i < all.size(); i += 2) names.push_back(all[i]);
    const std::size_t n = names.size();
    // The signs of every pair, computed once.
    std::vector<signed char> sign(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) sign[i * n + j] = static_cast<signed char>(Sign(NaturalCompare(names[i], names[j])));
    const auto less = [&](std::size_t i, std::size_t j) { return sign[i * n + j] < 0; };
    const auto same = [&](std::size_t i, std::size_t j) { return sign[i * n + j] == 0; };
    const auto hex = [](const std::string& s) {
        std::string h;
        for (unsigned char c : s) h += "0123456789ABCDEF"[c >> 4], h += "0123456789ABCDEF"[c & 15], h += ' ';
        return h;
    };
    std::size_t failures = 0;
    for (std::size_t i = 0; i < n && failures < 10; ++i) {
        EXPECT_FALSE(less(i, i)) << hex(names[i]);
        for (std::size_t j = 0; j < n && failures < 10; ++j) {
            if (sign[i * n + j] != -sign[j * n + i]) {
                ADD_FAILURE() << "not antisymmetric: " << hex(names[i]) << "| " << hex(names[j]);
                ++failures;
            }
            // 0 only for the same bytes: a fixed order for every pair of distinct names.
            if (same(i, j) != (names[i] == names[j])) {
                ADD_FAILURE() << "equal but different: " << hex(names[i]) << "| " << hex(names[j]);
                ++failures;
            }
            for (std::size_t k = 0; k < n; ++k) {
                if (less(i, j) && less(j, k) && !less(i, k)) {
                    ADD_FAILURE() << "not transitive: " << hex(names[i]) << "< " << hex(names[j]) << "< " << hex(names[k])
                                  << "but not first < last";
                    ++failures;
                }
                if (same(i, j) && same(j, k) && !same(i, k)) {
                    ADD_FAILURE() << "incomparability not transitive: " << hex(names[i]) << "| " << hex(names[j]) << "| "
                                  << hex(names[k]);
                    ++failures;
                }
            }
        }
    }
}

// Names of three pieces are too many for every triple; a chain check covers them: sorted by a
// sort that cannot go wrong on a bad comparator (insertion), every earlier name must come before
// every later one. A comparator that is not transitive on these names has no such chain.
TEST(NaturalOrder, SortsHostileNamesIntoOneChain) {
    std::vector<std::string> names = hostile::Names(3);
    // Every seventh name keeps the pairs to check in the millions.
    std::vector<std::string> some;
    for (std::size_t i = 0; i < names.size(); i += 7) some.push_back(names[i]);
    for (std::size_t i = 1; i < some.size(); ++i) {
        for (std::size_t j = i; j > 0 && NaturalCompare(some[j], some[j - 1]) < 0; --j) std::swap(some[j], some[j - 1]);
    }
    std::size_t failures = 0;
    for (std::size_t i = 0; i < some.size() && failures < 10; ++i)
        for (std::size_t j = i + 1; j < some.size() && failures < 10; ++j)
            if (NaturalCompare(some[i], some[j]) >= 0) {
                ADD_FAILURE() << "sorted names out of order at " << i << " and " << j;
                ++failures;
            }
}

TEST(Patterns, Table) {
    struct Row {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Row rows[] = {
        {"song.mp3", "*.mp3", true},
        {"SONG.MP3", "*.mp3", true},
        {"song.mp3.bak", "*.mp3", false},
        {"song.mp3", "*.mp", false},
        {"Song.mP3", "*.MP3", true},
        {".mp3", "*.mp3", true},
        {"mp3", "*.mp3", false},
        {"\xC3\x89t\xC3\xA9.Mp3", "*.mp3", true},
        {"song.m\xC3\xB3" "3", "*.mo3", false},  // a letter beyond ASCII never folds into one
        {"README", "*.*", true},  // every name, also one without a dot
        {".hidden", "*.*", true},
        {"README", "*", true},
        {"a.mid", "*.mid", true},
        {"a.midi", "*.mid", false},
        {"a.midi", "*.midi", true},
        {"ab.txt", "a?.txt", true},
        {"a.txt", "a?.txt", false},
        {"\xC3\xA9.txt", "?.txt", true},  // "?" is one character, not one byte
        {"\xC3\x89T\xC3\x89.MP3", "\xC3\xA9t\xC3\xA9.*", true},
        {"abcabc", "*abc", true},
        {"aXbXc", "a*b*c", true},
        {"aXbX", "a*b*c", false},
        {"", "*", true},
        {"x", "", false},
    };
    for (const Row& r : rows) {
        if (HoldsOnThisSystem(r.name, r.pattern)) {
            EXPECT_EQ(MatchesPattern(r.name, r.pattern), r.matches) << r.name << " ~ " << r.pattern;
        }
    }
}

TEST(Attributes, LinuxMapping) {
    struct Row {
        const char* name;
        bool regular, writable;
        std::uint8_t expected;
    };
    const Row rows[] = {
        {"a.mp3", true, true, kAttrArchive},
        {"a.mp3", true, false, kAttrArchive | kAttrReadOnly},
        {".a.mp3", true, true, kAttrArchive | kAttrHidden},
        {".dir", false, true, kAttrHidden},
        {"dir", false, false, kAttrReadOnly},
    };
    for (const Row& r : rows) EXPECT_EQ(AttributesOf(r.name, r.regular, r.writable), r.expected) << r.name;
}

TEST(Attributes, WindowsMapping) {
    // FILE_ATTRIBUTE_* values; 0x10 (directory) and 0x80 (normal) have no bit of ours.
    struct Row {
        std::uint32_t windows;
        std::uint8_t expected;
    };
    const Row rows[] = {
        {0x20, kAttrArchive},
        {0x01 | 0x20, kAttrReadOnly | kAttrArchive},
        {0x02 | 0x04, kAttrHidden | kAttrSystem},
        {0x800, kAttrCompressed},
        {0x1000, kAttrOffline},
        {0x100, kAttrTemporary},
        {0x10 | 0x80, 0},
        {0xFFFFFFFF, 0x7F},
    };
    for (const Row& r : rows) EXPECT_EQ(AttributesFromWindows(r.windows), r.expected) << std::hex << r.windows;
}

TEST(DayNumbers, Table) {
    struct Row {
        std::int64_t seconds, nanos, offset;
        double expected;
    };
    const Row rows[] = {
        {0, 0, 0, 25569.0},                       // 1 January 1970
        {946684800, 0, 0, 36526.0},               // 1 January 2000, UTC
        {946684800 + 12 * 3600, 0, 0, 36526.5},   // its noon
        {946684800 + 11 * 3600, 0, 3600, 36526.5},  // noon one hour east of UTC
        {946684800 + 13 * 3600, 0, -3600, 36526.5}, // noon one hour west
        {946684800, 500000000, 0, 36526.0 + 0.5 / 86400},
        {-86400, 0, 0, 25568.0},                  // before 1970
        {-2209161600, 0, 0, 0.0},                 // 30 December 1899
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(DayNumberWithOffset(r.seconds, r.nanos, r.offset), r.expected) << r.seconds;
}

TEST(Patterns, FirstMatchingPatternGivesTheIndexOfTheFirstHit) {
    const std::vector<std::string> patterns = {"*.mp3", "*.wav", "*.*"};
    EXPECT_EQ(FirstMatchingPattern("a.MP3", patterns), 0);
    EXPECT_EQ(FirstMatchingPattern("a.wav", patterns), 1);
    EXPECT_EQ(FirstMatchingPattern("readme", patterns), 2);
    EXPECT_EQ(FirstMatchingPattern("a.mp3", {"*.wav"}), -1);
}

// A listing matches its names through a PatternMatcher: it must give, name for name, the index
// FirstMatchingPattern gives, whatever the patterns (endings, "*.*", "?", stars inside, letters
// beyond ASCII, and more patterns than it reads ahead).
TEST(Patterns, AMatcherGivesTheFirstHitAsFirstMatchingPatternDoes) {
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("*.x" + std::to_string(i));
    many.push_back("*.mp3");
    struct Row {
        std::vector<std::string> patterns;
        std::vector<std::pair<std::string, int>> names;  // a name and the index it must get
    };
    const std::vector<Row> rows = {
        {{"*.mp3", "*.wav", "*.MID", "*.midi"},
         {{"a.mp3", 0}, {"A.MP3", 0}, {"a.Mp3", 0}, {".mp3", 0}, {"mp3", -1}, {"a.mp3 ", -1}, {"b.wav", 1},
          {"x.mid", 2}, {"x.MIDI", 3}, {"x.mi", -1}, {"", -1}, {"ä.mp3", 0}}},
        {{"*.wav", "*.*", "*.mp3"}, {{"a.mp3", 1}, {"readme", 1}, {"", 1}, {"a.WAV", 0}}},
        {{"track?.mp3", "*a*b*", "*"}, {{"track1.MP3", 0}, {"track10.mp3", 2}, {"xaYb", 1}, {"q", 2}}},
#ifndef _WIN32  // there names are the ANSI code page, whose letters the Windows backend's tests fold
        {{"*.ÄÖ", "*.mp3"}, {{"x.äö", 0}, {"x.ÄÖ", 0}, {"x.ao", -1}, {"y.mp3", 1}}},
#endif
        {{"*?", "*.mp3"}, {{"a.mp3", 0}, {"", -1}}},
        {{}, {{"a.mp3", -1}}},
        {many, {{"a.x7", 7}, {"a.x39", 39}, {"a.MP3", 40}, {"a.wav", -1}}},
    };
    for (const Row& r : rows) {
        const PatternMatcher matcher(r.patterns);
        for (const auto& [name, expected] : r.names) {
            EXPECT_EQ(FirstMatchingPattern(name, r.patterns), expected) << name;
            EXPECT_EQ(matcher.First(name), expected) << name;
        }
    }
}

}  // namespace
}  // namespace quavette::platform
