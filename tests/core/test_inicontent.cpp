// The settings document against a plain model of the same rules: a list of lines per section,
// edited in place. The document keeps sections as the bytes it read, with the writes held
// beside them, and must answer every lookup and write back every byte as the model does, through
// writes, erasures and write-backs in any order.
#include "settings/IniContent.h"
#include "settings/IniText.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using quavette::ini_detail::CleanValue;
using quavette::ini_detail::Content;
using quavette::ini_detail::FoldCase;
using quavette::ini_detail::FoldedHash;
using quavette::ini_detail::TrimBlanks;

namespace {

// --- The model ---------------------------------------------------------------------------------

struct ModelSection {
    std::string heading;
    std::string name;  // folded
    std::vector<std::string> lines;
    int origin = -1;     // its place among the sections parsed; -1 for one a write made
    bool changed = false;
};

struct KeyParts {
    std::string_view key;  // trimmed
    std::string_view value;
};

std::optional<KeyParts> KeyOf(std::string_view line) {
    std::string_view left = line;
    while (!left.empty() && (left.front() == ' ' || left.front() == '\t')) left.remove_prefix(1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || left.starts_with(';')) return std::nullopt;
    return KeyParts{TrimBlanks(line.substr(0, eq)), line.substr(eq + 1)};
}

struct Model {
    bool bom = false;
    std::vector<std::string> preamble;
    std::vector<ModelSection> sections;
    // What it was parsed from, for OnlyLeavesOutLines.
    std::vector<ModelSection> parsed;

    static Model Parse(std::string_view text) {
        Model m;
        if (text.starts_with("\xEF\xBB\xBF")) {
            m.bom = true;
            text.remove_prefix(3);
        }
        std::vector<std::string>* into = &m.preamble;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find_first_of("\r\n", pos);
            std::size_t next;
            if (end == std::string_view::npos) {
                end = next = text.size();
            } else {
                next = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
            }
            const std::string line(text.substr(pos, end - pos));
            std::string_view trimmed = line;
            while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
            if (trimmed.starts_with('[') && trimmed.find(']') != std::string_view::npos) {
                const std::string_view inside = trimmed.substr(1, trimmed.find(']') - 1);
                m.sections.push_back({line, FoldCase(TrimBlanks(inside)), {}, static_cast<int>(m.sections.size())});
                into = &m.sections.back().lines;
            } else {
                into->push_back(line);
            }
            pos = next;
        }
        m.parsed = m.sections;
        return m;
    }

    std::string Serialize() const {
        std::string out = bom ? "\xEF\xBB\xBF" : "";
        for (const std::string& l : preamble) out += l + "\r\n";
        for (const ModelSection& s : sections) {
            out += s.heading + "\r\n";
            for (const std::string& l : s.lines) out += l + "\r\n";
        }
        return out;
    }

    ModelSection* SectionNamed(std::string_view name) {
        for (ModelSection& s : sections)
            if (s.name == FoldCase(TrimBlanks(name))) return &s;
        return nullptr;
    }

    // The first line of the key, or nullptr.
    static std::string* LineOf(ModelSection& s, std::string_view key) {
        for (std::string& l : s.lines)
            if (auto k = KeyOf(l); k && FoldCase(k->key) == FoldCase(TrimBlanks(key))) return &l;
        return nullptr;
    }

    std::optional<std::string> Find(std::string_view section, std::string_view key) {
        ModelSection* s = SectionNamed(section);
        if (!s) return std::nullopt;
        const std::string* l = LineOf(*s, key);
        if (!l) return std::nullopt;
        return std::string(KeyOf(*l)->value);
    }

    std::vector<std::string> SectionValues(std::string_view section) {
        std::vector<std::string> out;
        ModelSection* s = SectionNamed(section);
        if (!s) return out;
        for (const std::string& l : s->lines) {
            if (auto k = KeyOf(l)) out.push_back(std::string(k->key) + "=" + std::string(CleanValue(KeyOf(*LineOf(*s, k->key))->value)));
        }
        return out;
    }

    bool Write(std::string_view section, std::string_view key, std::string_view value) {
        section = TrimBlanks(section);
        key = TrimBlanks(key);
        ModelSection* s = SectionNamed(section);
        if (!s) {
            sections.push_back({"[" + std::string(section) + "]", FoldCase(section), {}, -1, true});
            s = &sections.back();
        }
        if (std::string* l = LineOf(*s, key)) {
            if (KeyOf(*l)->value == value) return false;
            *l = l->substr(0, l->find('=') + 1) + std::string(value);
            s->changed = true;
            return true;
        }
        // After the last key line: the comments and blank lines after it stay after it.
        std::size_t at = 0;
        for (std::size_t i = 0; i < s->lines.size(); ++i)
            if (KeyOf(s->lines[i])) at = i + 1;
        s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::string(key) + "=" + std::string(value));
        s->changed = true;
        return true;
    }

    bool Erase(std::string_view section) {
        const std::string name = FoldCase(TrimBlanks(section));
        return std::erase_if(sections, [&](const ModelSection& s) { return s.name == name; }) > 0;
    }

    // Asked only of files whose lines all end in CR LF: every section kept stands in the order
    // parsed, and each holds the lines it was parsed with or the first of them.
    bool OnlyLeavesOutLines() const {
        std::size_t b = 0;
        for (const ModelSection& s : sections) {
            while (b < parsed.size() && (s.origin >= 0 ? parsed[b].origin != s.origin : parsed[b].heading != s.heading)) ++b;
            if (b == parsed.size()) return false;
            const ModelSection& p = parsed[b++];
            if (s.lines.size() > p.lines.size() || !std::equal(s.lines.begin(), s.lines.end(), p.lines.begin()))
                return false;
        }
        return true;
    }
};

