#include "platform/Opener.h"
#include "platform/Platform.h"
#include "platform/win/WinText.h"

#include <shellapi.h>

#include <vector>

namespace quavette::platform {

namespace {

// The system reads a path only up to its first NUL: such a path would name another file.
bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// A narrow path with a wildcard names no one file on Windows (and "?" marks a lost name).
bool Unusable(const std::string& path) { return HoldsNul(path) || path.find_first_of("*?") != std::string::npos; }

}  // namespace

std::string ExecutablePath() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) return win::NarrowOrEmpty(std::wstring_view(buf.data(), n));
        buf.resize(buf.size() * 2);
        if (buf.size() > 65536) return {};
    }
}

bool RemoveFile(const std::string& path) {
    return !Unusable(path) && ::DeleteFileW(win::SystemPath(path).c_str()) != 0;
}

std::string MainRoot() {
    wchar_t buf[MAX_PATH];
    const UINT n = ::GetSystemWindowsDirectoryW(buf, MAX_PATH);
    if (n >= 3 && n < MAX_PATH && buf[1] == L':') return std::string(1, static_cast<char>(buf[0])) + ":\\";
    return "C:\\";
}

std::string CurrentDir() {
    const DWORD need = ::GetCurrentDirectoryW(0, nullptr);
    if (need == 0) return {};
    std::wstring buf(need, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(need, buf.data());
    if (got == 0 || got >= need) return {};
    buf.resize(got);
    return win::NarrowOrEmpty(buf);
}

bool SetCurrentDir(const std::string& path) {
    return !Unusable(path) && ::SetCurrentDirectoryW(win::Widen(path).c_str()) != 0;
}

std::string HomeDir() {
    wchar_t buf[32768];
    const DWORD n = ::GetEnvironmentVariableW(L"USERPROFILE", buf, 32768);
    if (n == 0 || n >= 32768) return {};
    std::string home = win::NarrowOrEmpty(std::wstring_view(buf, n));
    while (home.size() > 3 && home.back() == kSeparator) home.pop_back();
    return home;
}

bool StderrIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

namespace {

class ShellOpener final : public IOpener {
public:
    bool Open(const std::string& target, const std::string& workingDir) override {
        if (HoldsNul(target) || HoldsNul(workingDir)) return false;
        const std::wstring file = win::Widen(target);
        const std::wstring dir = win::Widen(workingDir);
        // The default verb (null) is what a double click in Explorer does. The shell starts the
        // program and returns; a value above 32 means it was started.
        const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
            nullptr, nullptr, file.c_str(), nullptr, dir.empty() ? nullptr : dir.c_str(), SW_SHOWNORMAL));
        return result > 32;
    }
};

}  // namespace

IOpener& SystemOpener() {
    static ShellOpener opener;
    return opener;
}

// Left to the process heap's own rules, which a program does not set.
void KeepFreedMemory() {}

bool IsFullPath(std::string_view path) {
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/') &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    const bool share = path.size() > 2 && path.starts_with("\\\\") && path[2] != '\\';
    return drive || share;
}

std::string PathRoot(std::string_view path) {
    if (!IsFullPath(path)) return {};
    if (path[1] == ':') return std::string(1, path[0]) + ":\\";
    // "\\SERVER\SHARE\": the share is part of the root, as a drive letter is.
    const std::size_t server = path.find('\\', 2);
    if (server == std::string_view::npos) return std::string(path) + '\\';
    const std::size_t share = path.find('\\', server + 1);
    return share == std::string_view::npos ? std::string(path) + '\\' : std::string(path.substr(0, share + 1));
}

// A character outside the ANSI code page comes back from the wide calls as "?", which no
// Windows name holds.
bool NameLost(std::string_view name) { return name.find('?') != std::string_view::npos; }

}  // namespace quavette::platform
