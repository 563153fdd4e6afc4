#pragma once
// Between the portable listing rules and each backend; no contract of the core. Names are the
// system's narrow strings: UTF-8 bytes on Linux, the ANSI code page on Windows.
#include <cstddef>
#include <string_view>

namespace quavette::platform {

// The code point of the character starting with the byte s[i] (not ASCII) and its length in
// bytes. A byte that does not start a valid sequence stands for itself, as a value beyond Unicode
// that no real letter has, so every name has a decoding.
char32_t DecodeNonAsciiAt(std::string_view s, std::size_t i, std::size_t& len);

}  // namespace quavette::platform
