/*
 * Provides the Win32 building blocks for the windows: font and brush helpers, a Wnd base that
 * links an HWND to its C++ object through GWLP_USERDATA, and the Window, Control, ColorBox, Frame,
 * PictureButton, CheckList and FolderTree classes built on it. A parent window receives the
 * notifications meant for its children, and Window::handle and Frame::Proc pass them through
 * ReflectToChild to the child object's onParentMessage. Because of this, controls must be placed
 * in one of those two parents for their events to arrive. Every user handler runs inside Guarded,
 * which turns an exception into an error box. Menu builds a menu bar with pictures and an
 * accelerator table, and two message loops drive the modeless main window and the modal ones.
 */
#include "win32/Views.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <iterator>

#include "program/Texts.h"
#include "win32/Text.h"

namespace quavette::win32 {

namespace {

// Window and Frame register these two classes on first use, in RegisterClassOnce.
constexpr const wchar_t* kWindowClass = L"QuavetteWindow";
constexpr const wchar_t* kFrameClass = L"QuavetteFrame";
// Above the range the windows' owners use for their own messages (WM_APP and on).
constexpr UINT kActivatedMessage = WM_APP + 0x3F00;

// The title is the program layer's, written here as the W functions take it.
constexpr bool SameTitle(const wchar_t* wide, const char* narrow) {
    // Compares the strings character by character until both end. If one ends first, its
    // terminator meets a non-zero character and the result is false. Each narrow byte is read as
    // unsigned, so the two titles must hold the same code values.
    for (; *wide || *narrow; ++wide, ++narrow)
        if (static_cast<unsigned>(*wide) != static_cast<unsigned char>(*narrow)) return false;
    return true;
}
// Checked at compile time: the wide title used for message boxes must match the program layer's
// narrow title.
static_assert(SameTitle(kAppTitle, quavette::kAppTitle));

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

// The object pointer stored by Wnd::attach. It is null for a null handle, for a window never
// attached, and after the Wnd destructor clears it.
Wnd* ObjectOf(HWND h) { return h ? reinterpret_cast<Wnd*>(::GetWindowLongPtrW(h, GWLP_USERDATA)) : nullptr; }

// An event handler's exception ends that handler and is reported; it never crosses the system's
// window procedure, which cannot carry it.
template <class F>
void Guarded(HWND owner, F&& f) {
    // Only the handler is cut short. The message that ran it still gets its usual return value
    // from the caller.
    try {
        f();
    } catch (const std::exception& e) {
        ShowError(owner, Wide(e.what()));
    } catch (...) {
        ShowError(owner, L"Unknown error");
    }
}

// Registering a class twice fails, so the class is registered only when GetClassInfoExW does not
// find it. Passing a null background leaves erasing to the window, as Window's WM_ERASEBKGND does.
void RegisterClassOnce(const wchar_t* name, WNDPROC proc, HBRUSH background) {
    WNDCLASSEXW wc{};
    if (::GetClassInfoExW(Instance(), name, &wc)) return;
    wc.cbSize = sizeof wc;
    // CS_DBLCLKS lets the class's windows receive double-click messages.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = Instance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    ::RegisterClassExW(&wc);
}

// Error boxes are owned by the top-level window of the control that raised the error. A window
// without an ancestor is its own owner.
HWND TopLevelOf(HWND h) {
    HWND root = h ? ::GetAncestor(h, GA_ROOT) : nullptr;
    return root ? root : h;
}

}  // namespace

// A stored colour is either an RGB value or a reference to a system colour. A top byte of 0xFF
// marks a reference, and the low byte is the system colour index. For example, 0xFF000005 gives
// GetSysColor(5), while 0x0000FF keeps its low 24 bits as the COLORREF.
COLORREF ToColorRef(std::int32_t stored) {
    const auto value = static_cast<std::uint32_t>(stored);
    if ((value >> 24) == 0xFF) return ::GetSysColor(static_cast<int>(value & 0xFF));
    return static_cast<COLORREF>(value & 0x00FFFFFF);
}

// A non-zero pixelHeight takes priority over points.
Font MakeFont(const FontSpec& spec) {
    int height = -spec.pixelHeight;
    if (spec.pixelHeight == 0) {
        HDC screen = ::GetDC(nullptr);
        // Points become pixels at the screen's DPI. For example, 8 pt at 96 dpi gives -MulDiv(8,
        // 96, 72) = -11. A negative LOGFONT height asks for the character height rather than the
        // cell height.
        height = -::MulDiv(spec.points, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
        ::ReleaseDC(nullptr, screen);
    }
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = spec.underline ? TRUE : FALSE;
    lf.lfItalic = spec.italic ? TRUE : FALSE;
    lf.lfStrikeOut = spec.strikeOut ? TRUE : FALSE;
    lf.lfCharSet = spec.charset;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // At most LF_FACESIZE - 1 characters are copied into the zero-filled lf, which keeps the name
    // terminated. A longer face name is cut short.
    spec.face.copy(lf.lfFaceName, std::size(lf.lfFaceName) - 1);
    // The deleter frees the GDI font when the Font lets it go. A failed creation holds null, and
    // the deleter skips it.
    return Font(::CreateFontIndirectW(&lf), [](HFONT f) { if (f) ::DeleteObject(f); });
}

Brush MakeBrush(COLORREF color) {
    return Brush(::CreateSolidBrush(color), [](HBRUSH b) { if (b) ::DeleteObject(b); });
}

// ----------------------------------------------------------------------------------------------
// Wnd

Wnd::~Wnd() {
    // Only clears the pointer while it still names this object. Messages that arrive later then
    // find no object, and Window::Proc hands them to DefWindowProc. The HWND itself is not
    // destroyed here.
    if (hwnd && ::IsWindow(hwnd) && ObjectOf(hwnd) == this) ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
}

// After this call, ObjectOf on the handle finds this object, and so do ReflectToChild and the
// window procedures.
void Wnd::attach(HWND h) {
    hwnd = h;
    if (h) ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void Wnd::setText(const std::wstring& text) { ::SetWindowTextW(hwnd, text.c_str()); }

std::wstring Wnd::text() const {
    // The buffer is one longer than the length, to make room for GetWindowText's terminator.
    std::wstring s(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    // GetWindowTextLength may report more than is copied, so the string is shrunk to the count
    // actually copied.
    s.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, s.data(), static_cast<int>(s.size()))));
    return s;
}

void Wnd::setFont(Font font) {
    // WM_SETFONT only lends the handle to the window, so the Font is kept here for as long as the
    // Wnd lives.
    font_ = std::move(font);
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    invalidate();
}

void Wnd::setBounds(RECT r) {
    ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Wnd::setEnabled(bool on) { ::EnableWindow(hwnd, on ? TRUE : FALSE); }

void Wnd::invalidate() { ::InvalidateRect(hwnd, nullptr, TRUE); }

bool Wnd::onParentMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

// Each of these messages reaches a parent but concerns a child. The child's handle sits in lParam
// for WM_COMMAND, WM_CTLCOLOR* and WM_VKEYTOITEM, in hwndItem for WM_DRAWITEM, and in hwndFrom for
// WM_NOTIFY.
bool ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    HWND child = nullptr;
    switch (msg) {
    case WM_COMMAND:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_VKEYTOITEM:
        // A menu or accelerator WM_COMMAND has lParam 0. ObjectOf(nullptr) is null, so the message
        // falls through to the parent's own handling.
        child = reinterpret_cast<HWND>(lp);
        break;
    case WM_DRAWITEM:
        child = reinterpret_cast<const DRAWITEMSTRUCT*>(lp)->hwndItem;
        break;
    case WM_NOTIFY:
        child = reinterpret_cast<const NMHDR*>(lp)->hwndFrom;
        break;
    default:
        return false;
    }
    Wnd* object = ObjectOf(child);
    // A child with no Wnd object, or whose object is gone, is left to the parent's default
    // handling.
    if (!object) return false;
    bool handled = false;
    // An exception from the child's handler is reported against the child's top-level window.
    // handled then stays false, so the message continues as if the child had not handled it.
    Guarded(TopLevelOf(child), [&] { handled = object->onParentMessage(msg, wp, lp, result); });
    return handled;
}

// ----------------------------------------------------------------------------------------------
// Window

namespace {
// The main window has a minimize box and no maximize box or thick frame, so it is not resized by
// dragging.
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kMainExStyle = WS_EX_CONTROLPARENT;
// WS_EX_CONTROLPARENT lets Tab and IsDialogMessage reach into child containers such as Frame. The
// dialog style also adds a modal frame.
constexpr DWORD kDialogExStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
}  // namespace

// The background colour and brush are set before CreateWindowExW, because WM_ERASEBKGND can arrive
// during creation.
Window::Window(const WindowArgs& args) : back_(::GetSysColor(COLOR_BTNFACE)), backBrush_(MakeBrush(back_)) {
    RegisterClassOnce(kWindowClass, &Window::Proc, nullptr);
    // A dialog gets a minimize box only when minimizeBox asks for it.
    const DWORD kWindowStyle = args.dialog ? (kDialogStyle | (args.minimizeBox ? WS_MINIMIZEBOX : 0)) : kMainStyle;
    const DWORD kWindowExStyle = args.dialog ? kDialogExStyle : kMainExStyle;
    RECT r{0, 0, args.clientWidth, args.clientHeight};
    ::AdjustWindowRectEx(&r, kWindowStyle, args.menu != nullptr, kWindowExStyle);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Without centring, the system chooses the position.
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    // Centres the estimated outer size on the primary screen. For example, a 1920-pixel screen and
    // a 494-pixel window give x = 713.
    if (args.centred) {
        x = (::GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        y = (::GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    }
    // this is passed as the create parameter, so Window::Proc can attach the object at
    // WM_NCCREATE. Messages sent before that go straight to DefWindowProc.
    HWND h_ = ::CreateWindowExW(kWindowExStyle, kWindowClass, args.title.c_str(), kWindowStyle, x, y, w, h, args.owner,
                                args.menu, Instance(), this);
    // Throwing here leaves the window class registered, but no window exists.
    if (!h_) throw std::runtime_error("Could not create a window");
    if (args.icon) {
        ::SendMessageW(h_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(args.icon));
        ::SendMessageW(h_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(args.icon));
    }
    // A menu bar that wraps, or a frame the estimate got wrong, shows in the client size: the
    // window grows or shrinks by the difference so the client area is the one asked for.
    RECT client{};
    ::GetClientRect(h_, &client);
    // For example, asking for 613 client pixels of height and getting 594 gives dh = 19, and the
    // outer height grows by 19.
    const int dw = args.clientWidth - client.right, dh = args.clientHeight - client.bottom;
    if (dw != 0 || dh != 0) {
        ::SetWindowPos(h_, nullptr, 0, 0, w + dw, h + dh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The window is centred again using the corrected outer size.
        if (args.centred)
            ::SetWindowPos(h_, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - w - dw) / 2,
                           (::GetSystemMetrics(SM_CYSCREEN) - h - dh) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// UpdateWindow paints straight away instead of waiting for the next WM_PAINT from the queue.
void Window::show(int how) {
    ::ShowWindow(hwnd, how);
    ::UpdateWindow(hwnd);
}

// Posting lets onClose run from the message loop, after the caller has returned.
void Window::close() { ::PostMessageW(hwnd, WM_CLOSE, 0, 0); }

// The old brush is released when the new one replaces it. The repaint erases with the new colour.
void Window::setBackColor(COLORREF color) {
    back_ = color;
    backBrush_ = MakeBrush(color);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

RECT Window::outerRect() const {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return r;
}

void Window::setOuterWidth(int width) {
    const RECT r = outerRect();
    ::SetWindowPos(hwnd, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Stopping any timer with the same id first keeps exactly one tick per id in timers_.
void Window::startTimer(UINT_PTR id, UINT ms, std::function<void()> tick) {
    stopTimer(id);
    timers_.emplace_back(id, std::move(tick));
    ::SetTimer(hwnd, id, ms, nullptr);
}

void Window::stopTimer(UINT_PTR id) {
    ::KillTimer(hwnd, id);
    // KillTimer does not remove a WM_TIMER already in the queue. With the entry gone, handle finds
    // no tick for that message and ignores it.
    std::erase_if(timers_, [id](const auto& t) { return t.first == id; });
}

// WM_NCCREATE is the first message to carry the create parameter, so attaching here makes the
// object visible to every later message.
LRESULT CALLBACK Window::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->attach(h);
    }
    auto* self = static_cast<Window*>(ObjectOf(h));
    // Messages before WM_NCCREATE, and any after the object is gone, get the default handling.
    if (!self) return ::DefWindowProcW(h, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT Window::handle(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    // Child notifications are offered to the child's object first. Only those it leaves unhandled
    // reach the cases below.
    if (ReflectToChild(msg, wp, lp, result)) return result;
    switch (msg) {
    // Returning 1 tells the system the background is erased, filled with the window's own brush.
    case WM_ERASEBKGND: {
        RECT r{};
        ::GetClientRect(hwnd, &r);
        ::FillRect(reinterpret_cast<HDC>(wp), &r, backBrush_.get());
        return 1;
    }
    case WM_COMMAND:
        // lParam 0 marks a menu, accelerator or dialog-key command. A control's WM_COMMAND that
        // ReflectToChild leaves unhandled is dropped here, still returning 0.
        if (lp == 0 && onMenuCommand) {
            const UINT id = LOWORD(wp);
            Guarded(hwnd, [&] { onMenuCommand(id); });
        }
        return 0;
    case WM_TIMER:
        // Finds the tick for this timer id. An id with no entry is ignored.
        for (const auto& [id, tick] : timers_) {
            if (id == wp) {
                // The tick may call stopTimer on its own id, which erases the vector element that
                // holds it. Running a copy keeps the function alive, and the loop stops right
                // after because the vector may have changed.
                auto copy = tick;  // the tick may stop its own timer
                Guarded(hwnd, copy);
                break;
            }
        }
        return 0;
    // On deactivation, remembers which child had the focus so WM_SETFOCUS can give it back.
    // HIWORD(wp) non-zero means the window is minimized, and no onActivated is posted then.
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND focused = ::GetFocus();
            if (focused && ::IsChild(hwnd, focused)) lastFocus_ = focused;
        } else if (onActivated && !HIWORD(wp)) {
            // Told once the activation is through, so a box it opens is not opened inside it.
            ::PostMessageW(hwnd, kActivatedMessage, 0, 0);
        }
        // DefWindowProc still runs, so the system's normal activation and focus handling takes
        // place.
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    case kActivatedMessage:
        if (onActivated) Guarded(hwnd, onActivated);
        return 0;
    case WM_SETFOCUS: {
        // The window itself takes no keys: the focus goes back to the control that had it when
        // the window was left, or to its first control, as in a dialog.
        HWND to = lastFocus_ && ::IsWindow(lastFocus_) && ::IsChild(hwnd, lastFocus_) && ::IsWindowEnabled(lastFocus_)
                      ? lastFocus_
                      : ::GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (to) ::SetFocus(to);
        return 0;
    }
    // A missing onClose means the window closes. If onClose throws, close keeps its initial true
    // and the window is destroyed all the same.
    case WM_CLOSE: {
        bool close = true;
        if (onClose) Guarded(hwnd, [&] { close = onClose(); });
        // DestroyWindow sends WM_DESTROY, which runs onDestroyed below.
        if (close) ::DestroyWindow(hwnd);
        return 0;
    }
    // Every timer is killed before the window goes, so no tick runs against a destroyed window.
    case WM_DESTROY:
        for (const auto& t : timers_) ::KillTimer(hwnd, t.first);
        timers_.clear();
        // Errors are reported without an owner, because this window is being destroyed.
        if (onDestroyed) Guarded(nullptr, onDestroyed);
        return 0;
    default:
        // Messages from WM_APP upwards go to onMessage. One it does not handle, or one whose
        // handler throws, gets the default handling.
        if (msg >= WM_APP && onMessage) {
            bool handled = false;
            Guarded(hwnd, [&] { handled = onMessage(msg, wp, lp); });
            if (handled) return 0;
        }
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// ----------------------------------------------------------------------------------------------
// Control

Control::Control(const ControlArgs& args) {
    // combo_ chooses between the combo box and list box variants of the row messages used by
    // setRows, selected and select.
    combo_ = std::wstring_view(args.className) == L"COMBOBOX";
    // Every control is a visible child. The id goes in the menu parameter, as Win32 expects for
    // child windows.
    HWND h = ::CreateWindowExW(args.exStyle, args.className, args.text.c_str(), WS_CHILD | WS_VISIBLE | args.style,
                               args.bounds.left, args.bounds.top, args.bounds.right - args.bounds.left,
                               args.bounds.bottom - args.bounds.top, args.parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)), Instance(), nullptr);
    // Nothing was created, so there is nothing to attach.
    if (!h) throw std::runtime_error("Could not create a control");
    attach(h);
    // The font of the window it stands in.
    if (HFONT f = reinterpret_cast<HFONT>(::SendMessageW(args.parent, WM_GETFONT, 0, 0)))
        ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
}

// Once colored_ is set, the parent's WM_CTLCOLOR* messages for this control return backBrush_ and
// these colours. Before that, the system colours stay.
void Control::setColors(COLORREF text, COLORREF back) {
    colored_ = true;
    text_ = text;
    back_ = back;
    backBrush_ = MakeBrush(back);
    invalidate();
}

// Handles the three kinds of reflected message a plain control uses: colour requests, list box key
// notices, and WM_COMMAND notifications.
bool Control::onParentMessage(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    // The brush returned must outlive the paint, so it is the member brush rather than a
    // temporary.
    if (colored_ && (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ||
                     msg == WM_CTLCOLORBTN)) {
        HDC dc = reinterpret_cast<HDC>(wp);
        ::SetTextColor(dc, text_);
        ::SetBkColor(dc, back_);
        result = reinterpret_cast<LRESULT>(backBrush_.get());
        return true;
    }
    if (msg == WM_VKEYTOITEM) {
        if (onKey) onKey(LOWORD(wp));
        result = -1;  // and the list box does what it does with the key
        return true;
    }
    // Every WM_COMMAND with an onCommand is reported handled, whatever its code. Each handler
    // filters the codes it cares about.
    if (msg != WM_COMMAND || !onCommand) return false;
    onCommand(HIWORD(wp));
    result = 0;
    return true;
}

// Only BST_CHECKED counts. An indeterminate box reads as unchecked.
bool Control::checked() const { return ::SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Control::setChecked(bool on) { ::SendMessageW(hwnd, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

// Empties the control and appends each row in order. In a list or combo box without a sort style,
// row i is then rows[i].
void Control::setRows(const std::vector<std::wstring>& rows) {
    ::SendMessageW(hwnd, combo_ ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (const std::wstring& row : rows)
        ::SendMessageW(hwnd, combo_ ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
}

std::size_t Control::selected() const {
    const LRESULT i = ::SendMessageW(hwnd, combo_ ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    // No selection (LB_ERR or CB_ERR, both -1) becomes SIZE_MAX.
    return i < 0 ? SIZE_MAX : static_cast<std::size_t>(i);
}

// SIZE_MAX sends -1, which clears the selection.
void Control::select(std::size_t row) {
    ::SendMessageW(hwnd, combo_ ? CB_SETCURSEL : LB_SETCURSEL, row == SIZE_MAX ? static_cast<WPARAM>(-1) : row, 0);
}

// Built once on first use and shared afterwards. ColorBox rows are indices into this vector, so
// its order is the boxes' row order.
const std::vector<ColorChoice>& ColorChoices() {
    static const std::vector<ColorChoice> choices = [] {
        // Tags a system colour index with a top byte of 0xFF, the form ToColorRef reads back. For
        // example, index 13 becomes 0xFF00000D.
        auto sys = [](int index) { return static_cast<std::int32_t>(0xFF000000u | static_cast<std::uint32_t>(index)); };
        // The first 20 rows are fixed colours in COLORREF byte order, with blue in the high byte,
        // as "Red" = 0x0000FF and "Blue" = 0xFF0000 show.
        std::vector<ColorChoice> v = {
            {L"Black", 0x000000},  {L"Maroon", 0x000080}, {L"Green", 0x008000},  {L"Olive", 0x008080},
            {L"Navy", 0x800000},   {L"Purple", 0x800080}, {L"Teal", 0x808000},   {L"Gray", 0x808080},
            {L"Silver", 0xC0C0C0}, {L"Red", 0x0000FF},    {L"Lime", 0x00FF00},   {L"Yellow", 0x00FFFF},
            {L"Blue", 0xFF0000},   {L"Fuchsia", 0xFF00FF}, {L"Aqua", 0xFFFF00},  {L"White", 0xFFFFFF},
            {L"Money green", 0xC0DCC0}, {L"Sky blue", 0xF0CAA6}, {L"Cream", 0xF0FBFF}, {L"Medium gray", 0xA4A0A0},
        };
        // These 30 system entries follow the fixed colours as rows 20 to 49. No entry is listed
        // for index 25.
        static const std::pair<int, const wchar_t*> system[] = {
            {0, L"Scroll bar"}, {1, L"Background"}, {2, L"Active caption"}, {3, L"Inactive caption"},
            {4, L"Menu"}, {5, L"Window"}, {6, L"Window frame"}, {7, L"Menu text"}, {8, L"Window text"},
            {9, L"Caption text"}, {10, L"Active border"}, {11, L"Inactive border"},
            {12, L"Application workspace"}, {13, L"Highlight"}, {14, L"Highlight text"}, {15, L"Button face"},
            {16, L"Button shadow"}, {17, L"Gray text"}, {18, L"Button text"}, {19, L"Inactive caption text"},
            {20, L"Button highlight"}, {21, L"3D dark shadow"}, {22, L"3D light"}, {23, L"Info text"},
            {24, L"Info background"}, {26, L"Hot light"}, {27, L"Gradient active caption"},
            {28, L"Gradient inactive caption"}, {29, L"Menu highlight"}, {30, L"Menu bar"},
        };
        // Each entry is stored in the tagged form, so the swatch follows the current system
        // colour.
        for (const auto& [index, name] : system) v.push_back({name, sys(index)});
        return v;
    }();
    return choices;
}

// A combo box's height includes its dropped list, so the list gets 300 pixels below the top edge,
// while the visible field keeps the height asked for.
ColorBox::ColorBox(HWND parent, RECT bounds, int id)
    : Control(ControlArgs{parent, L"COMBOBOX", L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                          RECT{bounds.left, bounds.top, bounds.right, bounds.top + 300}, id}) {
    const auto& choices = ColorChoices();
    // The owner-drawn box has no strings, so each row's data is just its index. Drawing uses
    // itemID, which matches the row number.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        ::SendMessageW(hwnd, CB_ADDSTRING, 0, static_cast<LPARAM>(i));
    }
    ::SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), bounds.bottom - bounds.top - 6);
    ::SendMessageW(hwnd, CB_SETITEMHEIGHT, 0, 16);
}

// Draws each row as a swatch with a name. All other messages, including CBN_SELCHANGE, go to
// Control's handling.
bool ColorBox::onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // Control::onParentMessage covers onCommand and the colour requests for everything except
    // drawing.
    if (msg != WM_DRAWITEM) return Control::onParentMessage(msg, wp, lp, result);
    const auto& d = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    result = TRUE;
    const auto& choices = ColorChoices();
    RECT r = d.rcItem;
    const bool selected = (d.itemState & ODS_SELECTED) != 0;
    ::FillRect(d.hDC, &r, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // itemID is -1 for an empty selection field, which then shows only the background fill.
    if (d.itemID == static_cast<UINT>(-1) || d.itemID >= choices.size()) return true;
    const ColorChoice& c = choices[d.itemID];
    // The swatch is 24 pixels wide, 2 pixels from the left, with a 1-pixel gap above and below.
    RECT swatch{r.left + 2, r.top + 1, r.left + 26, r.bottom - 1};
    const Brush fill = MakeBrush(ToColorRef(c.stored));
    ::FillRect(d.hDC, &swatch, fill.get());
    ::FrameRect(d.hDC, &swatch, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::SetBkMode(d.hDC, TRANSPARENT);
    ::SetTextColor(d.hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = r;
    // The name starts 30 pixels in, clear of the swatch.
    text.left += 30;
    ::DrawTextW(d.hDC, c.name.c_str(), static_cast<int>(c.name.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (d.itemState & ODS_FOCUS) ::DrawFocusRect(d.hDC, &r);
    return true;
}

// Selects the row whose stored value matches. If several match, the last one wins, and if none
// match the selection is cleared.
void ColorBox::selectColor(std::int32_t stored) {
    const auto& choices = ColorChoices();
    std::size_t row = SIZE_MAX;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].stored == stored) row = i;
    select(row);
}

// Returns 0 when no row is selected.
std::int32_t ColorBox::selectedColor() const {
    const std::size_t row = selected();
    return row < ColorChoices().size() ? ColorChoices()[row].stored : 0;
}

// ----------------------------------------------------------------------------------------------
// Frame

Frame::Frame(const FrameArgs& args) {
    // Frame has no WM_NCCREATE hook: the object is attached only after CreateWindowExW returns, so
    // painting during creation finds no object.
    RegisterClassOnce(kFrameClass, &Frame::Proc, nullptr);
    // WS_EX_CONTROLPARENT lets Tab move into the frame's children. The frame becomes their parent,
    // so their notifications reach Frame::Proc.
    HWND h = ::CreateWindowExW(WS_EX_CONTROLPARENT, kFrameClass, args.caption.c_str(),
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, args.bounds.left, args.bounds.top,
                               args.bounds.right - args.bounds.left, args.bounds.bottom - args.bounds.top, args.parent,
                               nullptr, Instance(), nullptr);
    if (!h) throw std::runtime_error("Could not create a frame");
    attach(h);
}

// Only stores the look and repaints. The font is used by paint(), not sent with WM_SETFONT.
void Frame::setLook(Font font, COLORREF textColor, COLORREF backColor) {
    font_ = std::move(font);
    text_ = textColor;
    back_ = backColor;
    invalidate();
}

// A static procedure for every frame. It reflects child notifications first, then handles
// painting.
LRESULT CALLBACK Frame::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    // Without this step, controls placed inside a frame would never receive their WM_COMMAND,
    // WM_DRAWITEM or WM_NOTIFY.
    if (ReflectToChild(msg, wp, lp, result)) return result;
    auto* self = static_cast<Frame*>(ObjectOf(h));
    switch (msg) {
    case WM_ERASEBKGND:
        // Skipping the erase avoids a flash, because paint() fills the whole client area.
        return 1;  // painted whole in WM_PAINT
    // The caption is drawn by paint(), so a new text must trigger a repaint after the default
    // handler stores it.
    case WM_SETTEXT: {
        const LRESULT r = ::DefWindowProcW(h, msg, wp, lp);
        ::InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(h, &ps);
        // Before attach there is no object, and the update region is simply validated.
        if (self) self->paint(dc);
        ::EndPaint(h, &ps);
        return 0;
    }
    default:
        return ::DefWindowProcW(h, msg, wp, lp);
    }
}

void Frame::paint(HDC dc) {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    const Brush back = MakeBrush(back_);
    ::FillRect(dc, &r, back.get());
    // With no font set, the stock GUI font is used. The previous font is selected back at the end.
    HGDIOBJ old = ::SelectObject(dc, font_ ? font_.get() : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    RECT line = r;
    // The etched border starts halfway down the caption line, so its top edge runs through the
    // middle of the text. For example, tmHeight 13 puts the edge at y = 6.
    line.top = tm.tmHeight / 2;
    ::DrawEdge(dc, &line, EDGE_ETCHED, BF_RECT);
    const std::wstring caption = text();
    if (!caption.empty()) {
        SIZE size{};
        ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
        // The caption sits 8 pixels in. ETO_OPAQUE paints its box in the background colour, which
        // cuts the border line behind the text.
        RECT box{8, 0, 8 + size.cx, tm.tmHeight};
        ::SetTextColor(dc, text_);
        ::SetBkColor(dc, back_);
        ::ExtTextOutW(dc, box.left, box.top, ETO_OPAQUE | ETO_CLIPPED, &box, caption.c_str(),
                      static_cast<UINT>(caption.size()), nullptr);
    }
    ::SelectObject(dc, old);
}

// ----------------------------------------------------------------------------------------------
// Pictures and buttons

void DrawPicture(HDC dc, Picture picture, RECT box, bool enabled) {
    // A disabled picture draws every colour in the system's grey-text colour.
    const auto pick = [enabled](COLORREF c) { return enabled ? c : ::GetSysColor(COLOR_GRAYTEXT); };
    // Every picture is drawn in a 16 by 16 area from the box's top-left. Each GDI object it
    // creates is selected out and then deleted.
    const int x = box.left, y = box.top;
    switch (picture) {
    case Picture::None:
        return;
    case Picture::Exit: {  // a red cross
        HPEN pen = ::CreatePen(PS_SOLID, 3, pick(RGB(200, 30, 30)));
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, x + 3, y + 3, nullptr);
        ::LineTo(dc, x + 13, y + 13);
        ::MoveToEx(dc, x + 13, y + 3, nullptr);
        ::LineTo(dc, x + 3, y + 13);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
        return;
    }
    case Picture::Play: {  // a green triangle pointing right
        HBRUSH brush = ::CreateSolidBrush(pick(RGB(20, 150, 40)));
        HPEN pen = ::CreatePen(PS_SOLID, 1, pick(RGB(0, 90, 20)));
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        const POINT points[] = {{x + 4, y + 2}, {x + 14, y + 8}, {x + 4, y + 14}};
        ::Polygon(dc, points, 3);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(brush);
        ::DeleteObject(pen);
        return;
    }
    case Picture::Scan: {  // a magnifying glass
        HPEN pen = ::CreatePen(PS_SOLID, 2, pick(RGB(30, 60, 160)));
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Ellipse(dc, x + 2, y + 2, x + 11, y + 11);
        ::MoveToEx(dc, x + 10, y + 10, nullptr);
        ::LineTo(dc, x + 14, y + 14);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
        return;
    }
    case Picture::New: {  // a white page with a folded corner
        HBRUSH brush = ::CreateSolidBrush(pick(RGB(255, 255, 255)));
        HPEN pen = ::CreatePen(PS_SOLID, 1, pick(RGB(60, 60, 60)));
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        const POINT page[] = {{x + 3, y + 1}, {x + 10, y + 1}, {x + 13, y + 4}, {x + 13, y + 14}, {x + 3, y + 14}};
        ::Polygon(dc, page, 5);
        ::MoveToEx(dc, x + 10, y + 1, nullptr);
        ::LineTo(dc, x + 10, y + 4);
        ::LineTo(dc, x + 13, y + 4);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(brush);
        ::DeleteObject(pen);
        return;
    }
    case Picture::Auto: {  // an orange lightning bolt
        HBRUSH brush = ::CreateSolidBrush(pick(RGB(250, 160, 20)));
        HPEN pen = ::CreatePen(PS_SOLID, 1, pick(RGB(150, 80, 0)));
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        const POINT bolt[] = {{x + 9, y + 1}, {x + 3, y + 9}, {x + 7, y + 9}, {x + 5, y + 15}, {x + 13, y + 6}, {x + 9, y + 6}, {x + 11, y + 1}};
        ::Polygon(dc, bolt, 7);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(brush);
        ::DeleteObject(pen);
        return;
    }
    case Picture::Delete:
    // The same bin shape is used for both: grey for Delete and red for DeleteAll.
    case Picture::DeleteAll: {  // a bin; red when everything goes
        const bool all = picture == Picture::DeleteAll;
        HBRUSH brush = ::CreateSolidBrush(pick(all ? RGB(210, 40, 40) : RGB(170, 170, 170)));
        HPEN pen = ::CreatePen(PS_SOLID, 1, pick(RGB(60, 60, 60)));
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        ::Rectangle(dc, x + 4, y + 4, x + 13, y + 15);
        ::Rectangle(dc, x + 2, y + 2, x + 15, y + 4);
        ::MoveToEx(dc, x + 7, y + 6, nullptr);
        ::LineTo(dc, x + 7, y + 13);
        ::MoveToEx(dc, x + 10, y + 6, nullptr);
        ::LineTo(dc, x + 10, y + 13);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(brush);
        ::DeleteObject(pen);
        return;
    }
    case Picture::SelectAll: {  // a green tick
        HPEN pen = ::CreatePen(PS_SOLID, 3, pick(RGB(20, 150, 40)));
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, x + 2, y + 8, nullptr);
        ::LineTo(dc, x + 6, y + 12);
        ::LineTo(dc, x + 14, y + 3);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
        return;
    }
    case Picture::About: {  // a blue disc with an "i"
        HBRUSH brush = ::CreateSolidBrush(pick(RGB(40, 90, 200)));
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
        ::Ellipse(dc, x + 1, y + 1, x + 16, y + 16);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(brush);
        RECT dot{x + 7, y + 3, x + 10, y + 6}, stem{x + 7, y + 7, x + 10, y + 13};
        ::FillRect(dc, &dot, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::FillRect(dc, &stem, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        return;
    }
    }
}

// Returns a 32-bit premultiplied-alpha bitmap that the caller owns. Menu keeps these in pictures_
// and deletes them.
HBITMAP MakePictureBitmap(Picture picture) {
    constexpr int kSide = 16;
    // Drawn twice, on black and on white: a pixel the drawing covers comes out the same on both
    // and is opaque; the rest is transparent.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kSide;
    // A negative height makes the bitmap top-down, so row 0 of the pixel array is the top row.
    bi.bmiHeader.biHeight = -kSide;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = ::CreateCompatibleDC(nullptr);
    // Direct pointers to each DIB's pixels, read after GdiFlush has finished the drawing.
    std::uint32_t* on[2]{};
    HBITMAP bitmaps[2]{};
    for (int i = 0; i < 2; ++i) {
        void* bits = nullptr;
        bitmaps[i] = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        on[i] = static_cast<std::uint32_t*>(bits);
        HGDIOBJ old = ::SelectObject(dc, bitmaps[i]);
        RECT all{0, 0, kSide, kSide};
        ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(i == 0 ? BLACK_BRUSH : WHITE_BRUSH)));
        DrawPicture(dc, picture, all, true);
        ::GdiFlush();
        ::SelectObject(dc, old);
    }
    for (int p = 0; p < kSide * kSide; ++p) {
        // Only the colour bytes are compared. A pixel the picture covers has the same colour on
        // both grounds, while a background pixel is black (0x000000) on one and white (0xFFFFFF)
        // on the other.
        const std::uint32_t black = on[0][p] & 0x00FFFFFF, white = on[1][p] & 0x00FFFFFF;
        // For example, a covered pixel of 0x1E1EC8 becomes 0xFF1E1EC8 (opaque, colour unchanged at
        // full alpha), and an uncovered pixel becomes 0.
        on[0][p] = black == white ? (black | 0xFF000000u) : 0;  // premultiplied: transparent is 0
    }
    ::DeleteObject(bitmaps[1]);
    ::DeleteDC(dc);
    // The black-ground bitmap now holds the result, and the white one has been deleted.
    return bitmaps[0];
}

// An owner-drawn button: the parent's WM_DRAWITEM and WM_COMMAND reach it only through
// ReflectToChild.
PictureButton::PictureButton(const PictureButtonArgs& args) : picture_(args.picture) {
    HWND h = ::CreateWindowExW(0, L"BUTTON", args.caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                               args.bounds.left, args.bounds.top, args.bounds.right - args.bounds.left,
                               args.bounds.bottom - args.bounds.top, args.parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)), Instance(), nullptr);
    if (!h) throw std::runtime_error("Could not create a button");
    attach(h);
}

bool PictureButton::onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg == WM_DRAWITEM) {
        draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        result = TRUE;
        return true;
    }
    // Only BN_CLICKED is handled. Other button notifications get the parent's default handling.
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        if (onClick) onClick();
        result = 0;
        return true;
    }
    return false;
}

// Draws a push button face with the picture and caption centred together, shifted 1 pixel down and
// right while pressed.
void PictureButton::draw(const DRAWITEMSTRUCT& d) {
    HDC dc = d.hDC;
    RECT r = d.rcItem;
    const bool pushed = (d.itemState & ODS_SELECTED) != 0;
    const bool enabled = (d.itemState & ODS_DISABLED) == 0;
    ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));

    HGDIOBJ old = ::SelectObject(dc, font_ ? font_.get() : ::GetStockObject(DEFAULT_GUI_FONT));
    const std::wstring caption = text();
    SIZE size{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    constexpr int kPicture = 16, kGap = 4;
    // The picture and its 4-pixel gap only count when there is a picture. For example, a 40-pixel
    // caption with a picture is 60 pixels wide in all.
    const int whole = (picture_ == Picture::None ? 0 : kPicture + kGap) + size.cx;
    // Centres that whole width: in a 100-pixel button, 60 pixels start 20 pixels from the left.
    int x = r.left + (r.right - r.left - whole) / 2;
    const int shift = pushed ? 1 : 0;
    if (picture_ != Picture::None) {
        RECT box{x + shift, r.top + (r.bottom - r.top - kPicture) / 2 + shift, 0, 0};
        box.right = box.left + kPicture;
        box.bottom = box.top + kPicture;
        DrawPicture(dc, picture_, box, enabled);
        x += kPicture + kGap;
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT textBox{x + shift, r.top + shift, x + shift + size.cx, r.bottom + shift};
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &textBox, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    ::SelectObject(dc, old);
    if (d.itemState & ODS_FOCUS) {
        RECT focus = r;
        ::InflateRect(&focus, -4, -4);
        ::DrawFocusRect(dc, &focus);
    }
}

// ----------------------------------------------------------------------------------------------
// CheckList

CheckList::CheckList(const CheckListArgs& args) : itemHeight_(args.itemHeight), backBrush_(MakeBrush(back_)) {
    // LBS_NODATA with LBS_OWNERDRAWFIXED keeps no row data, only a count, so every row's text and
    // tick are read from the model at draw time. LBS_NOTIFY sends the double-click notices that
    // onParentMessage reports.
    HWND h = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NODATA |
                                   LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                               args.bounds.left, args.bounds.top, args.bounds.right - args.bounds.left,
                               args.bounds.bottom - args.bounds.top, args.parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.id)), Instance(), nullptr);
    if (!h) throw std::runtime_error("Could not create a list");
    attach(h);
    ::SendMessageW(h, LB_SETITEMHEIGHT, 0, itemHeight_);
    ::SetWindowSubclass(h, &CheckList::SubProc, 1, reinterpret_cast<DWORD_PTR>(this));
    // One tool over the whole list; its text is asked for when it shows, for the row under the
    // pointer.
    INITCOMMONCONTROLSEX tipsClass{sizeof tipsClass, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&tipsClass);
    // The tooltip is owned by the list, so its requests for text arrive at the list's subclass
    // procedure as WM_NOTIFY.
    tips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, h, nullptr, Instance(), nullptr);
    if (tips_) {
        TOOLINFOW info{};
        info.cbSize = sizeof info;
        // TTF_SUBCLASS lets the tooltip watch the list's mouse messages on its own.
        info.uFlags = TTF_SUBCLASS;
        info.hwnd = h;
        info.uId = 1;
        ::GetClientRect(h, &info.rect);
        // LPSTR_TEXTCALLBACKW makes the tooltip ask for its text each time it shows, which is what
        // makes the text follow the row under the pointer.
        info.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        ::SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 600);
    }
}

// Builds the tip for a row: the title, only when it is too wide to show in full, then the model's
// detail on a new line. A row with neither gives an empty tip.
std::wstring CheckList::tipText(std::size_t row) const {
    if (!model_ || row >= model_->rowCount()) return {};
    std::wstring tip;
    const std::wstring title = model_->rowText(row);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    // The room the title is drawn in (draw(): after the tick box, with a small margin).
    const int room = client.right - client.left - 16 - 2;
    HDC dc = ::GetDC(hwnd);
    HGDIOBJ old = ::SelectObject(dc, font_ ? font_.get() : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    // For example, a 107-pixel room and a 130-pixel title put the title in the tip. A title that
    // fits adds nothing.
    if (size.cx > room) tip = title;
    const std::wstring detail = model_->rowDetail(row);
    if (!detail.empty()) tip += (tip.empty() ? L"" : L"\n") + detail;
    return tip;
}

// The model is not owned. It must stay alive for as long as the list can draw or show tips.
void CheckList::setModel(const CheckListModel* model) {
    model_ = model;
    refresh();
}

void CheckList::refresh() {
    const std::size_t n = model_ ? model_->rowCount() : 0;
    // LB_SETCOUNT can drop the selection, so the current row is read first.
    const std::size_t keep = current();
    ::SendMessageW(hwnd, LB_SETCOUNT, n, 0);
    // The old row is selected again only if it still exists under the new count.
    if (keep != SIZE_MAX && keep < n) setCurrent(keep);
    invalidate();
}

void CheckList::refreshRow(std::size_t row) {
    RECT r{};
    // LB_ERR means the row is not in the list. Nothing is repainted then.
    if (::SendMessageW(hwnd, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r)) != LB_ERR)
        ::InvalidateRect(hwnd, &r, FALSE);
}

void CheckList::setColors(COLORREF text, COLORREF back) {
    text_ = text;
    back_ = back;
    backBrush_ = MakeBrush(back);
    invalidate();
}

void CheckList::setListFont(Font font) {
    // The rows keep their height: the font is drawn into them, not the other way round.
    font_ = std::move(font);
    // The row height stays as the constructor set it, so a taller font can be clipped.
    invalidate();
}

std::size_t CheckList::count() const {
    const LRESULT n = ::SendMessageW(hwnd, LB_GETCOUNT, 0, 0);
    return n == LB_ERR ? 0 : static_cast<std::size_t>(n);
}

// No selection gives SIZE_MAX, as Control::selected does.
std::size_t CheckList::current() const {
    const LRESULT i = ::SendMessageW(hwnd, LB_GETCURSEL, 0, 0);
    return i == LB_ERR ? SIZE_MAX : static_cast<std::size_t>(i);
}

void CheckList::setCurrent(std::size_t row) { ::SendMessageW(hwnd, LB_SETCURSEL, row, 0); }

// The tick box is an 11-pixel square, 2 pixels from the row's left edge and centred vertically.
// For example, a 16-pixel row starting at top 32 gives a box from y = 34 to 45.
RECT CheckList::tickBox(RECT item) const {
    const int side = 11;
    const int top = item.top + (item.bottom - item.top - side) / 2;
    return RECT{item.left + 2, top, item.left + 2 + side, top + side};
}

bool CheckList::onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_DRAWITEM:
        draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        result = TRUE;
        return true;
    case WM_CTLCOLORLISTBOX:
        result = reinterpret_cast<LRESULT>(backBrush_.get());
        return true;
    // Every WM_COMMAND from the list is reported handled. Only a double click calls a handler.
    case WM_COMMAND:
        if (HIWORD(wp) == LBN_DBLCLK && onDoubleClick) onDoubleClick();
        result = 0;
        return true;
    default:
        return false;
    }
}

