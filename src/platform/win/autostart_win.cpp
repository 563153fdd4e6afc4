#include "platform/Autostart.h"

#include "platform/win/WinText.h"

namespace quavette::platform {

EAutostartError::EAutostartError(std::string_view name)
    : std::runtime_error("Failed to set data for '" + std::string(name) + "'") {}

// The Run key of the current user, not of the machine: writing HKEY_LOCAL_MACHINE takes an
// administrator, and the choice is this user's own, as the autostart folder is on Linux.
std::string UserStartUpPlace() { return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"; }

void RegisterAutostart(const std::string& place, std::string_view name, const std::string& executable) {
    // Only a full path, and only one the code page holds exactly, starts the right program.
    const bool full = executable.size() > 2 && (executable[1] == ':' || executable.starts_with("\\\\"));
    if (!full || executable.find_first_of("\"*?\r\n") != std::string::npos || executable.find('\0') != std::string::npos) {
        throw EAutostartError(name);
    }
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, win::Widen(place).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        throw EAutostartError(name);
    }
    // The value is a command line: quoted, so a path with spaces ("C:\Program Files\...") is
    // never read as a shorter program path followed by arguments.
    const std::wstring command = L"\"" + win::Widen(executable) + L"\"";
    const LSTATUS set = ::RegSetValueExW(key, win::Widen(name).c_str(), 0, REG_SZ,
                                         reinterpret_cast<const BYTE*>(command.c_str()),
                                         static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    if (set != ERROR_SUCCESS) throw EAutostartError(name);
}

bool UnregisterAutostart(const std::string& place, std::string_view name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, win::Widen(place).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    const LSTATUS removed = ::RegDeleteValueW(key, win::Widen(name).c_str());
    ::RegCloseKey(key);
    return removed == ERROR_SUCCESS;
}

}  // namespace quavette::platform