// --- Random files and edits ---------------------------------------------------------------------

struct Dice {
    std::mt19937 gen;
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(gen); }
    template <class T, std::size_t N>
    const T& Pick(const T (&from)[N]) { return from[Below(N)]; }
};

const char* const kSections[] = {"a", "A", " b ", "B", "Common", "COMMON", "new", "c"};
const char* const kKeys[] = {"x", "X", " x ", "y", "l0", "L1", "l2", "", "k"};
const char* const kValues[] = {"1", "2", "", " spaced ", "\"quoted\"", "/music/a/", "v=w"};

std::string RandomLine(Dice& d) {
    const char* const lines[] = {"[a]", "[ A ]", "[b]", "[Common]", "  [c] tail", "[c", "; comment", "; x=9",
                                 "x=1", " X = 2", "y=", "l0=/m/a/", "L1=/m/b/", "=empty", "no equals", "", "  ",
                                 "k=\"q\"", "x=again"};
    return d.Pick(lines);
}

std::string RandomText(Dice& d, bool crlfOnly) {
    std::string text = d.Below(8) == 0 ? "\xEF\xBB\xBF" : "";
    const std::size_t lines = d.Below(30);
    for (std::size_t i = 0; i < lines; ++i) {
        text += RandomLine(d);
        const char* const ends[] = {"\r\n", "\n", "\r"};
        if (i + 1 < lines || d.Below(4) != 0) text += crlfOnly ? "\r\n" : d.Pick(ends);
    }
    // Now and then a section large enough for its index to grow.
    if (d.Below(4) == 0) {
        text += crlfOnly || d.Below(2) ? "[Common]\r\n" : "[Common]\n";
        for (int i = 0; i < 300; ++i) text += "l" + std::to_string(i) + "=/m/" + std::to_string(i) + "/\r\n";
    }
    return text;
}

std::string KeyFor(Dice& d) {
    return d.Below(3) == 0 ? "l" + std::to_string(d.Below(400)) : std::string(d.Pick(kKeys));
}

void ExpectSame(Content& c, Model& m, Dice& d, bool compareLeaves) {
    ASSERT_EQ(c.Serialize(), m.Serialize());
    for (const char* section : kSections) {
        SCOPED_TRACE(section);
        ASSERT_EQ(c.SectionValues(section), m.SectionValues(section));
        for (int i = 0; i < 4; ++i) {
            const std::string key = KeyFor(d);
            const auto found = c.Find(section, key);
            ASSERT_EQ(found ? std::optional<std::string>(std::string(*found)) : std::nullopt, m.Find(section, key))
                << "key " << key;
        }
    }
    if (compareLeaves) {
        ASSERT_EQ(c.OnlyLeavesOutLines(), m.OnlyLeavesOutLines());
    }
}

void RunEdits(std::uint32_t seed, bool crlfOnly) {
    Dice d{std::mt19937(seed)};
    const std::string text = RandomText(d, crlfOnly);
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", text: " << testing::PrintToString(text.substr(0, 300)));
    Content c = Content::Parse(text);
    Model m = Model::Parse(text);
    // Lookups before any edit index the sections as they are read; some files go without.
    if (d.Below(2)) ExpectSame(c, m, d, crlfOnly);
    bool plain = crlfOnly;
    for (int step = 0; step < 60; ++step) {
        const std::size_t what = d.Below(20);
        if (what < 14) {
            const std::string section = d.Pick(kSections), key = KeyFor(d), value = d.Pick(kValues);
            ASSERT_EQ(c.Write(section, key, value), m.Write(section, key, value)) << section << "/" << key << "=" << value;
        } else if (what < 16) {
            const std::string section = d.Pick(kSections);
            ASSERT_EQ(c.Erase(section), m.Erase(section)) << section;
        } else if (what < 17) {
            // As after a write of the file: what was written becomes what was read, taken
            // over as the document stands or read again.
            const std::string bytes = c.Serialize();
            if (d.Below(2)) {
                c.Rebase(bytes);
                ASSERT_EQ(c.Parsed(), bytes);
            } else {
                c = Content::Parse(bytes);
            }
            m = Model::Parse(bytes);
            plain = true;
        } else {
            ExpectSame(c, m, d, plain);
        }
        if (testing::Test::HasFatalFailure()) return;
    }
    ExpectSame(c, m, d, plain);
}