void CheckList::draw(const DRAWITEMSTRUCT& d) {
    HDC dc = d.hDC;
    RECT r = d.rcItem;
    // A row outside the model, or the empty list's focus row, is drawn as background with an
    // optional focus rectangle.
    if (d.itemID == static_cast<UINT>(-1) || !model_ || d.itemID >= model_->rowCount()) {
        ::FillRect(dc, &r, backBrush_.get());
        if (d.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &r);
        return;
    }
    const std::size_t row = d.itemID;
    const bool selected = (d.itemState & ODS_SELECTED) != 0;
    RECT textArea = r;
    // The text area starts 16 pixels in, so the highlight and focus rectangle leave the tick box
    // out.
    textArea.left += 16;
    ::FillRect(dc, &r, backBrush_.get());
    if (selected) ::FillRect(dc, &textArea, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    RECT box = tickBox(r);
    ::DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (model_->rowTicked(row) ? DFCS_CHECKED : 0));

    HGDIOBJ old = ::SelectObject(dc, font_ ? font_.get() : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : text_);
    const std::wstring title = model_->rowText(row);
    RECT textBox = textArea;
    // A 2-pixel margin before the title, the same one that tipText counts in its room.
    textBox.left += 2;
    ::DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &textBox,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, old);
    if (d.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &textArea);
}

