#include "settings/IniContent.h"

#include "settings/IniText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>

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

// Calls visit(line, offset) for every line in [begin, end) of text, in order, while it returns
// true (a visit returning nothing goes through every line). Returns whether it went through.
template <class Visit>
bool ForEachLine(std::string_view text, std::size_t begin, std::size_t end, Visit visit) {
    const std::string_view region = text.substr(0, end);
    for (std::size_t pos = begin; pos < end;) {
        const LineEnd e = EndOfLine(region, pos);
        const std::string_view line = region.substr(pos, e.end - pos);
        if constexpr (std::is_same_v<decltype(visit(line, pos)), bool>) {
            if (!visit(line, pos)) return false;
        } else {
            visit(line, pos);
        }
        pos = e.next;
    }
    return true;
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

bool SameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Offsets in a key index are 32-bit; a longer stretch is searched line by line.
constexpr std::size_t kIndexableSize = std::numeric_limits<std::uint32_t>::max() - 1;

constexpr std::string_view kCrLf = "\r\n";

}  // namespace

std::uint32_t FoldedHash(std::string_view key) {
    std::uint32_t h = 2166136261u;
    for (char c : key) {
        h ^= static_cast<unsigned char>(Fold(c));
        h *= 16777619u;
    }
    return h;
}

IndexKey::IndexKey(std::string_view key) : name(TrimBlanks(key)), hash(FoldedHash(name)) {}

void KeyIndex::Build(std::string_view text, const KeyVisit& visit) {
    built_ = true;
    used_ = 0;
    slots_ = {};
    linear_ = text.size() > kIndexableSize;
    if (linear_) {
        if (!visit) return;
        // Only a stretch of gigabytes gets here: the first value of each key from a map made
        // for the one pass.
        std::unordered_map<std::string, std::string_view> first;
        ForEachLine(text, 0, text.size(), [&](std::string_view line, std::size_t) {
            const auto k = AsKeyLine(line);
            if (!k) return;
            visit(k->key, first.try_emplace(FoldCase(k->key), k->value).first->second);
        });
        return;
    }
    // Room for every line at half load; the table grows should lone CRs make more lines.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::size_t size = 8;
    while (size < lines * 2 + 2) size *= 2;
    slots_.assign(size, Slot{});
    ForEachLine(text, 0, text.size(), [&](std::string_view line, std::size_t offset) {
        const auto k = AsKeyLine(line);
        if (!k) return;
        if ((used_ + 1) * 2 > slots_.size()) Grow(slots_.size() * 2);
        const std::uint32_t hash = FoldedHash(k->key);
        Slot& slot = slots_[Probe(text, k->key, hash)];
        // The first line of a key is the one that counts.
        if (slot.line == 0) {
            slot = {static_cast<std::uint32_t>(offset) + 1, hash};
            ++used_;
        }
        if (visit) visit(k->key, slot.line - 1 == offset ? k->value : KeyLineAt(text, slot.line - 1)->value);
    });
}

std::size_t KeyIndex::Probe(std::string_view text, std::string_view key, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.line == 0 || (slot.hash == hash && SameFolded(KeyLineAt(text, slot.line - 1)->key, key)))
            return i;
    }
}

KeyIndex::Slot& KeyIndex::FreeSlotFor(std::uint32_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask)
        if (slots_[i].line == 0) return slots_[i];
}

void KeyIndex::Grow(std::size_t size) {
    std::vector<Slot> old(size);
    old.swap(slots_);
    for (const Slot& held : old)
        if (held.line != 0) FreeSlotFor(held.hash) = held;
}

void KeyIndex::Put(std::size_t offset, std::uint32_t hash) {
    if ((used_ + 1) * 2 > slots_.size()) Grow(slots_.size() * 2);
    FreeSlotFor(hash) = {static_cast<std::uint32_t>(offset) + 1, hash};
    ++used_;
}

