#pragma once
// The windows' edge between the program's strings and the screen's: the catalogue, set.ini and
// the core's messages are in the ANSI code page, as the Windows backend keeps them; the windows
// show UTF-16 (the W functions).
#include <windows.h>

#include <string>
#include <string_view>

namespace quavette::win32 {

// A string in the ANSI code page as UTF-16.
inline std::wstring Wide(std::string_view text) {
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

}  // namespace quavette::win32
