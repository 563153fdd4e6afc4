// Writing a Content out: each section's stretch as read, its added lines and its replaced values
// put together piece by piece; and what follows from those same pieces (the content rebased on
// what it wrote, whether it only leaves lines of the file out).
#include "settings/IniContent.h"

#include "settings/IniLines.h"

namespace quavette::ini_detail {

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

}  // namespace quavette::ini_detail