std::size_t KeyIndex::Find(std::string_view text, const IndexKey& key) const {
    if (!built_) return std::string_view::npos;
    if (linear_) {
        std::size_t found = std::string_view::npos;
        ForEachLine(text, 0, text.size(), [&](std::string_view line, std::size_t offset) {
            const auto k = AsKeyLine(line);
            if (!k || !SameFolded(k->key, key.name)) return true;
            found = offset;
            return false;
        });
        return found;
    }
    const Slot& slot = slots_[Probe(text, key.name, key.hash)];
    return slot.line == 0 ? std::string_view::npos : slot.line - 1;
}

void KeyIndex::Add(std::size_t offset, const IndexKey& key) {
    if (!built_) {
        built_ = true;
        slots_.assign(8, Slot{});
    }
    if (linear_) return;
    if (offset >= kIndexableSize) {
        linear_ = true;
        slots_ = {};
        return;
    }
    Put(offset, key.hash);
}

void KeyIndex::Merge(std::size_t textSize, const KeyIndex& from, std::size_t shift) {
    if (!from.built_) return;
    if (!built_) {
        built_ = true;
        slots_.assign(8, Slot{});
    }
    if (linear_) return;
    if (from.linear_ || textSize > kIndexableSize) {
        linear_ = true;
        slots_ = {};
        return;
    }
    for (const Slot& held : from.slots_)
        if (held.line != 0) Put(shift + held.line - 1, held.hash);
}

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
            s.parsedIndex = c.sections_.size();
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
    c.Reindex();
    return c;
}

std::string_view Content::Stretch(const Section& s) const {
    return std::string_view(bytes_).substr(s.begin, s.end - s.begin);
}

template <class Put>
bool Content::EmitSection(const Section& s, Put&& put) const {
    const std::string_view text = Stretch(s);
    const bool replacing = !s.replaced.empty();
    // The lines of `lines` from `from` to `to`, each ended by CR LF, with the new values of
    // the key lines a write replaced (by offset, plus `tag`).
    auto emit = [&](std::string_view lines, std::size_t from, std::size_t to, bool plainEnds, std::uint64_t tag) {
        if (plainEnds && !replacing) return put(lines.substr(from, to - from));
        return ForEachLine(lines, from, to, [&](std::string_view line, std::size_t offset) {
            if (replacing) {
                if (auto it = s.replaced.find(tag | offset); it != s.replaced.end()) {
                    const std::size_t eq = line.find('=');
                    return put(line.substr(0, eq)) && put(std::string_view("=")) && put(std::string_view(it->second)) &&
                           put(kCrLf);
                }
            }
            return put(line) && put(kCrLf);
        });
    };
    if (s.added.empty()) return emit(text, 0, text.size(), s.plainEnds, 0);
    return emit(text, 0, s.keysEnd, s.plainEnds, 0) && emit(s.added, 0, s.added.size(), true, kAddedLine) &&
           emit(text, s.keysEnd, text.size(), s.plainEnds, 0);
}

std::string Content::Serialize() const {
    std::string out;
    SerializeInto(out);
    return out;
}

void Content::SerializeInto(std::string& out) const {
    const std::string_view text = bytes_;
    // Every piece of the file in order, to `put`.
    auto emit = [&](auto&& put) {
        auto stretch = [&](std::size_t begin, std::size_t end, bool plainEnds) {
            if (plainEnds) {
                put(text.substr(begin, end - begin));
                return;
            }
            ForEachLine(text, begin, end, [&](std::string_view l, std::size_t) {
                put(l);
                put(kCrLf);
            });
        };
        if (byteOrderMark_) put(kByteOrderMark);
        stretch(textBegin_, preambleEnd_, preamblePlainEnds_);
        for (const Section& s : sections_) {
            put(s.heading);
            put(kCrLf);
            EmitSection(s, [&](std::string_view piece) {
                put(piece);
                return true;
            });
        }
    };
    // Sized before it is filled: during a scan the document grows between two writes, and a
    // string that doubles as it fills holds its old buffer and the new one at once (megabytes
    // at the peak of a large library's scan).
    std::size_t size = 0;
    emit([&](std::string_view piece) { size += piece.size(); });
    // Room too small for it is let go before the larger room is taken, not after: the two are
    // never held at once.
    if (out.capacity() < size) std::string().swap(out);
    out.clear();
    out.reserve(size);
    emit([&](std::string_view piece) { out.append(piece); });
}