// Adds the tick toggling, the Space key and the per-row tooltip to a plain owner-drawn list box.
LRESULT CALLBACK CheckList::SubProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<CheckList*>(data);
    switch (msg) {
    case WM_LBUTTONDOWN: {
        // The list's own handling runs first, so a click moves the selection and the focus before
        // the tick is toggled.
        const LRESULT r = ::DefSubclassProc(h, msg, wp, lp);
        const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        // The hit test's high word is non-zero when the point is below the last row, and such
        // clicks are ignored.
        const LRESULT hit = ::SendMessageW(h, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
        const auto row = static_cast<std::size_t>(LOWORD(hit));
        if (HIWORD(hit) == 0 && self->model_ && row < self->model_->rowCount()) {
            RECT item{};
            ::SendMessageW(h, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item));
            RECT box = self->tickBox(item);
            ::InflateRect(&box, 1, 1);
            // The tick box is grown by 1 pixel on each side for the hit test. A click elsewhere on
            // the row only selects it.
            if (::PtInRect(&box, p) && self->onTickClicked) Guarded(TopLevelOf(h), [&] { self->onTickClicked(row); });
        }
        return r;
    }
    case WM_KEYDOWN: {
        // Space toggles the current row's tick and is swallowed, so the list box never handles it.
        if (wp == VK_SPACE) {
            const std::size_t row = self->current();
            if (row != SIZE_MAX && self->onTickClicked) Guarded(TopLevelOf(h), [&] { self->onTickClicked(row); });
            return 0;
        }
        // Every key other than Space is reported to onKeyDown and then gets the list's normal
        // handling.
        if (self->onKeyDown) Guarded(TopLevelOf(h), [&] { self->onKeyDown(static_cast<UINT>(wp)); });
        break;
    }
    case WM_CHAR:
        // The WM_CHAR that follows Space is swallowed as well, so the list box never sees a Space
        // character.
        if (wp == L' ') return 0;
        break;
    case WM_MOUSEMOVE: {
        // Another row under the pointer: the tooltip shown goes, and the next asks again.
        const LRESULT hit = ::SendMessageW(h, LB_ITEMFROMPOINT, 0, lp);
        const std::size_t row = HIWORD(hit) == 0 ? static_cast<std::size_t>(LOWORD(hit)) : SIZE_MAX;
        // A move onto another row, or out of the rows, pops the shown tip. Moves within the same
        // row leave the tip alone.
        if (row != self->tipRow_) {
            self->tipRow_ = row;
            if (self->tips_) ::SendMessageW(self->tips_, TTM_POP, 0, 0);
        }
        break;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lp);
        if (self->tips_ && header->hwndFrom == self->tips_ && header->code == TTN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
            // The text is kept in tipShown_ because the tooltip reads lpszText after this message
            // returns.
            self->tipShown_ = self->tipText(self->tipRow_);
            info->lpszText = self->tipShown_.data();
            return 0;
        }
        break;
    }
    // The subclass is removed before the list goes, and the tooltip, which the list owns, is
    // destroyed with it.
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(h, &CheckList::SubProc, 1);
        if (self->tips_) ::DestroyWindow(self->tips_);
        self->tips_ = nullptr;
        break;
    default:
        break;
    }
    return ::DefSubclassProc(h, msg, wp, lp);
}

