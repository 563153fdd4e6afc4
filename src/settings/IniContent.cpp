#include "settings/IniContent.h"

#include "settings/IniText.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quavette::ini_detail {
namespace {

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// A section starts with a line holding its name in square brackets; "[T" without its closing
// bracket is an ordinary line of the section it stands in.
bool IsHeading(std::string_view trimmedLine) {
    return trimmedLine.starts_with('[') && trimmedLine.find(']') != std::string_view::npos;
}

// The name inside "[name]".
std::string_view HeadingName(std::string_view trimmedLine) {
    std::string_view inside = trimmedLine.substr(1);
    return TrimBlanks(inside.substr(0, inside.find(']')));
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct LineEnd {
    std::size_t end;   // where the line's text ends
    std::size_t next;  // where the next line starts
    bool crlf;         // ended by CR LF
};

// A lone CR ends a line too: a value read with a line break in it could never be written back,
// and every handler that rewrites it would fail half-way.
LineEnd EndOfLine(std::string_view text, std::size_t pos) {
    const char* start = text.data() + pos;
    const std::size_t left = text.size() - pos;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', left));
    const std::size_t lfAt = lf ? static_cast<std::size_t>(lf - start) : left;
    const auto* cr = static_cast<const char*>(std::memchr(start, '\r', lfAt));
    if (cr) {
        const std::size_t crAt = static_cast<std::size_t>(cr - start);
        const bool crlf = crAt + 1 == lfAt && lf;
        return {pos + crAt, pos + crAt + (crlf ? 2 : 1), crlf};
    }
    if (lf) return {pos + lfAt, pos + lfAt + 1, false};
    return {text.size(), text.size(), false};
}

// Calls visit(line, offset) for every line in [begin, end) of text.
template <class Visit>
void ForEachLine(std::string_view text, std::size_t begin, std::size_t end, Visit visit) {
    const std::string_view region = text.substr(0, end);
    for (std::size_t pos = begin; pos < end;) {
        const LineEnd e = EndOfLine(region, pos);
        visit(region.substr(pos, e.end - pos), pos);
        pos = e.next;
    }
}

struct KeyLine {
    std::string_view key;    // trimmed
    std::string_view value;  // as stored
};

std::optional<KeyLine> AsKeyLine(std::string_view line) {
    auto eq = line.find('=');
    if (eq == std::string_view::npos || TrimLeft(line).starts_with(';')) return std::nullopt;
    return KeyLine{TrimBlanks(line.substr(0, eq)), line.substr(eq + 1)};
}

// The key line starting at offset (up to its line's end).
std::optional<KeyLine> KeyLineAt(std::string_view text, std::size_t offset) {
    const LineEnd e = EndOfLine(text, offset);
    return AsKeyLine(text.substr(offset, e.end - offset));
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::uint32_t FoldedHash(std::string_view key) {
    std::uint32_t h = 2166136261u;
    for (char c : key) {
        h ^= static_cast<unsigned char>(Fold(c));
        h *= 16777619u;
    }
    return h;
}

bool SameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

Line ParseBodyLine(std::string_view text) {
    if (auto k = AsKeyLine(text)) {
        const std::size_t eq = text.size() - k->value.size() - 1;
        return {std::string(text.substr(0, eq)), std::string(k->value), true};
    }
    return {std::string(text), {}, false};
}

// Moves the non-key lines after the last key into the tail and indexes the keys.
void FinishSection(Section& s) {
    while (!s.body.empty() && !s.body.back().isKey) {
        s.tail.insert(s.tail.begin(), std::move(s.body.back().head));
        s.body.pop_back();
    }
    for (std::size_t i = 0; i < s.body.size(); ++i) {
        if (s.body[i].isKey) s.keys.emplace(FoldCase(TrimBlanks(s.body[i].head)), i);
    }
}

// Offsets in the line index are 32-bit; a larger file is split into lines at once.
constexpr std::size_t kIndexableSize = std::numeric_limits<std::uint32_t>::max() - 1;

}  // namespace

Content Content::Parse(std::string bytes) {
    Content c;
    c.bytes_ = std::move(bytes);
    const std::string_view text = c.bytes_;
    std::size_t pos = 0;
    // An editor saving "UTF-8 with BOM" puts it before the first line, where it would hide that
    // line's heading.
    if (text.starts_with(kByteOrderMark)) {
        c.byteOrderMark_ = true;
        pos = kByteOrderMark.size();
    }
    c.textBegin_ = pos;
    c.preambleEnd_ = text.size();
    bool* plain = &c.preamblePlainEnds_;
    while (pos < text.size()) {
        const LineEnd e = EndOfLine(text, pos);
        const std::string_view line = text.substr(pos, e.end - pos);
        const std::string_view trimmed = TrimLeft(line);
        if (IsHeading(trimmed)) {
            if (c.sections_.empty()) {
                c.preambleEnd_ = pos;
            } else {
                c.sections_.back().end = pos;
            }
            c.parsedSections_.push_back({pos, e.next, text.size(), true});
            Section s;
            s.heading = std::string(line);
            s.folded = FoldCase(HeadingName(trimmed));
            s.begin = e.next;
            s.end = text.size();
            c.sections_.push_back(std::move(s));
            plain = &c.sections_.back().plainEnds;
        } else if (!e.crlf) {
            *plain = false;
        }
        pos = e.next;
    }
    for (std::size_t i = 0; i < c.sections_.size(); ++i) {
        c.parsedSections_[i].end = c.sections_[i].end;
        c.parsedSections_[i].plainEnds = c.sections_[i].plainEnds;
    }
    if (text.size() > kIndexableSize) {
        for (Section& s : c.sections_) c.SplitIntoLines(s);
    }
    c.Reindex();
    return c;
}

std::string Content::Serialize() const {
    const std::string_view text = bytes_;
    // Every piece of the file in order, to `put`.
    auto emit = [&](auto&& put) {
        auto line = [&](std::string_view l) {
            put(l);
            put(std::string_view("\r\n"));
        };
        auto stretch = [&](std::size_t begin, std::size_t end, bool plainEnds) {
            if (plainEnds) {
                put(text.substr(begin, end - begin));
                return;
            }
            ForEachLine(text, begin, end, [&](std::string_view l, std::size_t) { line(l); });
        };
        if (byteOrderMark_) put(std::string_view(kByteOrderMark));
        stretch(textBegin_, preambleEnd_, preamblePlainEnds_);
        for (const Section& s : sections_) {
            line(s.heading);
            if (!s.edited) {
                stretch(s.begin, s.end, s.plainEnds);
                continue;
            }
            for (const Line& l : s.body) {
                put(l.head);
                if (l.isKey) {
                    put(std::string_view("="));
                    put(l.value);
                }
                put(std::string_view("\r\n"));
            }
            for (const std::string& l : s.tail) line(l);
        }
    };
    // Sized before it is filled: during a scan the document grows between two writes, and a
    // string that doubles as it fills holds its old buffer and the new one at once (megabytes
    // at the peak of a large library's scan).
    std::size_t size = 0;
    emit([&](std::string_view piece) { size += piece.size(); });
    std::string out;
    out.reserve(size);
    emit([&](std::string_view piece) { out.append(piece); });
    return out;
}

bool Content::OnlyLeavesOutLines() const {
    const std::string_view text = bytes_;
    std::size_t b = 0;
    for (const Section& s : sections_) {
        // The sections kept must stand in the order they had.
        for (; b < parsedSections_.size(); ++b) {
            const Stretch& p = parsedSections_[b];
            if (!s.edited ? p.begin == s.begin
                          : text.substr(p.heading, EndOfLine(text, p.heading).end - p.heading) == s.heading)
                break;
        }
        if (b == parsedSections_.size()) return false;
        const Stretch& p = parsedSections_[b++];
        if (!s.edited) continue;
        if (!p.plainEnds) return false;
        // Compared piece by piece: a scan asks this every tenth of a second of a section that
        // may hold a hundred thousand lines.
        std::string_view rest = text.substr(p.begin, p.end - p.begin);
        auto take = [&](std::string_view piece) {
            if (!rest.starts_with(piece)) return false;
            rest.remove_prefix(piece.size());
            return true;
        };
        for (const Line& line : s.body) {
            if (!take(line.head) || (line.isKey && (!take("=") || !take(line.value))) || !take("\r\n")) return false;
        }
        for (const std::string& line : s.tail) {
            if (!take(line) || !take("\r\n")) return false;
        }
    }
    return true;
}

const Section* Content::FindSection(std::string_view section) const {
    auto it = index_.find(FoldCase(TrimBlanks(section)));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

void Content::BuildIndex(const Section& s, const KeyVisit& visit) const {
    const std::string_view text = bytes_;
    auto& slots = const_cast<Section&>(s).slots;
    // Room for every line at half load; the table grows should lone CRs make more lines.
    const auto lines = static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(s.begin),
                                                            text.begin() + static_cast<std::ptrdiff_t>(s.end), '\n'));
    std::size_t size = 8;
    while (size < lines * 2 + 2) size *= 2;
    slots.assign(size, 0);
    std::size_t used = 0;
    // The slot holding the key, or the free one where it goes.
    auto slotFor = [&](std::string_view key, std::uint32_t hash) -> std::uint32_t& {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            if (slots[i] == 0 || SameFolded(KeyLineAt(text, slots[i] - 1)->key, key)) return slots[i];
        }
    };
    ForEachLine(text, s.begin, s.end, [&](std::string_view line, std::size_t offset) {
        const auto k = AsKeyLine(line);
        if (!k) return;
        if ((used + 1) * 2 > slots.size()) {
            std::vector<std::uint32_t> old(slots.size() * 2, 0);
            old.swap(slots);
            for (std::uint32_t held : old) {
                if (held == 0) continue;
                const std::string_view key = KeyLineAt(text, held - 1)->key;
                slotFor(key, FoldedHash(key)) = held;
            }
        }
        std::uint32_t& slot = slotFor(k->key, FoldedHash(k->key));
        // The first line of a key is the one that counts.
        if (slot == 0) {
            slot = static_cast<std::uint32_t>(offset) + 1;
            ++used;
        }
        if (visit) visit(k->key, slot - 1 == offset ? k->value : KeyLineAt(text, slot - 1)->value);
    });
}

