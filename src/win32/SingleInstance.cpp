#include "win32/SingleInstance.h"

#include "program/InstanceName.h"
#include "win32/Text.h"

#include <lmcons.h>

namespace quavette::win32 {

namespace {
constexpr const wchar_t* kClass = L"QuavetteInstance";
constexpr UINT kRaise = WM_APP + 1;
// The first instance makes its window a moment after its mutex: a second start made meanwhile
// looks for the window this long.
constexpr int kFindTries = 100;
constexpr DWORD kFindPause = 50;  // milliseconds

std::string UserName() {
    wchar_t buf[UNLEN + 1]{};
    DWORD n = UNLEN + 1;
    if (!::GetUserNameW(buf, &n) || n == 0) return {};
    return Utf8(std::wstring_view(buf, n - 1));
}
}  // namespace

SingleInstance::SingleInstance(const std::string& settingsFile)
    : name_(Wide(InstanceName(settingsFile, UserName()))) {}

SingleInstance::~SingleInstance() {
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
    if (mutex_) ::CloseHandle(mutex_);
}

bool SingleInstance::claim() {
    // Per session: another user on the same machine, or the same user in another session, runs
    // a copy of their own.
    const std::wstring mutexName = L"Local\\" + name_;
    mutex_ = ::CreateMutexW(nullptr, FALSE, mutexName.c_str());
    if (!mutex_) return true;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return true;
    for (int i = 0; i < kFindTries; ++i) {
        if (HWND first = ::FindWindowExW(HWND_MESSAGE, nullptr, kClass, name_.c_str())) {
            // The first instance may take the foreground for its window: this start gave it up.
            DWORD pid = 0;
            ::GetWindowThreadProcessId(first, &pid);
            if (pid) ::AllowSetForegroundWindow(pid);
            ::PostMessageW(first, kRaise, 0, 0);
            return false;
        }
        ::Sleep(kFindPause);
    }
    // The first instance holds the mutex but never answered (it is ending): this one is not
    // started beside it all the same.
    return false;
}

void SingleInstance::listen(std::function<void()> raise) {
    raise_ = std::move(raise);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    if (!::GetClassInfoExW(instance, kClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &SingleInstance::Proc;
        wc.hInstance = instance;
        wc.lpszClassName = kClass;
        ::RegisterClassExW(&wc);
    }
    hwnd_ = ::CreateWindowExW(0, kClass, name_.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (hwnd_) ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

LRESULT CALLBACK SingleInstance::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<SingleInstance*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && msg == kRaise) {
        if (self->raise_) self->raise_();
        return 0;
    }
    return ::DefWindowProcW(h, msg, wp, lp);
}

}  // namespace quavette::win32