// ----------------------------------------------------------------------------------------------
// Menu

bool ParseShortcut(const std::wstring& text, ACCEL& out) {
    // Starts from a virtual-key entry. Each modifier before a '+' adds its flag, and the part
    // after the last '+' names the key.
    out = ACCEL{};
    out.fVirt = FVIRTKEY;
    std::wstring rest = text;
    for (;;) {
        const std::size_t plus = rest.find(L'+');
        // The loop stops when no '+' is left or the '+' is the last character. For example,
        // "Ctrl+Shift+S" sets FCONTROL and FSHIFT and leaves "S".
        if (plus == std::wstring::npos || plus + 1 >= rest.size()) break;
        const std::wstring modifier = rest.substr(0, plus);
        // Any other modifier word makes the whole shortcut invalid.
        if (modifier == L"Ctrl")
            out.fVirt |= FCONTROL;
        else if (modifier == L"Shift")
            out.fVirt |= FSHIFT;
        else if (modifier == L"Alt")
            out.fVirt |= FALT;
        else
            return false;
        rest = rest.substr(plus + 1);
    }
    // A single capital letter or digit is its own virtual-key code.
    if (rest.size() == 1 && ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'0' && rest[0] <= L'9'))) {
        out.key = rest[0];
        return true;
    }
    // "F1" to "F24" map onto consecutive virtual keys. For example, "F12" gives VK_F1 + 11.
    if (rest.size() >= 2 && rest[0] == L'F') {
        const int n = _wtoi(rest.c_str() + 1);
        // Comparing the text again rejects forms that _wtoi would accept, such as "F01" or "F1x".
        if (n >= 1 && n <= 24 && std::to_wstring(n) == rest.substr(1)) {
            out.key = static_cast<WORD>(VK_F1 + n - 1);
            return true;
        }
    }
    // The last step matches a few key names exactly.
    static const struct { const wchar_t* name; WORD key; } named[] = {
        {L"Del", VK_DELETE}, {L"Ins", VK_INSERT}, {L"Enter", VK_RETURN}, {L"Esc", VK_ESCAPE},
        {L"Space", VK_SPACE}, {L"Home", VK_HOME}, {L"End", VK_END}, {L"Tab", VK_TAB}};
    for (const auto& n : named) {
        if (rest == n.name) {
            out.key = n.key;
            return true;
        }
    }
    // An unrecognised key gives false, and AddItems throws on that.
    return false;
}