std::size_t Content::FindLine(const Section& s, std::string_view key) const {
    if (s.slots.empty()) BuildIndex(s, nullptr);
    key = TrimBlanks(key);
    const std::string_view text = bytes_;
    const std::size_t mask = s.slots.size() - 1;
    for (std::size_t i = FoldedHash(key) & mask; s.slots[i] != 0; i = (i + 1) & mask) {
        const std::size_t offset = s.slots[i] - 1;
        if (SameFolded(KeyLineAt(text, offset)->key, key)) return offset;
    }
    return std::string_view::npos;
}

std::optional<std::string_view> Content::Find(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    if (s->edited) {
        auto it = s->keys.find(FoldCase(TrimBlanks(key)));
        if (it == s->keys.end()) return std::nullopt;
        return std::string_view(s->body[it->second].value);
    }
    const std::size_t offset = FindLine(*s, key);
    if (offset == std::string_view::npos) return std::nullopt;
    return KeyLineAt(bytes_, offset)->value;
}

std::vector<std::string> Content::SectionValues(std::string_view section) const {
    std::vector<std::string> lines;
    const Section* s = FindSection(section);
    if (!s) return lines;
    auto add = [&](std::string_view key, std::string_view value) {
        std::string entry;
        const std::string_view clean = CleanValue(value);
        entry.reserve(key.size() + 1 + clean.size());
        entry.append(key);
        entry.push_back('=');
        entry.append(clean);
        lines.push_back(std::move(entry));
    };
    if (s->edited) {
        lines.reserve(s->keys.size());
        for (const Line& line : s->body) {
            if (!line.isKey) continue;
            std::string_view key = TrimBlanks(line.head);
            // A key standing twice reads, like ReadString, the value of its first line.
            add(key, s->body[s->keys.at(FoldCase(key))].value);
        }
        return lines;
    }
    // One pass reads the section and indexes it; a key standing twice reads the value of its
    // first line, as above.
    if (s->slots.empty()) {
        lines.reserve(static_cast<std::size_t>(std::count(bytes_.begin() + static_cast<std::ptrdiff_t>(s->begin),
                                                          bytes_.begin() + static_cast<std::ptrdiff_t>(s->end), '\n')));
        BuildIndex(*s, add);
        return lines;
    }
    const std::string_view text = bytes_;
    ForEachLine(text, s->begin, s->end, [&](std::string_view line, std::size_t offset) {
        const auto k = AsKeyLine(line);
        if (!k) return;
        const std::size_t first = FindLine(*s, k->key);
        add(k->key, first == offset ? k->value : KeyLineAt(text, first)->value);
    });
    return lines;
}

