#include "platform/ScanLock.h"

#include "platform/win/WinText.h"

namespace quavette::platform {
namespace {

// The lock lives on a file of its own beside the settings file, which is replaced at every
// write (a lock on it would stay with the old file). The settings file's final path, when it
// exists, so that two names of one file (a link, a short name, a relative path) share the lock;
// names differing only in case already share it, as the file system ignores case.
std::wstring LockPathFor(const std::string& settingsPath) {
    std::wstring real = win::SystemPath(settingsPath);
    win::Handle h(::CreateFileW(real.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.valid()) {
        wchar_t buf[32768];
        const DWORD n = ::GetFinalPathNameByHandleW(h.get(), buf, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n > 0 && n < 32768) real.assign(buf, n);
    } else {
        const DWORD need = ::GetFullPathNameW(real.c_str(), 0, nullptr, nullptr);
        std::wstring full(need, L'\0');
        const DWORD got = need ? ::GetFullPathNameW(real.c_str(), need, full.data(), nullptr) : 0;
        if (got > 0 && got < need) real.assign(full.c_str(), got);
    }
    const auto cut = real.find_last_of(L"\\/");
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : real.substr(0, cut + 1);
    const std::wstring name = cut == std::wstring::npos ? real : real.substr(cut + 1);
    return folder + L"." + name + L".lock";
}

}  // namespace

ScanLock::Result ScanLock::Acquire(const std::string& settingsPath) {
    Release();
    if (settingsPath.empty() || settingsPath.find('\0') != std::string::npos ||
        settingsPath.find_first_of("*?") != std::string::npos) {
        return Result::Failed;
    }
    // FILE_FLAG_OPEN_REPARSE_POINT: a link planted under the lock's name is opened itself, never
    // followed to create or open a file elsewhere; the file is never written, only locked.
    const std::wstring lockPath = LockPathFor(settingsPath);
    HANDLE h = ::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        h = ::CreateFileW(lockPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) return Result::Failed;
    OVERLAPPED at{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Result::Busy : Result::Failed;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return Result::Held;
}

void ScanLock::Release() {
    if (handle_ == kNone) return;
    // Closing the handle drops the lock; the file stays, as on Linux.
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
}

}  // namespace quavette::platform
