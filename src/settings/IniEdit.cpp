// Writing values into a Content: kept beside the section's stretch as read (a replaced value by
// its line, a new key after the section's last key line), never by splitting the stretch.
#include "settings/IniContent.h"

#include "settings/IniLines.h"

namespace quavette::ini_detail {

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

}  // namespace quavette::ini_detail
