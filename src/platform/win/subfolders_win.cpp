#include "platform/Subfolders.h"

#include "platform/Listing.h"
#include "platform/win/WinText.h"

#include <algorithm>

namespace quavette::platform {

bool ListSubfolders(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    if (dir.empty() || dir.find_first_of("*?") != std::string::npos) return false;
    std::wstring pattern = win::SystemPath(dir, 2);
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW d{};
    // Folders only where the file system can tell; junctions and links to folders count too.
    win::FindHandle h(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &d, FindExSearchLimitToDirectories,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!h.valid()) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    std::string name;
    do {
        if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const std::wstring_view n(d.cFileName);
        if (n == L"." || n == L"..") continue;
        // A folder the code page cannot name could not be opened by its narrow path.
        if (win::Narrow(n, name)) names.push_back(name);
    } while (::FindNextFileW(h.get(), &d));
    std::sort(names.begin(), names.end(), NaturalLess{});
    return true;
}

bool IsFolder(const std::string& path) {
    if (path.find_first_of("*?") != std::string::npos) return false;
    const DWORD a = ::GetFileAttributesW(win::SystemPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace quavette::platform
