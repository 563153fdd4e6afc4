#pragma once
// Text rules of the settings file that do not depend on where a value is stored: how names
// are compared, how a stored value is cleaned up for reading, and how numbers are read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quavette::ini_detail {

// Names of sections and keys, not folders (the catalogue has its own rule for those, which
// may change without touching how set.ini matches its names).
// Lower-cases ASCII letters only. Bytes of 0x80 and above are kept as they are, whatever the
// locale says, so a name in any 8-bit code page is matched byte for byte apart from A-Z.
std::string FoldCase(std::string_view name);

// The text without leading and trailing blanks (spaces and tabs).
std::string_view TrimBlanks(std::string_view text);

// A stored value as reading returns it: trimmed, then without one pair of surrounding quotes
// when it begins and ends with the same quotation mark (single or double).
std::string_view CleanValue(std::string_view stored);

// A decimal number with optional sign in the range of int32, or a hexadecimal number of at most
// 32 bits after one of the prefixes "$", "x", "X", "0x", "0X" (its bits taken as int32, so
// 0xFF00000F reads as a negative system colour); anything else gives no value.
std::optional<std::int32_t> ParseInteger(std::string_view text);

}  // namespace quavette::ini_detail
