/*
 * A small popup that says "Please wait" over its owner without taking the activation, in two
 * forms. The blocked form disables the owner for the box's whole life. The counting form polls a
 * count function every 200 milliseconds into a label and offers a Cancel button that calls the
 * cancel function at most once. Both constructors go through build, which ties the object to its
 * window through GWLP_USERDATA so Proc can reach it. The destructor clears that pointer before
 * destroying the window, so Proc finds null rather than a dead object.
 */
#include "win32/WaitWindow.h"

#include <algorithm>
#include <stdexcept>

namespace quavette::win32 {

namespace {
constexpr const wchar_t* kClass = L"QuavetteWait";
constexpr int kWidth = 271;
constexpr int kHeight = 63;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kCancelId = 2;  // IDCANCEL
constexpr UINT_PTR kCountTimer = 1;
constexpr UINT kCountInterval = 200;  // milliseconds
// The widest count the box makes room for, so that it does not change size as the count grows.
constexpr const wchar_t* kWidestCount = L"Folders searched: 8888888    Playlists written: 8888888";

// Creates a visible child with the given class, style and id and hands it the font without a
// redraw; when creation fails the null handle comes back and no font is sent.
HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, RECT r, int id, HFONT font) {
    HWND h = ::CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               ::GetModuleHandleW(nullptr), nullptr);
    if (h) ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return h;
}

// Returns the text's width in pixels under the font, restoring the window DC's old object before
// releasing it.
int TextWidth(HWND h, HFONT font, const wchar_t* text) {
    HDC dc = ::GetDC(h);
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(h, dc);
    return size.cx;
}
}  // namespace

WaitWindow::WaitWindow(HWND owner) { build(owner, true); }

WaitWindow::WaitWindow(HWND owner, std::function<std::wstring()> count, std::function<void()> cancel)
    : count_(std::move(count)), cancel_(std::move(cancel)) {
    build(owner, false);
}

void WaitWindow::build(HWND owner, bool blocked) {
    owner_ = owner;
    blocked_ = blocked;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    // The class is registered by the first box only; every later box finds it and reuses it.
    if (!::GetClassInfoExW(instance, kClass, &wc)) {
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &WaitWindow::Proc;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_WAIT);
        wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = kClass;
        ::RegisterClassExW(&wc);
    }
    font_ = MakeFont(FontSpec{L"MS Sans Serif", 8, 0, DEFAULT_CHARSET, false, false});
    hwnd_ = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClass, L"Please wait", WS_POPUP | WS_BORDER, 0, 0,
                              kWidth, kHeight, owner, nullptr, instance, nullptr);
    if (!hwnd_) throw std::runtime_error("Could not create the wait window");
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    int width = kWidth, height = kHeight;
    if (count_) {
        // At least kWidth wide, widened to fit the widest count plus four margins, so a growing
        // count never needs a resize.
        width = std::max(kWidth, TextWidth(hwnd_, font_.get(), kWidestCount) + 4 * kMargin);
        height = kMargin + 13 + 6 + 13 + kMargin + kButtonHeight + kMargin;
        Child(hwnd_, L"STATIC", L"Please wait...", SS_CENTER, RECT{kMargin, kMargin, width - kMargin, kMargin + 13}, -1,
              font_.get());
        countLabel_ = Child(hwnd_, L"STATIC", L"", SS_CENTER | SS_NOPREFIX,
                            RECT{kMargin, kMargin + 19, width - kMargin, kMargin + 32}, -1, font_.get());
        // The button is centred: at width 271 its left edge is (271 - 75) / 2 = 98 and its top is
        // 81 - 8 - 25 = 48.
        const int bx = (width - kButtonWidth) / 2, by = height - kMargin - kButtonHeight;
        Child(hwnd_, L"BUTTON", L"Cancel", BS_PUSHBUTTON, RECT{bx, by, bx + kButtonWidth, by + kButtonHeight}, kCancelId,
              font_.get());
    } else {
        Child(hwnd_, L"STATIC", L"", SS_ETCHEDFRAME, RECT{kMargin, kMargin, kWidth - kMargin, kHeight - kMargin}, -1,
              font_.get());
        Child(hwnd_, L"STATIC", L"Please wait...", SS_CENTER, RECT{kMargin + 2, 24, kWidth - kMargin - 2, 37}, -1,
              font_.get());
    }
    // Centred over the owner.
    RECT o{};
    if (owner) ::GetWindowRect(owner, &o);
    // Without an owner the box is centred on the primary screen instead.
    const int x = owner ? o.left + (o.right - o.left - width) / 2 : (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = owner ? o.top + (o.bottom - o.top - height) / 2 : (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    ::SetWindowPos(hwnd_, HWND_TOP, x, y, width, height, SWP_NOACTIVATE);
    // Only the blocked form disables the owner; the counting form leaves it taking input.
    if (blocked_ && owner_) ::EnableWindow(owner_, FALSE);
    // Fills the count label before the first show so it does not appear empty; the blocked form
    // returns at once.
    update();
    ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd_);
    // The timer runs for the counting form only and dies with the window.
    if (count_) ::SetTimer(hwnd_, kCountTimer, kCountInterval, nullptr);
}

WaitWindow::~WaitWindow() {
    // The owner takes its input back before the box goes, so the system gives it the activation
    // rather than to another program's window.
    if (blocked_ && owner_) ::EnableWindow(owner_, TRUE);
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

void WaitWindow::update() {
    if (!count_ || !countLabel_) return;
    std::wstring now = count_();
    // An unchanged count is not set again, sparing the label a repaint every tick.
    if (now == shown_) return;
    shown_ = std::move(now);
    ::SetWindowTextW(countLabel_, shown_.c_str());
}

LRESULT CALLBACK WaitWindow::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<WaitWindow*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
    switch (msg) {
    // Clicks never activate the box, so the owner keeps the activation even when Cancel is
    // pressed.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_TIMER:
        // self is null once the destructor has cleared it.
        if (self && wp == kCountTimer) self->update();
        return 0;
    case WM_COMMAND:
        // Only a click on Cancel counts, and only while cancel_ still holds the callback; lp is
        // the button's own handle.
        if (self && LOWORD(wp) == kCancelId && HIWORD(wp) == BN_CLICKED && self->cancel_) {
            // Not a second time: the scan stops at its next folder, the box goes with its end.
            auto cancel = std::move(self->cancel_);
            ::EnableWindow(reinterpret_cast<HWND>(lp), FALSE);
            cancel();
        }
        return 0;
    case WM_CLOSE:
        return 0;  // the box goes with its command, not before
    default:
        return ::DefWindowProcW(h, msg, wp, lp);
    }
}

}  // namespace quavette::win32