namespace {
// Appends the items to a menu. It recurses into submenus and collects the accelerators and the
// picture bitmaps that Menu keeps.
void AddItems(HMENU menu, const std::vector<MenuItemArgs>& items, std::vector<ACCEL>& accels,
              std::vector<HBITMAP>& pictures) {
    for (const MenuItemArgs& item : items) {
        // An item with sub-items becomes a submenu. Its own id and shortcut are not used.
        if (!item.items.empty()) {
            HMENU sub = ::CreatePopupMenu();
            AddItems(sub, item.items, accels, pictures);
            ::AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), item.caption.c_str());
        } else if (item.id == 0) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            std::wstring caption = item.caption;
            // The tab makes Windows show the shortcut text aligned to the right in the menu.
            if (!item.shortcut.empty()) caption += L"\t" + item.shortcut;
            ::AppendMenuW(menu, MF_STRING, item.id, caption.c_str());
            if (item.picture != Picture::None) {
                // The bitmap is recorded so Menu's destructor can delete it. The menu item does
                // not own it.
                pictures.push_back(MakePictureBitmap(item.picture));
                MENUITEMINFOW info{};
                info.cbSize = sizeof info;
                info.fMask = MIIM_BITMAP;
                info.hbmpItem = pictures.back();
                ::SetMenuItemInfoW(menu, item.id, FALSE, &info);
            }
            ACCEL a{};
            if (!item.shortcut.empty()) {
                // A shortcut that cannot be parsed stops the whole menu from being built.
                if (!ParseShortcut(item.shortcut, a)) throw std::invalid_argument("Unknown shortcut");
                a.cmd = static_cast<WORD>(item.id);
                accels.push_back(a);
            }
        }
    }
}
}  // namespace

