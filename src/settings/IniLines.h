#pragma once
// How the settings file's text falls into lines, headings and key lines: what the parser, the
// writer, the lookups and the key index of IniContent read alike. Private to src/settings/.
#include "settings/IniText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace quavette::ini_detail {

inline std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// A section starts with a line holding its name in square brackets; "[T" without its closing
// bracket is an ordinary line of the section it stands in.
inline bool IsHeading(std::string_view trimmedLine) {
    return trimmedLine.starts_with('[') && trimmedLine.find(']') != std::string_view::npos;
}

// The name inside "[name]".
inline std::string_view HeadingName(std::string_view trimmedLine) {
    std::string_view inside = trimmedLine.substr(1);
    return TrimBlanks(inside.substr(0, inside.find(']')));
}

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct LineEnd {
    std::size_t end;   // where the line's text ends
    std::size_t next;  // where the next line starts
    bool crlf;         // ended by CR LF
};

// A lone CR ends a line too: a value read with a line break in it could never be written back,
// and every handler that rewrites it would fail half-way.
inline LineEnd EndOfLine(std::string_view text, std::size_t pos) {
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

inline std::optional<KeyLine> AsKeyLine(std::string_view line) {
    auto eq = line.find('=');
    if (eq == std::string_view::npos || TrimLeft(line).starts_with(';')) return std::nullopt;
    return KeyLine{TrimBlanks(line.substr(0, eq)), line.substr(eq + 1)};
}

// The key line starting at offset (up to its line's end).
inline std::optional<KeyLine> KeyLineAt(std::string_view text, std::size_t offset) {
    const LineEnd e = EndOfLine(text, offset);
    return AsKeyLine(text.substr(offset, e.end - offset));
}

inline char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool SameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Offsets in a key index are 32-bit; a longer stretch is searched line by line.
inline constexpr std::size_t kIndexableSize = std::numeric_limits<std::uint32_t>::max() - 1;

inline constexpr std::string_view kCrLf = "\r\n";

}  // namespace quavette::ini_detail
