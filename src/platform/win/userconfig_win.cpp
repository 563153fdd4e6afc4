#include "platform/UserConfig.h"

#include "platform/Platform.h"
#include "platform/win/WinText.h"

#include <windows.h>

#include <string>

namespace quavette::platform {

// Windows keeps per-user settings under the roaming application data folder; the XDG variable
// does not apply there, so xdgConfigHome is ignored and home stands for %APPDATA%.
std::string UserConfigDirFor(const char* /*xdgConfigHome*/, const std::string& home) {
    std::string dir = home;
    while (dir.size() > 3 && dir.back() == kSeparator) dir.pop_back();
    return dir;
}

std::string UserConfigDir() {
    wchar_t buf[32768];
    const DWORD n = ::GetEnvironmentVariableW(L"APPDATA", buf, 32768);
    if (n == 0 || n >= 32768) return {};
    return UserConfigDirFor(nullptr, win::NarrowOrEmpty(std::wstring_view(buf, n)));
}

bool FolderWritable(const std::string& dir) {
    if (dir.empty() || dir.find('\0') != std::string::npos) return false;
    // Access lists, not the read-only attribute, decide who may write a folder such as
    // Program Files: only making a file there tells. The probe goes away when closed.
    std::string probe = dir;
    if (probe.back() != kSeparator) probe += kSeparator;
    probe += ".quavette-probe-" + std::to_string(::GetCurrentProcessId());
    const HANDLE h = ::CreateFileW(win::SystemPath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

bool MakeFolders(const std::string& dir) {
    if (dir.empty() || dir.find('\0') != std::string::npos) return false;
    const std::wstring wide = win::SystemPath(dir);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::string parent = dir;
    while (parent.size() > 3 && parent.back() == kSeparator) parent.pop_back();
    const auto cut = parent.rfind(kSeparator);
    if (cut != std::string::npos && cut > 2 && !MakeFolders(parent.substr(0, cut))) return false;
    if (::CreateDirectoryW(wide.c_str(), nullptr)) return true;
    const DWORD again = ::GetFileAttributesW(wide.c_str());
    return again != INVALID_FILE_ATTRIBUTES && (again & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace quavette::platform
