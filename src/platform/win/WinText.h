#pragma once
// Windows backend only: the edge between the program's narrow strings (the ANSI code page, as
// set.ini and playlists hold them) and the UTF-16 the system calls take.
#include <string>
#include <string_view>
#include <windows.h>

namespace quavette::platform::win {

// A narrow string in the ANSI code page as UTF-16.
std::wstring Widen(std::string_view text);

// UTF-16 in the ANSI code page. False when a character has no exact form there (no "best fit"
// look-alike is taken: "ł" must not become the "l" of another file); `out` then holds the text
// with "?" for each such character, for messages only.
bool Narrow(std::wstring_view text, std::string& out);
// Narrow, or empty when the text cannot be held.
std::string NarrowOrEmpty(std::wstring_view text);

// A path as the wide calls take it, also when longer than MAX_PATH: such a path is made full
// and given the "\\?\" (or "\\?\UNC\") prefix that lifts the limit. `reserve` is what the
// caller appends (as "\*" for a listing).
std::wstring SystemPath(std::string_view path, std::size_t reserve = 0);

// The code point of the ANSI code page character at s[i] and its length in bytes (two for a
// lead byte of a double-byte code page); a byte the code page does not define stands for itself
// beyond Unicode, as an invalid UTF-8 byte does on Linux.
char32_t DecodeAnsiAt(std::string_view s, std::size_t i, std::size_t& len);

// The errno value closest to a Windows error code, so callers report as on Linux.
int ErrnoOf(DWORD error);

// 100-nanosecond ticks since 1601 as seconds and nanoseconds since 1970.
void UnixTimeOf(const FILETIME& t, std::int64_t& seconds, std::int64_t& nanoseconds);

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (valid()) ::CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_;
};

// Closes a find handle when it goes out of scope.
class FindHandle {
public:
    explicit FindHandle(HANDLE h) : h_(h) {}
    ~FindHandle() {
        if (h_ != INVALID_HANDLE_VALUE) ::FindClose(h_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE h_;
};

}  // namespace quavette::platform::win
