#include "settings/IniContent.h"

#include "settings/IniText.h"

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

Line ParseBodyLine(std::string_view text) {
    auto eq = text.find('=');
    if (eq == std::string_view::npos || TrimLeft(text).starts_with(';')) return {std::string(text), {}, false};
    return {std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)), true};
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

void AppendLine(std::string& out, std::string_view line) {
    out.append(line);
    out.append("\r\n");
}

}  // namespace

Content Content::Parse(std::string_view bytes) {
    Content c;
    // An editor saving "UTF-8 with BOM" puts it before the first line, where it would hide that
    // line's heading.
    if (bytes.starts_with(kByteOrderMark)) {
        c.byteOrderMark_ = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    while (!bytes.empty()) {
        // A lone CR ends a line too: a value read with a line break in it could never be
        // written back, and every handler that rewrites it would fail half-way.
        auto end = bytes.find_first_of("\r\n");
        std::string_view line = bytes.substr(0, end);
        std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end != std::string_view::npos && bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
        bytes.remove_prefix(next);

        std::string_view trimmed = TrimLeft(line);
        if (IsHeading(trimmed)) {
            c.sections_.push_back({std::string(line), FoldCase(HeadingName(trimmed)), {}, {}, {}});
        } else if (c.sections_.empty()) {
            c.preamble_.emplace_back(line);
        } else {
            c.sections_.back().body.push_back(ParseBodyLine(line));
        }
    }
    for (Section& s : c.sections_) FinishSection(s);
    c.Reindex();
    return c;
}

std::string Content::Serialize() const {
    std::string out;
    if (byteOrderMark_) out.append(kByteOrderMark);
    for (const std::string& line : preamble_) AppendLine(out, line);
    for (const Section& s : sections_) {
        AppendLine(out, s.heading);
        for (const Line& line : s.body) {
            out.append(line.head);
            if (line.isKey) {
                out.push_back('=');
                out.append(line.value);
            }
            out.append("\r\n");
        }
        for (const std::string& line : s.tail) AppendLine(out, line);
    }
    return out;
}

const Section* Content::FindSection(std::string_view section) const {
    auto it = index_.find(FoldCase(TrimBlanks(section)));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

const std::string* Content::Find(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    auto it = s->keys.find(FoldCase(TrimBlanks(key)));
    return it == s->keys.end() ? nullptr : &s->body[it->second].value;
}

std::vector<std::string> Content::SectionValues(std::string_view section) const {
    std::vector<std::string> lines;
    const Section* s = FindSection(section);
    if (!s) return lines;
    lines.reserve(s->keys.size());
    for (const Line& line : s->body) {
        if (!line.isKey) continue;
        std::string_view key = TrimBlanks(line.head);
        // A key standing twice reads, like ReadString, the value of its first line.
        const std::string& value = s->body[s->keys.at(FoldCase(key))].value;
        std::string entry(key);
        entry.push_back('=');
        entry.append(CleanValue(value));
        lines.push_back(std::move(entry));
    }
    return lines;
}

Section& Content::SectionForWriting(std::string_view section) {
    std::string folded = FoldCase(section);
    if (auto it = index_.find(folded); it != index_.end()) return sections_[it->second];
    index_.emplace(folded, sections_.size());
    sections_.push_back({"[" + std::string(section) + "]", std::move(folded), {}, {}, {}});
    return sections_.back();
}

bool Content::Write(std::string_view section, std::string_view key, std::string_view value) {
    Section& s = SectionForWriting(TrimBlanks(section));
    key = TrimBlanks(key);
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
