#pragma once
// Text for a line of a terminal that must stay one line: its width in the terminal's columns
// rather than in bytes, and cuts that never split a character.
#include <cstddef>
#include <string_view>

namespace quavette {

// The columns UTF-8 text takes on a terminal: two for each East Asian wide or fullwidth
// character, none for a combining mark or a zero-width character, one for every other character
// and for each byte that starts no shortest-form sequence (a terminal shows one replacement
// character for it).
std::size_t TerminalColumns(std::string_view text);

// The longest start of text that takes at most `columns` columns, ending between characters.
std::string_view LeadingColumns(std::string_view text, std::size_t columns);

// The longest end of text that takes at most `columns` columns, starting at a character.
std::string_view TrailingColumns(std::string_view text, std::size_t columns);

}  // namespace quavette
