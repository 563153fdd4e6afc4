#include "platform/name_encoding.h"
#include "platform/win/WinText.h"

// Names on Windows reach the program in the ANSI code page (win_text.cpp).

namespace quavette::platform {

char32_t DecodeNonAsciiAt(std::string_view s, std::size_t i, std::size_t& len) { return win::DecodeAnsiAt(s, i, len); }

}  // namespace quavette::platform
