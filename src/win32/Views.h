#pragma once
// The view kit of the Windows front end: one small struct per control over its HWND, made from a
// struct of creation arguments, its events as function members, its data read from a model the
// control does not own. Nothing here knows the catalogue or set.ini; the windows built on the kit
// (MainWindow) turn the program's state into texts, looks and rows.
//
// Text on screen is UTF-16 (the W functions); converting the program's ANSI code page strings is
// the windows' job, at their edge.
//
// Every function runs on the thread that made the window (the user-interface thread).
#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace quavette::win32 {

// The application title: the caption of the main window and of every message box.
inline constexpr const wchar_t* kAppTitle = L"Quavette v1.0";

// A stored 32-bit colour (0x00BBGGRR, or a system colour: top byte 0xFF, index in the low byte)
// as GDI takes it.
COLORREF ToColorRef(std::int32_t stored);

// A font that deletes itself. Fonts are shared between controls (the Left side's font dresses a
// frame, a list and the scan panel), so controls hold them by shared pointer.
struct FontSpec {
    std::wstring face = L"MS Sans Serif";
    int points = 8;        // at the screen's logical pixels per inch
    int pixelHeight = 0;   // character height in pixels; when set, points is not used
    BYTE charset = DEFAULT_CHARSET;
    bool bold = false;
    bool underline = false;
    bool italic = false;
    bool strikeOut = false;
};
using Font = std::shared_ptr<std::remove_pointer_t<HFONT>>;
Font MakeFont(const FontSpec& spec);

// A solid brush that deletes itself.
using Brush = std::shared_ptr<std::remove_pointer_t<HBRUSH>>;
Brush MakeBrush(COLORREF color);

// What every control shares: its window handle and the plain window calls.
struct Wnd {
    HWND hwnd = nullptr;

    Wnd() = default;
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;
    virtual ~Wnd();

    void setText(const std::wstring& text);
    std::wstring text() const;
    void setFont(Font font);
    void setBounds(RECT r);  // left, top, right, bottom within the parent's client area
    void setEnabled(bool on);
    void invalidate();

    // Messages a control's parent receives on the control's behalf (notifications, owner
    // drawing, colours) come back to the control here. Return true when handled; `result` is
    // then the parent's answer.
    virtual bool onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

protected:
    // Ties the object to its handle so that onParentMessage can find it.
    void attach(HWND h);
    Font font_;
};

// Hands a parent's message about a child control to the control's object. Every window that
// holds controls calls this first in its window procedure.
bool ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

// A top-level window with a fixed single border, system menu and minimise box: the client size is
// what the caller asks for, the frame and the menu bar are added around it.
struct WindowArgs {
    std::wstring title;
    int clientWidth = 0;
    int clientHeight = 0;
    HMENU menu = nullptr;   // taken over by the window
    HICON icon = nullptr;
    bool centred = true;    // in the work area of the primary monitor
    // An owned window (Settings, the folder and name windows, About): it stays above its owner
    // and goes with it; a dialog has no minimise box and no place in the task bar.
    HWND owner = nullptr;
    bool dialog = false;
    bool minimizeBox = false;  // a dialog that may still be minimised (the folder window)
};
struct Window : Wnd {
    explicit Window(const WindowArgs& args);

    void show(int how);
    void close();
    void setBackColor(COLORREF color);
    COLORREF backColor() const { return back_; }
    Font windowFont() const { return font_; }
    void setWindowFont(Font font) { font_ = std::move(font); }
    RECT outerRect() const;
    void setOuterWidth(int width);  // left edge, top edge and height stay

    // A timer of this window calls `tick` every `ms` milliseconds until stopped.
    void startTimer(UINT_PTR id, UINT ms, std::function<void()> tick);
    void stopTimer(UINT_PTR id);

    // The close box, Alt+F4 and close(): return false to keep the window open.
    std::function<bool()> onClose;
    // The window has been destroyed.
    std::function<void()> onDestroyed;
    // A menu item or accelerator of this window.
    std::function<void(UINT id)> onMenuCommand;
    // The window became the active one (from another program's, or from one of its own boxes).
    std::function<void()> onActivated;
    // Any other message (the program's own, WM_APP and above): return true when handled.
    std::function<bool(UINT msg, WPARAM wp, LPARAM lp)> onMessage;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    COLORREF back_;
    Brush backBrush_;
    std::vector<std::pair<UINT_PTR, std::function<void()>>> timers_;
    HWND lastFocus_ = nullptr;  // the control that had the focus when the window was left
};

