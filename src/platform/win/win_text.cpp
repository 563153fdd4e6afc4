/*
 * Converts between the program's narrow text, kept in the system's ANSI code page, and the wide
 * strings of the Windows API, and serves the other Windows files with helpers built on that. Widen
 * feeds SystemPath, which gives long paths the "\\?\" form, and Utf8Of, which re-encodes narrow
 * text as UTF-8. Narrow reports lost characters, and NarrowOrEmpty turns a lossy result into an
 * empty string. ErrnoOf maps Windows error codes to errno values, DecodeAnsiAt reads one code-page
 * character, and UnixTimeOf converts file times.
 */
#include "platform/win/WinText.h"
#include "platform/Platform.h"

#include <array>
#include <cerrno>

namespace quavette::platform::win {

// The first call only measures the output length. If that call fails (n <= 0), the result is
// empty.
std::wstring Widen(std::string_view text) {
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Returns false when a character has no equivalent in the code page; outside UTF-8, `out` then
// holds '?' in its place.
bool Narrow(std::wstring_view text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    // A UTF-8 ANSI code page (a Windows option) holds every character but refuses the
    // no-best-fit flag and the default-character report.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lost = FALSE;
    BOOL* lostOut = utf8 ? nullptr : &lost;
    const char* fill = utf8 ? nullptr : "?";
    const int n = ::WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr, 0, fill, lostOut);
    // On failure `out` gets one '?' per wide unit, so it is never left empty for non-empty input.
    if (n <= 0) {
        // Only a lone surrogate half makes the UTF-8 conversion fail.
        out.assign(text.size(), '?');
        return false;
    }
    out.resize(static_cast<std::size_t>(n));
    ::WideCharToMultiByte(CP_ACP, flags, text.data(), size, out.data(), n, fill, lostOut);
    return !lost;
}

// Callers get either a faithful name or nothing, never one with '?' standing in for a lost
// character.
std::string NarrowOrEmpty(std::wstring_view text) {
    std::string out;
    return Narrow(text, out) ? out : std::string();
}

// `reserve` counts characters a caller will append, such as the two of "\*" in ListSubfolders.
// With MAX_PATH 260, a 250-character path plus 2 stays as it is (252 < 259), while 258 plus 2
// becomes a full "\\?\" path. Any failure of GetFullPathNameW returns the widened path unchanged.
std::wstring SystemPath(std::string_view path, std::size_t reserve) {
    std::wstring wide = Widen(path);
    if (wide.size() + reserve < MAX_PATH - 1 || wide.starts_with(L"\\\\?\\")) return wide;
    const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0) return wide;
    std::wstring full(need, L'\0');
    const DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
    if (got == 0 || got >= need) return wide;
    full.resize(got);
    if (full.starts_with(L"\\\\?\\")) return full;
    // A UNC path "\\server\share" becomes "\\?\UNC\server\share".
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Any error not listed falls to EIO.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS: return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_PARAMETER: return EINVAL;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        default: return EIO;
    }
}

// Sets `len` to 1 or 2. A lead byte at the string's end, or a pair that fails to convert, is read
// as a single byte.
char32_t DecodeAnsiAt(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The code page's single bytes, looked up once: letters are compared by the thousand.
    static const std::array<char32_t, 256> single = [] {
        std::array<char32_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            wchar_t w = 0;
            // A byte the code page cannot map gets 0x110000 + b, above every Unicode code point.
            // Such bytes then differ from each other and from every real character.
            t[b] = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &c, 1, &w, 1) == 1 ? w : 0x110000u + b;
        }
        return t;
    }();
    if (::IsDBCSLeadByte(b0) && i + 1 < s.size()) {
        wchar_t w = 0;
        if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, s.data() + i, 2, &w, 1) == 1) {
            len = 2;
            return w;
        }
    }
    len = 1;
    return single[b0];
}

// FILETIME counts 100 ns ticks. Five ticks before 1970 give sinceUnix -5, rest 9999995, seconds -1
// and nanoseconds 999999500, so nanoseconds is never negative.
void UnixTimeOf(const FILETIME& t, std::int64_t& seconds, std::int64_t& nanoseconds) {
    // 11644473600 seconds lie between 1 January 1601 and 1 January 1970.
    const std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    const std::int64_t sinceUnix = ticks - 116444736000000000LL;
    seconds = sinceUnix / 10000000;
    std::int64_t rest = sinceUnix % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    nanoseconds = rest * 100;
}

}  // namespace quavette::platform::win

namespace quavette::platform {

// Goes through UTF-16 because no direct conversion from the ANSI page exists. A failing conversion
// yields an empty string.
std::string Utf8Of(std::string_view text) {
    const std::wstring wide = win::Widen(text);
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace quavette::platform
