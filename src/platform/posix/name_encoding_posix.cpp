#include "platform/name_encoding.h"

// Names on Linux are bytes, read as UTF-8 where they are UTF-8.
//
// Only the shortest form of a sequence is valid. An overlong form (E0 80 B6 for "6") would
// otherwise read as an ASCII character while its bytes are not digits, and the natural order
// would treat one name's "6" as a letter and another's as a number: no longer an order that a
// sort may rely on. Surrogates and code points past U+10FFFF are refused for the same reason
// (no name of a real character holds them).

namespace quavette::platform {

char32_t DecodeNonAsciiAt(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto bits = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
        len = 2;
        return (static_cast<char32_t>(b0 & 0x1F) << 6) | bits(1);
    }
    if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
        const char32_t c = (static_cast<char32_t>(b0 & 0x0F) << 12) | (bits(1) << 6) | bits(2);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            len = 3;
            return c;
        }
    }
    if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
        const char32_t c = (static_cast<char32_t>(b0 & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            len = 4;
            return c;
        }
    }
    len = 1;
    return 0x110000u + b0;  // beyond Unicode: never equal to a real character
}

}  // namespace quavette::platform