// A group frame: an etched line round its area, broken at the top by its caption. It is drawn
// here rather than by the system's group box so the caption takes the colour and font it is
// given under every theme. Controls inside it are its children and send their messages to it;
// it hands them on (ReflectToChild).
struct FrameArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::wstring caption;
};
struct Frame : Wnd {
    explicit Frame(const FrameArgs& args);

    void setLook(Font font, COLORREF textColor, COLORREF backColor);

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    void paint(HDC dc);
    COLORREF text_ = RGB(255, 255, 0);
    COLORREF back_ = RGB(0, 0, 0);
};

// A plain system control (a label, an edit field, a push button, a tick, a radio button, a list
// box, a combo box) of the given class and style; its notifications come to onCommand.
struct ControlArgs {
    HWND parent = nullptr;
    const wchar_t* className = L"STATIC";
    std::wstring text;
    DWORD style = 0;        // WS_CHILD and WS_VISIBLE are added
    RECT bounds{};
    int id = -1;
    DWORD exStyle = 0;
};
struct Control : Wnd {
    explicit Control(const ControlArgs& args);
    bool onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

    // Ticks and radio buttons.
    bool checked() const;
    void setChecked(bool on);
    // List boxes and combo boxes: their rows' texts, and the row chosen (SIZE_MAX for none).
    void setRows(const std::vector<std::wstring>& rows);
    std::size_t selected() const;
    void select(std::size_t row);

    // A notification code: BN_CLICKED, EN_CHANGE, LBN_SELCHANGE, CBN_SELCHANGE...
    std::function<void(WORD code)> onCommand;
    // Colours of its own instead of the system's: text, background (a label's, a list's, an
    // edit field's).
    void setColors(COLORREF text, COLORREF back);
    // A key pressed in a list box made with LBS_WANTKEYBOARDINPUT (a virtual-key code).
    std::function<void(UINT key)> onKey;

protected:
    bool combo_ = false;
    bool colored_ = false;
    COLORREF text_ = 0;
    COLORREF back_ = 0;
    Brush backBrush_;
};

// A tree of folders only, its top level the roots it is given (the drives), each folder's
// folders read when it is first opened, hidden ones left out, in natural order. A right click
// selects as a left click does. onSelected gets the selected folder's full path.
struct FolderTreeArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::vector<std::wstring> roots;  // the drives' roots
    int indent = 19;
};
struct FolderTree : Wnd {
    explicit FolderTree(const FolderTreeArgs& args);
    bool onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

    std::wstring selectedPath() const;
    std::function<void(const std::wstring& path)> onSelected;

private:
    HTREEITEM addItem(HTREEITEM parent, const std::wstring& name, std::wstring path);
    void fill(HTREEITEM item);
    struct Node {
        std::wstring path;
        bool filled = false;
    };
    std::vector<Node> nodes_;  // an item's lParam is its index here
};

// A drop-down list of colours, each row a swatch and its name; the rows carry stored colours.
struct ColorChoice {
    std::wstring name;
    std::int32_t stored;
};
// The 16 standard colours, money green, sky blue, cream, medium grey, then the named interface
// colours, as the Settings window offers them.
const std::vector<ColorChoice>& ColorChoices();
struct ColorBox : Control {
    ColorBox(HWND parent, RECT bounds, int id);
    bool onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    // The row of that stored colour, or none when it is not offered.
    void selectColor(std::int32_t stored);
    std::int32_t selectedColor() const;
};

// A small picture drawn beside a button's caption, in two states: as it is, and greyed when the
// button is disabled.
enum class Picture { None, Exit, Play, Scan, New, Auto, Delete, SelectAll, DeleteAll, About };
void DrawPicture(HDC dc, Picture picture, RECT box, bool enabled);
// The picture as a 16 x 16 bitmap with an alpha channel (transparent around the drawing), as
// menu items take it. The caller deletes it.
HBITMAP MakePictureBitmap(Picture picture);

// A push button with a picture beside its caption, drawn by the program (owner-drawn) so the font
// and picture look the same under every theme.
struct PictureButtonArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::wstring caption;
    Picture picture = Picture::None;
    int id = 0;
};
struct PictureButton : Wnd {
    explicit PictureButton(const PictureButtonArgs& args);
    bool onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

    std::function<void()> onClick;

private:
    void draw(const DRAWITEMSTRUCT& d);
    Picture picture_;
};

// The rows a check list shows. The list asks only for the rows it paints, so a model of
// 100,000 rows costs the list nothing until they scroll into view.
struct CheckListModel {
    virtual ~CheckListModel() = default;
    virtual std::size_t rowCount() const = 0;
    virtual std::wstring rowText(std::size_t row) const = 0;
    virtual bool rowTicked(std::size_t row) const = 0;
    // What the row's tooltip says besides a title the list cuts off (a side's folder); nothing
    // by default.
    virtual std::wstring rowDetail(std::size_t) const { return {}; }
};

