#include "platform/Listing.h"
#include "platform/Platform.h"
#include "platform/win/WinText.h"

#include <algorithm>
#include <cwctype>

namespace quavette::platform {

namespace {

using win::FindHandle;

// A junction, a symbolic link or a mounted volume: a name standing for another place, never
// walked into or read through. Other reparse points (cloud and deduplicated files) are the file.
bool IsLink(const WIN32_FIND_DATAW& d) {
    return (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(d.dwReserved0);
}

bool IsDotOrDotDot(const wchar_t* n) { return n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)); }

// Search pattern for every entry of `dir`.
std::wstring AllIn(const std::string& dir) {
    std::wstring p = win::SystemPath(dir, 2);
    if (!p.empty() && p.back() != L'\\' && p.back() != L'/') p += L'\\';
    p += L'*';
    return p;
}

// Wildcards in a folder's path would make the search match other folders.
bool HoldsWildcard(std::string_view path) {
    return path.find_first_of("*?") != std::string_view::npos && !path.starts_with("\\\\?\\");
}

double DayOf(const FILETIME& t) {
    std::int64_t s = 0, ns = 0;
    win::UnixTimeOf(t, s, ns);
    return LocalDayNumber(s, ns);
}

// The find data of `path` itself (no listing); false when it is not there.
bool FindSelf(const std::string& path, WIN32_FIND_DATAW& d) {
    std::string trimmed = path;
    while (trimmed.size() > 3 && (trimmed.back() == '\\' || trimmed.back() == '/')) trimmed.pop_back();
    FindHandle h(::FindFirstFileExW(win::SystemPath(trimmed).c_str(), FindExInfoBasic, &d, FindExSearchNameMatch,
                                    nullptr, 0));
    return h.valid();
}

}  // namespace

double LocalDayNumber(std::int64_t seconds, std::int64_t nanoseconds) {
    // The offset in force at that instant, daylight saving included, as the system's time zone
    // rules give it for that date.
    const std::int64_t ticks = (seconds * 10000000) + 116444736000000000LL;
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
    SYSTEMTIME utc{}, local{};
    std::int64_t offset = 0;
    if (ticks >= 0 && ::FileTimeToSystemTime(&ft, &utc) && ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        FILETIME lt{};
        if (::SystemTimeToFileTime(&local, &lt)) {
            const std::int64_t lticks =
                static_cast<std::int64_t>((static_cast<std::uint64_t>(lt.dwHighDateTime) << 32) | lt.dwLowDateTime);
            offset = (lticks - ticks) / 10000000;
        }
    }
    return DayNumberWithOffset(seconds, nanoseconds, offset);
}

double NowLocalDayNumber() {
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    return DayOf(now);
}

bool ListFolder(const std::string& dir, const std::vector<std::string>& patterns, FolderListing& out,
                unsigned flags) {
    ClearListing(out);
    if (dir.empty() || HoldsWildcard(dir)) return false;
    if (flags & kNoFollowLast) {
        WIN32_FIND_DATAW self{};
        // A drive root has no find data of its own and is never a link.
        if (FindSelf(dir, self) && IsLink(self)) return false;
    }
    WIN32_FIND_DATAW d{};
    FindHandle h(::FindFirstFileExW(AllIn(dir).c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH));
    // Only an empty drive root has no entries at all, not even "." and "..".
    if (!h.valid()) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    const bool wantFolders = (flags & kListFolders) != 0;
    const PatternMatcher matcher(patterns);
    std::string name;
    do {
        if (IsDotOrDotDot(d.cFileName)) continue;
        // A name the code page cannot hold keeps "?" in place of each such character: a folder
        // so named is not walked (its path would be wrong), a file is listed so the caller can
        // report it (NameLost).
        const bool held = win::Narrow(d.cFileName, name);
        if (held && name == out.watched) out.watchedPresence = Presence::Unknown;
        if (IsLink(d)) continue;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (wantFolders && held) out.folders.push_back(name);
            continue;
        }
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) continue;
        const int mask = matcher.First(name);
        if (mask < 0) continue;
        ListedFile& f = AddListedFile(out, name);
        f.mask = mask;
        f.status.attributes = AttributesFromWindows(d.dwFileAttributes);
        // The find data carries the status already; leaving it out saves nothing here.
        if (flags & kNoFileStatus) {
            f.status.attributes &= static_cast<std::uint8_t>(~kAttrReadOnly);
            continue;
        }
        f.status.size = (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
        f.status.creationTime = DayOf(d.ftCreationTime);
        f.status.lastWriteTime = DayOf(d.ftLastWriteTime);
        f.status.lastAccessTime = DayOf(d.ftLastAccessTime);
    } while (::FindNextFileW(h.get(), &d));

    SortListing(out, flags);
    return true;
}