std::string Content::Rebase(std::string bytes) {
    // Where each section's lines now stand, from the same pieces Serialize put together.
    std::size_t pos = (byteOrderMark_ ? kByteOrderMark.size() : 0);
    auto measure = [](std::string_view text, std::size_t begin, std::size_t end, bool plainEnds) {
        if (plainEnds) return end - begin;
        std::size_t size = 0;
        ForEachLine(text, begin, end, [&](std::string_view l, std::size_t) { size += l.size() + kCrLf.size(); });
        return size;
    };
    const std::size_t preamble = measure(bytes_, textBegin_, preambleEnd_, preamblePlainEnds_);
    textBegin_ = pos;
    preambleEnd_ = pos + preamble;
    preamblePlainEnds_ = true;
    pos = preambleEnd_;
    std::vector<ParsedSection> parsed;
    parsed.reserve(sections_.size());
    for (Section& s : sections_) {
        std::size_t size = 0;
        EmitSection(s, [&](std::string_view piece) {
            size += piece.size();
            return true;
        });
        const std::size_t heading = pos;
        const std::size_t begin = heading + s.heading.size() + kCrLf.size();
        // The stretch's key lines keep their offsets when it went out as it stands, and the
        // added ones follow them at keysEnd; a value replaced moves every line after it.
        KeyIndex index;
        if (s.index.Built() && s.plainEnds && s.replaced.empty()) {
            index = std::move(s.index);
            if (!s.added.empty()) {
                index.Merge(size, s.addedIndex, s.keysEnd);
            }
        }
        s.parsedIndex = parsed.size();
        s.begin = begin;
        s.end = begin + size;
        s.plainEnds = true;
        s.index = std::move(index);
        s.keysEnd = 0;
        std::string().swap(s.added);
        s.addedIndex = KeyIndex();
        s.replaced.clear();
        parsed.push_back({heading, s.begin, s.end, true});
        pos = s.end;
    }
    parsedSections_ = std::move(parsed);
    bytes_.swap(bytes);
    return bytes;
}

bool Content::OnlyLeavesOutLines() const {
    const std::string_view text = bytes_;
    std::size_t b = 0;
    for (const Section& s : sections_) {
        // The sections kept must stand in the order they had; a section a write made stands
        // for the first one left with its heading.
        for (; b < parsedSections_.size(); ++b) {
            const ParsedSection& p = parsedSections_[b];
            if (s.parsedIndex != std::string_view::npos
                    ? s.parsedIndex == b
                    : text.substr(p.heading, EndOfLine(text, p.heading).end - p.heading) == s.heading)
                break;
        }
        if (b == parsedSections_.size()) return false;
        const ParsedSection& p = parsedSections_[b++];
        if (!s.Edited()) continue;
        if (!p.plainEnds) return false;
        // Compared piece by piece: a scan asks this every tenth of a second of a section that
        // may hold a hundred thousand lines. A piece that is that very stretch of the bytes
        // (the lines before the first added one) is not compared at all.
        std::string_view rest = text.substr(p.begin, p.end - p.begin);
        auto take = [&](std::string_view piece) {
            if (piece.data() != rest.data() && !rest.starts_with(piece)) return false;
            if (piece.size() > rest.size()) return false;
            rest.remove_prefix(piece.size());
            return true;
        };
        if (!EmitSection(s, take)) return false;
    }
    return true;
}