void Content::SplitIntoLines(Section& s) const {
    if (s.edited) return;
    ForEachLine(bytes_, s.begin, s.end, [&](std::string_view line, std::size_t) { s.body.push_back(ParseBodyLine(line)); });
    FinishSection(s);
    s.edited = true;
    s.slots = {};
}

Section& Content::SectionForWriting(std::string_view section) {
    std::string folded = FoldCase(section);
    if (auto it = index_.find(folded); it != index_.end()) return sections_[it->second];
    index_.emplace(folded, sections_.size());
    Section s;
    s.heading = "[" + std::string(section) + "]";
    s.folded = std::move(folded);
    s.edited = true;
    sections_.push_back(std::move(s));
    return sections_.back();
}

bool Content::Write(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = SectionForWriting(TrimBlanks(section));
    key = TrimBlanks(key);
    if (!s.edited) {
        // Writing what is there already leaves the section as the file has it.
        const std::size_t offset = FindLine(s, key);
        if (offset != std::string_view::npos && KeyLineAt(bytes_, offset)->value == value) return false;
        SplitIntoLines(s);
    }
    std::string folded = FoldCase(key);
    if (auto it = s.keys.find(folded); it != s.keys.end()) {
        Line& line = s.body[it->second];
        if (line.value == value) return false;
        line.value = value;
        return true;
    }
    s.keys.emplace(std::move(folded), s.body.size());
    s.body.push_back({std::string(key), std::string(value), true});
    return true;
}

bool Content::Erase(std::string_view section) {
    // Every section of that name goes, so that none reappears in its place.
    std::string folded = FoldCase(TrimBlanks(section));
    auto removed = std::erase_if(sections_, [&](const Section& s) { return s.folded == folded; });
    if (removed == 0) return false;
    Reindex();
    return true;
}

void Content::Reindex() {
    index_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) index_.emplace(sections_[i].folded, i);
}

}  // namespace quavette::ini_detail