TEST(IniContentTest, AgreesWithALineModelThroughRandomEdits) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        RunEdits(seed, seed % 2 == 0);
        if (HasFatalFailure()) return;
    }
}

// The scan's way: sections erased, then written again key by key, the file written back now and
// then in between. A section written as it was read must compare as left out, never as changed,
// and one that differs in a single value must not.
TEST(IniContentTest, ASectionWrittenAgainAsReadOnlyLeavesOutLines) {
    std::string text = "[Options]\r\nMP3=1\r\n[Dirs]\r\nDir0=/m\r\n[Common]\r\n";
    for (int i = 0; i < 3000; ++i) text += "l" + std::to_string(i) + "=/m/" + std::to_string(i) + "/\r\n";
    text += "; end\r\n";
    Content c = Content::Parse(text);
    c.Erase("Common");
    EXPECT_TRUE(c.OnlyLeavesOutLines());
    for (int i = 0; i < 3000; ++i) {
        c.Write("Common", "l" + std::to_string(i), "/m/" + std::to_string(i) + "/");
        if (i % 500 == 0) {
            ASSERT_TRUE(c.OnlyLeavesOutLines()) << i;
        }
    }
    // Only the comment after the last key is left out.
    EXPECT_TRUE(c.OnlyLeavesOutLines());
    c.Write("Common", "l3000", "/m/3000/");
    EXPECT_FALSE(c.OnlyLeavesOutLines());
    Content other = Content::Parse(text);
    other.Erase("Common");
    for (int i = 0; i < 10; ++i) other.Write("Common", "l" + std::to_string(i), i == 5 ? "/m/6/" : "/m/" + std::to_string(i) + "/");
    EXPECT_FALSE(other.OnlyLeavesOutLines());

    // A section kept as read and written to.
    Content same = Content::Parse(text);
    same.Write("Common", "l2999", "/m/2999/");
    same.Write("Common", "l17", "/m/17/");
    EXPECT_EQ(same.Serialize(), text);
    EXPECT_TRUE(same.OnlyLeavesOutLines());
    // Same length, one byte other: compared byte for byte.
    same.Write("Common", "l17", "/m/18/");
    EXPECT_FALSE(same.OnlyLeavesOutLines());
    same.Write("Common", "L17", "/m/17/");
    EXPECT_EQ(same.Serialize(), text);
    EXPECT_TRUE(same.OnlyLeavesOutLines());
    same.Write("Common", "l3000", "/m/3000/");
    EXPECT_FALSE(same.OnlyLeavesOutLines());
    EXPECT_EQ(same.Find("common", "l3000"), "/m/3000/");
    EXPECT_EQ(same.Serialize(), text.substr(0, text.size() - 7) + "l3000=/m/3000/\r\n; end\r\n");
}

// Keys are found by a hash of their folded name first; two keys with the same hash ("l49" and
// "l320752" share theirs) must still be told apart, as read, as written beside the section and
// after the write-back that merges the two.
TEST(IniContentTest, KeysSharingAHashAreToldApart) {
    ASSERT_EQ(FoldedHash("l49"), FoldedHash("l320752"));
    Content c = Content::Parse("[Common]\r\nl49=/read/\r\n");
    EXPECT_EQ(c.Find("Common", "l320752"), std::nullopt);
    EXPECT_TRUE(c.Write("Common", "l320752", "/added/"));
    EXPECT_EQ(c.Find("Common", "L49"), "/read/");
    EXPECT_EQ(c.Find("Common", "l320752"), "/added/");
    c.Rebase(c.Serialize());
    EXPECT_TRUE(c.Write("Common", "l320752", "/again/"));
    EXPECT_FALSE(c.Write("Common", "l49", "/read/"));
    EXPECT_EQ(c.Find("Common", "l49"), "/read/");
    EXPECT_EQ(c.Find("Common", "l320752"), "/again/");
    // Written over where it stands, not added a second time.
    EXPECT_EQ(c.Serialize(), "[Common]\r\nl49=/read/\r\nl320752=/again/\r\n");

    // Read with both, and a second line of the first key: the first line counts.
    const Content read = Content::Parse("[Common]\r\nl49=a\r\nl320752=b\r\nL49=c\r\n");
    EXPECT_EQ(read.Find("Common", "l49"), "a");
    EXPECT_EQ(read.Find("Common", "l320752"), "b");

    Content fresh = Content::Parse("[Common]\r\n");
    fresh.Write("Common", "l320752", "/b/");
    EXPECT_EQ(fresh.Find("Common", "l49"), std::nullopt);
    fresh.Write("Common", "l49", "/a/");
    // Both added ones are read back through the index of added keys, each as its own.
    EXPECT_EQ(fresh.Find("Common", "l320752"), "/b/");
    EXPECT_EQ(fresh.Find("Common", " L49 "), "/a/");
    EXPECT_EQ(fresh.Serialize(), "[Common]\r\nl320752=/b/\r\nl49=/a/\r\n");
}

}  // namespace
