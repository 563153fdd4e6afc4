#include "win32/HandOver.h"

#include <stdexcept>

namespace quavette::win32 {

namespace {
constexpr const wchar_t* kClass = L"QuavetteHandOver";
constexpr UINT kPrompt = WM_APP + 1;
constexpr UINT_PTR kTurnTimer = 1;
}  // namespace

Win32HandOver::Win32HandOver() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    if (!::GetClassInfoExW(instance, kClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Win32HandOver::Proc;
        wc.hInstance = instance;
        wc.lpszClassName = kClass;
        ::RegisterClassExW(&wc);
    }
    hwnd_ = ::CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!hwnd_) throw std::runtime_error("Could not create the hand-over window");
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32HandOver::~Win32HandOver() {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
}

void Win32HandOver::TaskQueued() {
    if (prompted_.exchange(true)) return;
    ::PostMessageW(hwnd_, kPrompt, 0, 0);
}

LRESULT CALLBACK Win32HandOver::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Win32HandOver*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && msg == kPrompt) {
        // Cleared first: a task queued from here on prompts again, so none is left waiting.
        self->prompted_.store(false);
        ::SetTimer(h, kTurnTimer, 0, nullptr);
        return 0;
    }
    if (self && msg == WM_TIMER && wp == kTurnTimer) {
        ::KillTimer(h, kTurnTimer);
        self->serve();
        return 0;
    }
    return ::DefWindowProcW(h, msg, wp, lp);
}

void Win32HandOver::serve() {
    if (serving_) {
        // The outer turn goes on when the box's own loop has ended.
        return;
    }
    serving_ = true;
    // Nothing escapes: each task's outcome goes to its caller or is dropped.
    const bool more = RunUntil(std::chrono::steady_clock::now() + kTurnBudget);
    serving_ = false;
    if (more || Pending() > 0) ::SetTimer(hwnd_, kTurnTimer, 0, nullptr);
}

}  // namespace quavette::win32