bool ListFolder(const FolderHandle& dir, const std::vector<std::string>& patterns, FolderListing& out,
                unsigned flags) {
    // The held folder cannot be renamed or swapped (FolderFiles.h), so its final path names it.
    ClearListing(out);
    if (!dir.IsOpen()) return false;
    std::wstring buf(32768, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(dir.Get()), buf.data(), 32768,
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= 32768) return false;
    buf.resize(n);
    std::string path;
    if (!win::Narrow(buf, path)) return false;
    return ListFolder(path, patterns, out, flags & ~kNoFollowLast);
}

std::string CanonicalFolder(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return {};
    // The system makes the path full: current folder and drive, "/" as "\", "." and "..".
    const std::wstring wide = win::Widen(path);
    const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0) return {};
    std::wstring full(need, L'\0');
    const DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
    if (got == 0 || got >= need) return {};
    full.resize(got);

    // The root stays as the system gave it: "C:\" (letter in capitals) or "\\server\share\".
    std::size_t rootEnd = 0;
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
        full[0] = static_cast<wchar_t>(std::towupper(full[0]));
        rootEnd = 3;
    } else if (full.starts_with(L"\\\\") && !full.starts_with(L"\\\\?\\") && !full.starts_with(L"\\\\.\\")) {
        const std::size_t server = full.find(L'\\', 2);
        if (server == std::wstring::npos) return {};
        const std::size_t share = full.find(L'\\', server + 1);
        rootEnd = share == std::wstring::npos ? full.size() : share + 1;
        if (share == std::wstring::npos) full += L'\\', rootEnd = full.size();
    } else {
        return {};
    }
    std::string result = win::NarrowOrEmpty(std::wstring_view(full).substr(0, rootEnd));
    if (result.empty()) return {};
    if (::GetFileAttributesW(full.substr(0, rootEnd).c_str()) == INVALID_FILE_ATTRIBUTES) return {};

    // Each name as stored: the search gives the stored spelling of a name typed in another case
    // (or its short form), and the one folder a pattern names.
    std::size_t pos = rootEnd;
    while (pos < full.size()) {
        std::size_t end = full.find(L'\\', pos);
        if (end == std::wstring::npos) end = full.size();
        const std::wstring typed = full.substr(pos, end - pos);
        pos = end + 1;
        if (typed.empty()) continue;
        std::string typedNarrow;
        if (!win::Narrow(typed, typedNarrow)) return {};
        std::string here = result;
        if (here.back() != '\\') here += '\\';
        WIN32_FIND_DATAW d{};
        FindHandle h(::FindFirstFileExW(win::SystemPath(here + typedNarrow).c_str(), FindExInfoBasic, &d,
                                        FindExSearchNameMatch, nullptr, 0));
        if (!h.valid()) return {};
        int matches = 0;
        std::string hit;
        do {
            if (IsDotOrDotDot(d.cFileName) || !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            std::string stored;
            if (!win::Narrow(d.cFileName, stored)) continue;
            // Our patterns, not the system's: its "*.*" and short-name matches differ.
            if (typedNarrow.find_first_of("*?") != std::string::npos && !MatchesPattern(stored, typedNarrow)) continue;
            if (++matches == 1) hit = stored;
        } while (::FindNextFileW(h.get(), &d));
        if (matches != 1) return {};
        result = here + hit;
    }
    return result;
}

}  // namespace quavette::platform
