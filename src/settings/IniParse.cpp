// Reading the settings file's bytes into a Content: only where each section starts is noted;
// its lines are read when it is first looked up.
#include "settings/IniContent.h"

#include "settings/IniLines.h"

namespace quavette::ini_detail {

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

void Content::Reindex() {
    index_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) index_.emplace(sections_[i].folded, i);
}

}  // namespace quavette::ini_detail
