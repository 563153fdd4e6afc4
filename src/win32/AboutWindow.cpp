/*
 * Builds the modal About window from static controls in fixed pixel boxes inside a double bevel,
 * three blue clickable links and an OK button, then runs it in a modal loop. Every control is made
 * through add, which keeps it alive in controls_ for the window's life and gives it its own font;
 * link adds a click handler that opens its target through the platform opener. The destroyed
 * callback sets closed_, and that flag alone ends run's loop, so the destructor clears the
 * callback before destroying a window that is still open.
 */
#include "win32/AboutWindow.h"

#include "platform/Opener.h"
#include "win32/Text.h"

namespace quavette::win32 {

namespace {
// Turns a left, top, width, height box into edges: Bounds(8, 8, 281, 161) gives left 8, top 8,
// right 289, bottom 169.
constexpr RECT Bounds(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Kept apart from IDOK and IDCANCEL, which reach onMenuCommand, so the button's click arrives only
// through its own onCommand.
constexpr int kOkId = 20;
constexpr const char* kContactAddress = "quavette@example.org";
constexpr const char* kHomePage = "http://www.example.org/quavette/";
}  // namespace

AboutWindow::AboutWindow(const std::string& settingsFile, HWND owner)
    : owner_(owner), window_(WindowArgs{L"About", kClientWidth, kClientHeight, nullptr, nullptr, true, owner, true}) {
    const HWND w = window_.hwnd;
    const Font base = MakeFont(FontSpec{L"MS Sans Serif", 8, 0, DEFAULT_CHARSET, false, false});
    const Font bold = MakeFont(FontSpec{L"MS Sans Serif", 8, 0, DEFAULT_CHARSET, true, false});
    // A raised bevel inside a lowered one.
    add(ControlArgs{w, L"STATIC", L"", SS_SUNKEN, Bounds(8, 8, 281, 161)}, base);
    // One pixel in from the box above on each side: 9 = 8 + 1 and 279 = 281 - 2.
    add(ControlArgs{w, L"STATIC", L"", SS_ETCHEDFRAME, Bounds(9, 9, 279, 159)}, base);
    Control& icon = add(ControlArgs{w, L"STATIC", L"", SS_ICON, Bounds(8 + 24, 8 + 16, 32, 32)}, base);
    // Icon resource 1 of the running module at 32 by 32; LR_SHARED leaves the icon to the system,
    // so it is not destroyed here.
    HICON image = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, LR_SHARED));
    ::SendMessageW(icon.hwnd, STM_SETICON, reinterpret_cast<WPARAM>(image), 0);
    add(ControlArgs{w, L"STATIC", L"Quavette", SS_NOPREFIX, Bounds(8 + 88, 8 + 16, 150, 13)}, bold);
    add(ControlArgs{w, L"STATIC", L"Version: 1.0", SS_NOPREFIX, Bounds(8 + 88, 8 + 40, 150, 13)}, base);
    link(L"HomePage", kHomePage, 8 + 8, 8 + 60, 80, 11);
    add(ControlArgs{w, L"STATIC", L"Made by the Quavette authors", SS_NOPREFIX, Bounds(8 + 8, 8 + 86, 242, 13)}, base);
    add(ControlArgs{w, L"STATIC", L"Comments", SS_NOPREFIX, Bounds(8 + 8, 8 + 106, 56, 13)}, base);
    // Shown bare but opened with a mailto: prefix, so the system's mail handler takes it; the last
    // argument is the point size, and the control is that plus 8 pixels high.
    link(Wide(kContactAddress), std::string("mailto:") + kContactAddress, 8 + 67, 8 + 104, 190, 9);
    link(Wide(kHomePage), kHomePage, 8 + 68, 8 + 128, 202, 9);
    // Which settings file is in use depends on where this copy lies and who runs it: the user
    // finds it here. A long path keeps its start and its file name.
    add(ControlArgs{w, L"STATIC", L"Settings: " + Wide(settingsFile), SS_NOPREFIX | SS_PATHELLIPSIS, Bounds(8, 176, 281, 16)},
        base);
    // Centred in the 298-wide client: 111 + 75 = 186 leaves 111 and 112 on either side.
    Control& ok = add(ControlArgs{w, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, Bounds(111, 200, 75, 25), kOkId}, base);
    ok.onCommand = [this](WORD code) {
        if (code == BN_CLICKED) window_.close();
    };
    window_.onMenuCommand = [this](UINT id) {
        if (id == IDOK || id == IDCANCEL) window_.close();
    };
    window_.onDestroyed = [this] { closed_ = true; };
}

AboutWindow::~AboutWindow() {
    if (::IsWindow(window_.hwnd)) {
        // Cleared first so the destruction started here does not write closed_ into an object
        // being torn down.
        window_.onDestroyed = nullptr;
        ::DestroyWindow(window_.hwnd);
    }
}

Control& AboutWindow::add(const ControlArgs& args, Font font) {
    // Held by pointer so the reference returned stays valid when the vector grows.
    controls_.push_back(std::make_unique<Control>(args));
    controls_.back()->setFont(std::move(font));
    return *controls_.back();
}

Control& AboutWindow::link(const std::wstring& text, const std::string& target, int left, int top, int width, int points) {
    FontSpec spec{L"MS Sans Serif", points, 0, DEFAULT_CHARSET, false, true};
    Control& c = add(ControlArgs{window_.hwnd, L"STATIC", text, SS_NOTIFY | SS_NOPREFIX, Bounds(left, top, width, points + 8)},
                     MakeFont(spec));
    c.setColors(kBlue, ::GetSysColor(COLOR_BTNFACE));
    // SS_NOTIFY makes the static send STN_CLICKED; the target is captured by value because the
    // handler outlives this call.
    c.onCommand = [target](WORD code) {
        if (code == STN_CLICKED) platform::SystemOpener().Open(target, std::string());
    };
    return c;
}

void AboutWindow::run() {
    window_.show(SW_SHOW);
    // Returns once OK, Enter or Esc has closed the window and its destroyed callback has set
    // closed_.
    RunModalLoop(window_.hwnd, owner_, [this] { return closed_; });
}

}  // namespace quavette::win32