// The accelerator table is made only when some item has a shortcut, and accel_ stays null
// otherwise.
Menu::Menu(const std::vector<MenuItemArgs>& bar) : bar_(::CreateMenu()) {
    std::vector<ACCEL> accels;
    AddItems(bar_, bar, accels, pictures_);
    if (!accels.empty()) accel_ = ::CreateAcceleratorTableW(accels.data(), static_cast<int>(accels.size()));
}

// Deletes the accelerator table and the picture bitmaps, and destroys the menu bar only if
// giveToWindow was never called.
Menu::~Menu() {
    if (accel_) ::DestroyAcceleratorTable(accel_);
    // A window destroys the menu it was given; one never given to a window is ours to destroy.
    if (!given_ && ::IsMenu(bar_)) ::DestroyMenu(bar_);
    for (HBITMAP b : pictures_) ::DeleteObject(b);
}

// After this call the window that receives the bar owns it, and the destructor leaves it alone.
HMENU Menu::giveToWindow() {
    given_ = true;
    return bar_;
}

// Addresses the item by its command id and works at any depth in the bar.
void Menu::setEnabled(UINT id, bool on) { ::EnableMenuItem(bar_, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

// Reads at most 255 characters of the item's text, and leaves out the tab and shortcut part.
std::wstring Menu::caption(UINT id) const {
    wchar_t buf[256]{};
    const int n = ::GetMenuStringW(bar_, id, buf, 256, MF_BYCOMMAND);
    std::wstring text(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::size_t tab = text.find(L'\t');
    return tab == std::wstring::npos ? text : text.substr(0, tab);
}

void Menu::setCaption(UINT id, const std::wstring& caption) {
    wchar_t buf[256]{};
    const int n = ::GetMenuStringW(bar_, id, buf, 256, MF_BYCOMMAND);
    const std::wstring old(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::size_t tab = old.find(L'\t');
    // The old shortcut part, tab included, is appended again, so renaming an item keeps its
    // shortcut text.
    std::wstring text = caption + (tab == std::wstring::npos ? L"" : old.substr(tab));
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text.data();
    ::SetMenuItemInfoW(bar_, id, FALSE, &info);
}

// The bar's titles open submenus and carry no command id, so they are addressed by position.
void Menu::setTitleEnabled(UINT position, bool on) {
    ::EnableMenuItem(bar_, position, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

void Menu::setChecked(UINT id, bool on) { ::CheckMenuItem(bar_, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }

// GetMenuState reports the check mark among its flags.
bool Menu::checked(UINT id) const { return (::GetMenuState(bar_, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

// ----------------------------------------------------------------------------------------------
// Message boxes and the loop

int ShowMessage(HWND owner, const std::wstring& text, BoxKind kind) {
    // Error is the starting style, and Information and Question replace it.
    UINT style = MB_OK | MB_ICONERROR;
    if (kind == BoxKind::Information) style = MB_OK | MB_ICONINFORMATION;
    if (kind == BoxKind::Question) style = MB_YESNO | MB_ICONQUESTION;
    // Returns the MessageBox result, such as IDYES or IDNO for a question.
    return ::MessageBoxW(owner, text.c_str(), kAppTitle, style);
}

void ShowError(HWND owner, const std::wstring& text) {
    // The full stop goes by the program layer's rule, the same for every front end.
    const std::wstring shown = WideProgramText(ErrorReportText(Utf8(text)));
    ::MessageBoxW(owner, shown.c_str(), kAppTitle, MB_OK | MB_ICONERROR);
}

// Runs the messages of a modal window until done() is true. The owner is disabled for that time
// and is enabled and brought forward afterwards.
void RunModalLoop(HWND window, HWND owner, const std::function<bool()>& done) {
    // With the owner disabled, clicks and keys cannot reach it while the modal window is open.
    if (owner) ::EnableWindow(owner, FALSE);
    MSG m{};
    while (!done()) {
        const BOOL got = ::GetMessageW(&m, nullptr, 0, 0);
        // 0 means WM_QUIT and -1 means an error. Either one ends the modal loop.
        if (got <= 0) {
            // The quit message is posted again with the same code, so the outer loop also ends.
            if (got == 0) ::PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        // The keys of whichever of its windows is active (a window it opened in turn has its own).
        HWND active = ::GetActiveWindow();
        // Tab, Enter and Esc are given dialog handling only when the active window is the modal
        // window or one of the windows it owns. IsDialogMessage then handles the message in full.
        if (active && (active == window || ::GetWindow(active, GW_OWNER) == window) && ::IsDialogMessageW(active, &m))
            continue;
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
    }
    // Enabling the owner before making it the foreground window lets it take the activation.
    if (owner) {
        ::EnableWindow(owner, TRUE);
        ::SetForegroundWindow(owner);
    }
}

// Runs the main loop until WM_QUIT and returns the quit code.
int RunMessageLoop(HWND main, HACCEL accelerators) {
    MSG m{};
    while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
        // Accelerators are checked before dialog keys, so a shortcut wins over Tab or Enter
        // handling.
        if (accelerators && ::IsWindow(main) && ::TranslateAcceleratorW(main, accelerators, &m)) continue;
        // IsWindow keeps both filters off once the main window has been destroyed while the loop
        // goes on.
        if (::IsWindow(main) && ::IsDialogMessageW(main, &m)) continue;
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
    }
    // After GetMessage returns 0, m holds WM_QUIT, whose wParam is the exit code.
    return static_cast<int>(m.wParam);
}

}  // namespace quavette::win32

namespace quavette::win32 {

// ----------------------------------------------------------------------------------------------
// FolderTree

FolderTree::FolderTree(const FolderTreeArgs& args) {
    // TVS_SHOWSELALWAYS keeps the chosen folder highlighted after the focus moves to the folder
    // field.
    HWND h = ::CreateWindowExW(0, WC_TREEVIEWW, L"",
                               WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                               args.bounds.left, args.bounds.top, args.bounds.right - args.bounds.left,
                               args.bounds.bottom - args.bounds.top, args.parent, nullptr, Instance(), nullptr);
    if (!h) throw std::runtime_error("Could not create a folder tree");
    attach(h);
    ::SendMessageW(h, TVM_SETINDENT, static_cast<WPARAM>(args.indent), 0);
    // The tree takes the parent's font, when the parent has one.
    if (HFONT f = reinterpret_cast<HFONT>(::SendMessageW(args.parent, WM_GETFONT, 0, 0)))
        ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
    // Each root is given as both its shown name and its path.
    for (const std::wstring& root : args.roots) addItem(TVI_ROOT, root, root);
}

// Appends the node's path to nodes_, and the tree item stores its index in lParam. Indices never
// change because nodes_ only grows.
HTREEITEM FolderTree::addItem(HTREEITEM parent, const std::wstring& name, std::wstring path) {
    // nodes_ grows even if the insert below fails, leaving an unused entry.
    nodes_.push_back(Node{std::move(path), false});
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    ins.item.pszText = const_cast<wchar_t*>(name.c_str());
    ins.item.lParam = static_cast<LPARAM>(nodes_.size() - 1);
    // Every folder offers to open until it is opened and found to hold none: reading each one
    // ahead to know would read the whole disk.
    ins.item.cChildren = 1;
    // Returns the new item's handle.
    return reinterpret_cast<HTREEITEM>(::SendMessageW(hwnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Reads a folder's subfolders into the tree the first time it opens. Later openings find filled
// set and read nothing.
void FolderTree::fill(HTREEITEM item) {
    TVITEMW it{};
    it.mask = TVIF_PARAM;
    it.hItem = item;
    if (!::SendMessageW(hwnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return;
    const auto index = static_cast<std::size_t>(it.lParam);
    // An item without a valid node, or one already filled, is left as it is.
    if (index >= nodes_.size() || nodes_[index].filled) return;
    // Marked before reading, so a folder that cannot be read is not read again either.
    nodes_[index].filled = true;
    std::wstring base = nodes_[index].path;
    // Adds the separator: "C:" becomes "C:\", while "C:\" is left as it is.
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    // FindExSearchLimitToDirectories is only a hint to the file system, so the attributes are
    // checked below as well.
    HANDLE find = ::FindFirstFileExW((base + L"*").c_str(), FindExInfoBasic, &found, FindExSearchLimitToDirectories,
                                     nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Plain files are skipped.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            // Hidden and system folders are left out of the tree.
            if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
            if (name == L"." || name == L"..") continue;
            names.push_back(name);
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    // StrCmpLogicalW compares runs of digits as numbers, so "Disc 2" sorts before "Disc 10".
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return ::StrCmpLogicalW(a.c_str(), b.c_str()) < 0; });
    for (const std::wstring& name : names) addItem(item, name, base + name);
    // A folder with no listed subfolders loses its expand button, which addItem had set for every
    // folder.
    if (names.empty()) {
        TVITEMW none{};
        none.mask = TVIF_CHILDREN;
        none.hItem = item;
        none.cChildren = 0;
        ::SendMessageW(hwnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&none));
    }
}

// Returns the path of the item that has the caret, or an empty string when no item does.
std::wstring FolderTree::selectedPath() const {
    TVITEMW it{};
    it.mask = TVIF_PARAM;
    // TVGN_CARET is the selected item.
    it.hItem = reinterpret_cast<HTREEITEM>(::SendMessageW(hwnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!it.hItem || !::SendMessageW(hwnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return {};
    const auto index = static_cast<std::size_t>(it.lParam);
    // An lParam outside nodes_ gives an empty path.
    return index < nodes_.size() ? nodes_[index].path : std::wstring();
}

// The tree's notices reach its parent. Frame::Proc passes them here through ReflectToChild.
bool FolderTree::onParentMessage(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg != WM_NOTIFY) return false;
    const auto* header = reinterpret_cast<const NMHDR*>(lp);
    switch (header->code) {
    case TVN_ITEMEXPANDINGW: {
        const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(lp);
        // Only expanding loads children, and each item's children are loaded once.
        if (tv->action & TVE_EXPAND) fill(tv->itemNew.hItem);
        result = FALSE;  // and let it open
        return true;
    }
    case TVN_SELCHANGEDW:
        // Each change of selection passes the newly selected path to onSelected, including a
        // change made by the right-click below.
        if (onSelected) onSelected(selectedPath());
        result = 0;
        return true;
    // A right click selects the item under the pointer, the same as a left click.
    case NM_RCLICK: {
        TVHITTESTINFO hit{};
        ::GetCursorPos(&hit.pt);
        ::ScreenToClient(hwnd, &hit.pt);
        // The hit test uses the cursor's current position, converted to the tree's client
        // coordinates, because NM_RCLICK carries no point.
        if (auto item = reinterpret_cast<HTREEITEM>(::SendMessageW(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))))
            ::SendMessageW(hwnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        result = TRUE;  // no menu of its own
        return true;
    }
    default:
        return false;
    }
}

}  // namespace quavette::win32