// A list of texts with a tick box each: an owner-drawn list box without data of its own
// (LBS_NODATA), its rows painted from the model. A click on a tick box or the space bar asks
// for the row's tick to be changed (onTickClicked); the list shows the change once the model
// has it and refresh() or refreshRow() is called.
struct CheckListArgs {
    HWND parent = nullptr;
    RECT bounds{};
    int itemHeight = 13;
    int id = 0;
};
struct CheckList : Wnd {
    explicit CheckList(const CheckListArgs& args);
    bool onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

    // The model stays the caller's; it must outlive the list or be replaced first.
    void setModel(const CheckListModel* model);
    // The row count and every row again, after the model changed as a whole.
    void refresh();
    void refreshRow(std::size_t row);
    void setColors(COLORREF text, COLORREF back);
    void setListFont(Font font);
    std::size_t count() const;
    // The highlighted row, or SIZE_MAX.
    std::size_t current() const;
    void setCurrent(std::size_t row);

    std::function<void(std::size_t row)> onTickClicked;
    std::function<void()> onDoubleClick;
    std::function<void(UINT key)> onKeyDown;

    // The tooltip of a row, shown while the pointer rests on it: its title when the list cuts
    // it off, then the model's detail, one to a line; empty shows none.
    std::wstring tipText(std::size_t row) const;

private:
    static LRESULT CALLBACK SubProc(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self);
    void draw(const DRAWITEMSTRUCT& d);
    RECT tickBox(RECT item) const;
    const CheckListModel* model_ = nullptr;
    HWND tips_ = nullptr;
    std::size_t tipRow_ = SIZE_MAX;
    std::wstring tipShown_;  // the text the tooltip holds while it shows
    int itemHeight_;
    COLORREF text_ = RGB(255, 255, 0);
    COLORREF back_ = RGB(0, 0, 0);
    Brush backBrush_;
};

// A menu bar with submenus and keyboard shortcuts. Items are built from a table; the accelerator
// table follows the shortcuts written after the tab of each caption.
struct MenuItemArgs {
    UINT id = 0;                // 0 for a separator
    std::wstring caption;       // with & before the mnemonic letter
    std::wstring shortcut;      // as shown: "Ctrl+N", "F9", "Del", "Shift+Del"
    std::vector<MenuItemArgs> items;  // a submenu; empty for a command
    Picture picture = Picture::None;  // shown left of the caption
};
struct Menu {
    explicit Menu(const std::vector<MenuItemArgs>& bar);
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    ~Menu();

    HMENU bar() const { return bar_; }
    // The bar for a window's creation arguments: the window destroys it with itself.
    HMENU giveToWindow();
    HACCEL accelerators() const { return accel_; }
    void setEnabled(UINT id, bool on);
    // A title of the bar (a submenu's or a command's), by its place from the left.
    void setTitleEnabled(UINT position, bool on);
    void setChecked(UINT id, bool on);
    // A command's caption; its shortcut stays as shown.
    void setCaption(UINT id, const std::wstring& caption);
    std::wstring caption(UINT id) const;
    bool checked(UINT id) const;

private:
    HMENU bar_;
    HACCEL accel_ = nullptr;
    bool given_ = false;
    std::vector<HBITMAP> pictures_;  // a menu does not own its items' bitmaps
};

// The key and modifiers of a shortcut as the menus show it ("Ctrl+N", "Shift+Del", "F9"); false
// for a text that names no key.
bool ParseShortcut(const std::wstring& text, ACCEL& out);

// Message boxes owned by a window and captioned with the application title.
enum class BoxKind { Error, Information, Question };
// The button pressed: IDOK, IDYES or IDNO.
int ShowMessage(HWND owner, const std::wstring& text, BoxKind kind);
// The general error report: the error's text, with a full stop appended when its last character
// has a higher code than the full stop.
void ShowError(HWND owner, const std::wstring& text);

// The loop of an owned modal window: its owner takes no input, keys go through the window's
// dialog navigation (Tab, Enter as IDOK, Esc as IDCANCEL), until `done` says the window has
// gone. The owner comes back to the front after it. A quit asked for meanwhile is passed on to
// the main loop.
void RunModalLoop(HWND window, HWND owner, const std::function<bool()>& done);

// Runs the message loop until the window `main` is destroyed; keys first go through its
// accelerators and then through the dialog navigation (Tab between controls).
int RunMessageLoop(HWND main, HACCEL accelerators);

}  // namespace quavette::win32