const Section* Content::FindSection(std::string_view section) const {
    auto it = index_.find(FoldCase(TrimBlanks(section)));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

std::size_t Content::FindLine(const Section& s, const IndexKey& key) const {
    if (!s.index.Built()) s.index.Build(Stretch(s), nullptr);
    return s.index.Find(Stretch(s), key);
}

std::optional<std::string_view> Content::ValueOf(const Section& s, std::string_view name) const {
    const IndexKey key(name);
    auto edit = [&](std::uint64_t line) -> std::optional<std::string_view> {
        if (s.replaced.empty()) return std::nullopt;
        auto it = s.replaced.find(line);
        if (it == s.replaced.end()) return std::nullopt;
        return std::string_view(it->second);
    };
    if (const std::size_t offset = FindLine(s, key); offset != std::string_view::npos) {
        if (auto value = edit(offset)) return value;
        return KeyLineAt(Stretch(s), offset)->value;
    }
    const std::size_t offset = s.addedIndex.Find(s.added, key);
    if (offset == std::string_view::npos) return std::nullopt;
    if (auto value = edit(kAddedLine | offset)) return value;
    return KeyLineAt(s.added, offset)->value;
}

std::optional<std::string_view> Content::Find(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    return ValueOf(*s, key);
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
    const std::string_view text = Stretch(*s);
    // One pass reads the section and indexes it; a key standing twice reads, like ReadString,
    // the value of its first line.
    if (!s->index.Built() && !s->Edited()) {
        lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
        s->index.Build(text, add);
        return lines;
    }
    auto visit = [&](std::string_view keyLines) {
        ForEachLine(keyLines, 0, keyLines.size(), [&](std::string_view line, std::size_t) {
            if (const auto k = AsKeyLine(line)) add(k->key, *ValueOf(*s, k->key));
        });
    };
    visit(text);
    visit(s->added);
    return lines;
}

void Content::FindKeysEnd(Section& s) const {
    // From the end backwards: the lines after the last key are few, the lines before it many.
    const std::string_view text = Stretch(s);
    s.keysEnd = 0;
    for (std::size_t next = text.size(); next > 0;) {
        std::size_t end = next;
        if (text[end - 1] == '\n') {
            --end;
            if (end > 0 && text[end - 1] == '\r') --end;
        } else if (text[end - 1] == '\r') {
            --end;
        }
        std::size_t start = end;
        while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
        if (AsKeyLine(text.substr(start, end - start))) {
            s.keysEnd = next;
            return;
        }
        next = start;
    }
}

Section& Content::SectionForWriting(std::string_view section) {
    std::string folded = FoldCase(section);
    if (auto it = index_.find(folded); it != index_.end()) return sections_[it->second];
    index_.emplace(folded, sections_.size());
    Section s;
    s.heading.reserve(section.size() + 2);
    s.heading.append("[").append(section).append("]");
    s.folded = std::move(folded);
    sections_.push_back(std::move(s));
    return sections_.back();
}

bool Content::Write(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = SectionForWriting(TrimBlanks(section));
    const IndexKey indexed(key);
    key = indexed.name;
    // A line already there gets the new value; writing back the value it has as read
    // forgets the edit.
    auto replace = [&](std::uint64_t line, std::string_view stored) {
        auto it = s.replaced.find(line);
        if ((it == s.replaced.end() ? stored : std::string_view(it->second)) == value) return false;
        if (value == stored) {
            s.replaced.erase(it);
        } else if (it != s.replaced.end()) {
            it->second = value;
        } else {
            s.replaced.emplace(line, std::string(value));
        }
        return true;
    };
    if (const std::size_t offset = FindLine(s, indexed); offset != std::string_view::npos) {
        return replace(offset, KeyLineAt(Stretch(s), offset)->value);
    }
    if (const std::size_t offset = s.addedIndex.Find(s.added, indexed); offset != std::string_view::npos) {
        return replace(kAddedLine | offset, KeyLineAt(s.added, offset)->value);
    }
    if (s.added.empty()) FindKeysEnd(s);
    const std::size_t offset = s.added.size();
    s.added.append(key).append("=").append(value).append(kCrLf);
    s.addedIndex.Add(offset, indexed);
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
