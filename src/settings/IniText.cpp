/*
 * Implements the text rules declared in IniText.h: ASCII-only case folding, trimming of blanks,
 * quote stripping for stored values, and integer parsing. ParseInteger uses hexadecimal when a
 * prefix is found and decimal otherwise. Both parsers build the number in a 64-bit value and
 * refuse the text as soon as it leaves its range, so no step can overflow.
 */
#include "settings/IniText.h"

#include <limits>

namespace quavette::ini_detail {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text after a hexadecimal prefix, or nullopt when it has none.
std::optional<std::string_view> AfterHexPrefix(std::string_view text) {
    // A match with nothing after it, as in "$" alone, still counts as prefixed, so ParseHex
    // refuses it instead of falling through to decimal.
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(prefix)) return text.substr(prefix.size());
    }
    return std::nullopt;
}

std::optional<std::int32_t> ParseHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        n = n * 16 + static_cast<std::uint64_t>(d);
        // Checked after each digit. Leading zeros add nothing, so "000FF" passes, while
        // "1FFFFFFFF" passes 2^32-1 at its ninth digit and is refused.
        if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    // The cast to signed wraps modulo 2^32, so "FFFFFFFF" gives 4294967295 and then -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // A lone sign leaves no digits and gives no value.
    if (text.empty()) return std::nullopt;
    // The magnitude may reach 2^31 for the most negative number.
    const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
    std::int64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
        // "-2147483648" reaches 2147483648, which equals the negative limit, and negates to
        // INT32_MIN. "2147483648" without a sign is over the limit and is refused.
        if (n > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -n : n);
}

}  // namespace

std::string FoldCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view CleanValue(std::string_view stored) {
    std::string_view v = TrimBlanks(stored);
    // A lone quote (size 1) is kept as it is, and "''" becomes the empty text.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    if (auto digits = AfterHexPrefix(text)) return ParseHex(*digits);
    return ParseDecimal(text);
}

}  // namespace quavette::ini_detail
