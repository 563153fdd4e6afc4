/*
 * Runs the create-playlist pair of windows: RunCreate asks the program whether creating is
 * allowed, then opens the folder window, where the user walks drives and folders and sees the
 * entries matching the program's patterns. OK there hands the folder and its file names to the
 * program, which writes the playlist and returns a name entry; the folder window hides, runs the
 * name window on that entry, then closes itself. The name window edits the proposed title, lets
 * one of two lamp buttons pick a side, and confirms or closes through the entry. Each window's
 * modal loop ends when its destroyed callback sets closed_.
 */
#include "win32/CreateWindows.h"

#include "program/Texts.h"
#include "win32/Text.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <stdexcept>

namespace quavette::win32 {

namespace {

// Left, top, width, height to edges: Bounds(8, 48, 229, 193) has right 237 and bottom 241.
constexpr RECT Bounds(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

constexpr COLORREF kYellowText = RGB(255, 255, 0);
constexpr COLORREF kPurpleText = RGB(128, 0, 128);
// Not IDOK: Enter comes to the window as IDOK, which decides what it means where the focus is.
constexpr int kOkId = 20;

// Name, size and character set come from the stored settings and the weight from the caller; every
// other field keeps FontSpec's default.
FontSpec StoredSpec(const StoredFont& stored, bool bold) {
    FontSpec spec;
    spec.face = Wide(stored.name);
    spec.points = stored.sizePt;
    spec.charset = static_cast<BYTE>(stored.charset);
    spec.bold = bold;
    return spec;
}

// A round button face with a lit lamp, greyed when the button is disabled.
struct LampButton final : Control {
    LampButton(HWND parent, RECT bounds, int id, COLORREF light)
        : Control(ControlArgs{parent, L"BUTTON", L"", BS_OWNERDRAW | WS_TABSTOP, bounds, id}), light_(light) {}

    // Paints the whole button on the parent's WM_DRAWITEM and passes every other message to the
    // base.
    bool onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        if (msg != WM_DRAWITEM) return Control::onParentMessage(msg, wp, lp, result);
        const auto& d = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        RECT r = d.rcItem;
        const bool pushed = (d.itemState & ODS_SELECTED) != 0;
        const bool enabled = (d.itemState & ODS_DISABLED) == 0;
        ::DrawFrameControl(d.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
        // A pushed button moves its lamp one pixel right and down so it looks pressed; the lamp is
        // a 14-pixel circle round that centre.
        const int cx = (r.left + r.right) / 2 + (pushed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pushed ? 1 : 0);
        const COLORREF face = enabled ? light_ : RGB(160, 160, 160);
        const Brush fill = MakeBrush(face);
        HGDIOBJ oldBrush = ::SelectObject(d.hDC, fill.get());
        // Made and deleted on each paint, and deleted only after the old pen is selected back,
        // since a selected pen must not be deleted.
        HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(96, 96, 96));
        HGDIOBJ oldPen = ::SelectObject(d.hDC, pen);
        ::Ellipse(d.hDC, cx - 7, cy - 7, cx + 7, cy + 7);
        ::SelectObject(d.hDC, oldPen);
        ::SelectObject(d.hDC, oldBrush);
        ::DeleteObject(pen);
        if (d.itemState & ODS_FOCUS) {
            RECT f = r;
            ::InflateRect(&f, -3, -3);
            ::DrawFocusRect(d.hDC, &f);
        }
        // TRUE tells the system the item was drawn; returning true marks the message handled.
        result = TRUE;
        return true;
    }

private:
    COLORREF light_;
};

// A push button whose caption has a colour of its own (the name window's red OK), grey when
// the button is disabled.
struct ColoredButton final : Control {
    ColoredButton(HWND parent, const std::wstring& caption, RECT bounds, int id, COLORREF text)
        : Control(ControlArgs{parent, L"BUTTON", caption, BS_OWNERDRAW | WS_TABSTOP, bounds, id}), textColor_(text) {}

    // Draws frame, caption and focus itself like the lamp button; the caption moves one pixel
    // right and down when pushed.
    bool onParentMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
        if (msg != WM_DRAWITEM) return Control::onParentMessage(msg, wp, lp, result);
        const auto& d = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        RECT r = d.rcItem;
        const bool pushed = (d.itemState & ODS_SELECTED) != 0;
        const bool enabled = (d.itemState & ODS_DISABLED) == 0;
        ::DrawFrameControl(d.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
        const std::wstring caption = text();
        // The control's own font when one was set, else the system's GUI font; the old object is
        // selected back after drawing.
        HGDIOBJ old = ::SelectObject(d.hDC, font_ ? font_.get() : ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetBkMode(d.hDC, TRANSPARENT);
        ::SetTextColor(d.hDC, enabled ? textColor_ : ::GetSysColor(COLOR_GRAYTEXT));
        if (pushed) ::OffsetRect(&r, 1, 1);
        ::DrawTextW(d.hDC, caption.c_str(), static_cast<int>(caption.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::SelectObject(d.hDC, old);
        if (d.itemState & ODS_FOCUS) {
            // Taken from the unshifted item rectangle, so the focus frame does not move with a
            // pushed caption.
            RECT f = d.rcItem;
            ::InflateRect(&f, -3, -3);
            ::DrawFocusRect(d.hDC, &f);
        }
        result = TRUE;
        return true;
    }

private:
    COLORREF textColor_;
};

// Another folder's path as the folder list keeps it: no trailing separator except for a root.
std::string Joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('\\') ? folder + name : folder + "\\" + name;
}

std::string Trimmed(std::string folder) {
    while (folder.size() > 3 && folder.ends_with('\\')) folder.pop_back();
    return folder;
}

// The entries of a folder that `keep` takes (it may rename them), in natural order.
template <class Keep>
std::vector<std::string> Listed(const std::string& folder, Keep keep) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = Wide(Joined(folder, "*"));
    // FindExInfoBasic skips short names; each entry except . and .. is offered to keep, which may
    // rewrite its name in place before it is copied.
    HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // An empty search result is an empty list; any other failure throws, which open relies on
        // to leave the window unchanged.
        if (error == ERROR_FILE_NOT_FOUND) return {};
        throw std::runtime_error("Cannot open the folder " + folder);
    }
    std::vector<std::wstring> names;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (keep(found)) names.push_back(found.cFileName);
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
    // Natural order, without regard to letter case: "Track 2" before "Track 10".
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
    });
    std::vector<std::string> out;
    for (const std::wstring& n : names) out.push_back(Narrow(n));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Create

void RunCreate(Program& program, HWND owner) {
    // A refusal is shown as an error or information box, and no window opens.
    const CreateStart start = program.BeginCreate();
    if (start.refusal) {
        ShowMessage(owner, WideProgramText(start.refusal->text),
                    start.refusal->kind == Notice::Kind::Error ? BoxKind::Error : BoxKind::Information);
        return;
    }
    FolderWindow window(program, start.patterns, start.startFolder, owner);
    window.run();
}

// ---------------------------------------------------------------------------------------------
// The folder window

std::vector<std::string> FolderWindow::Subfolders(const std::string& folder) {
    // Hidden ones, whose names start with ".", are left out.
    return Listed(folder, [](WIN32_FIND_DATAW& f) {
        // Only directories, and only those whose names do not start with a dot.
        return (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && f.cFileName[0] != L'.';
    });
}

// Drops every row from Matching that starts with '[', which is how Matching marks subfolders.
std::vector<std::string> FolderWindow::MusicFiles(const std::string& folder, const std::vector<std::string>& patterns) {
    std::vector<std::string> files;
    for (const std::string& item : Matching(folder, patterns))
        if (!item.starts_with('[')) files.push_back(item);
    return files;
}

std::vector<std::string> FolderWindow::Matching(const std::string& folder, const std::vector<std::string>& patterns) {
    std::vector<std::wstring> wide;
    for (const std::string& p : patterns) wide.push_back(Wide(p));
    // Files whatever their attributes, and subfolders whose names match, in one natural order;
    // a subfolder is shown as its name in brackets.
    return Listed(folder, [&wide](WIN32_FIND_DATAW& f) {
        const bool match = std::any_of(wide.begin(), wide.end(), [&f](const std::wstring& p) {
            return ::PathMatchSpecW(f.cFileName, p.c_str()) != FALSE;
        });
        // A matching subfolder is renamed inside the find data, so Listed stores and sorts it as
        // [name]; the copy is cut to MAX_PATH - 1 characters and terminated.
        if (match && (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const std::wstring bracketed = L"[" + std::wstring(f.cFileName) + L"]";
            bracketed.copy(f.cFileName, MAX_PATH - 1);
            f.cFileName[std::min<std::size_t>(bracketed.size(), MAX_PATH - 1)] = L'\0';
        }
        return match;
    });
}

FolderWindow::FolderWindow(Program& program, std::vector<std::string> patterns, const std::string& startFolder, HWND owner)
    : program_(program),
      patterns_(std::move(patterns)),
      owner_(owner),
      window_(WindowArgs{L"Select directory", kClientWidth, kClientHeight, nullptr, nullptr, true, owner, true, true}) {
    // Colours and both side fonts, each made bold, come from the stored appearance; the label
    // shares the left one.
    const Appearance& look = program_.preferences().look;
    window_.setBackColor(ToColorRef(look.backColor));
    leftFont_ = MakeFont(StoredSpec(look.fontLeft, true));
    rightFont_ = MakeFont(StoredSpec(look.fontRight, true));
    labelFont_ = leftFont_;
    const HWND w = window_.hwnd;
    label_ = std::make_unique<Control>(ControlArgs{w, L"STATIC", L"Specify a directory, in which the musical files are settle down",
                                                   SS_CENTER | SS_NOPREFIX, Bounds(8, 6, 469, 15)});
    label_->setFont(labelFont_);
    label_->setColors(kYellowText, ToColorRef(look.backColor));
    drives_ = std::make_unique<Control>(ControlArgs{w, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                                                    Bounds(8, 24, 225, 200), 10});
    drives_->setFont(leftFont_);
    folders_ = std::make_unique<Control>(ControlArgs{w, L"LISTBOX", L"",
                                                     WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                                                     Bounds(8, 48, 229, 193), 11});
    folders_->setFont(leftFont_);
    folders_->setColors(ToColorRef(look.fontLeft.color), ToColorRef(look.leftColor));
    files_ = std::make_unique<Control>(ControlArgs{w, L"LISTBOX", L"",
                                                   WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
                                                   Bounds(248, 24, 229, 185), 12});
    files_->setFont(rightFont_);
    files_->setColors(ToColorRef(look.fontRight.color), ToColorRef(look.rightColor));
    ok_ = std::make_unique<Control>(ControlArgs{w, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, Bounds(248, 216, 229, 25), kOkId});
    ok_->setFont(MakeFont(FontSpec{L"MS Sans Serif", 8, 0, DEFAULT_CHARSET, true, false}));

    // The drives, as letters with their roots.
    wchar_t buf[512]{};
    const DWORD n = ::GetLogicalDriveStringsW(511, buf);
    std::vector<std::wstring> rows;
    for (const wchar_t* p = buf; p < buf + n && *p; p += wcslen(p) + 1) {
        const UINT type = ::GetDriveTypeW(p);
        // Only fixed, removable, network and optical drives are kept; driveRoots_ and the combo
        // rows stay index-aligned, so a selected index names a root.
        if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE && type != DRIVE_REMOTE && type != DRIVE_CDROM) continue;
        driveRoots_.push_back(Narrow(p));
        rows.push_back(p);
    }
    drives_->setRows(rows);

    drives_->onCommand = [this](WORD code) {
        if (code == CBN_SELCHANGE) chooseDrive();
    };
    // A double click opens the highlighted row, whether a level above or a subfolder below.
    folders_->onCommand = [this](WORD code) {
        if (code == LBN_DBLCLK) openRow(folders_->selected());
    };
    ok_->onCommand = [this](WORD code) {
        if (code == BN_CLICKED) ok();
    };
    window_.onMenuCommand = [this](UINT id) {
        // Enter in the folder list opens the folder highlighted; elsewhere it is OK.
        if (id == IDOK) {
            if (::GetFocus() == folders_->hwnd)
                openRow(folders_->selected());
            else
                ok();
        }
        if (id == IDCANCEL) window_.close();
    };
    window_.onDestroyed = [this] { closed_ = true; };

    // It opens where the program says; when that is gone, at the system drive's root.
    try {
        // An empty start folder means C:\; if it cannot be read, the first listed drive's root is
        // tried, and a failure there too leaves the constructor.
        open(startFolder.empty() ? std::string("C:\\") : startFolder);
    } catch (const std::exception&) {
        open(driveRoots_.empty() ? std::string("C:\\") : driveRoots_.front());
    }
}

FolderWindow::~FolderWindow() {
    if (::IsWindow(window_.hwnd)) {
        window_.onDestroyed = nullptr;
        ::DestroyWindow(window_.hwnd);
    }
}

void FolderWindow::open(std::string folder) {
    folder = Trimmed(std::move(folder));
    // A bare drive such as D: after trimming becomes D:\, its root.
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    // Read first: a folder that cannot be entered changes nothing.
    const std::vector<std::string> subfolders = Subfolders(folder);
    std::vector<std::string> shown = Matching(folder, patterns_);
    // Only after both reads succeed are the shown folder and its rows replaced.
    folder_ = folder;
    rowFolders_.clear();
    std::vector<std::wstring> rows;
    // The levels from the drive's root down to the folder, then its subfolders, indented.
    std::string level;
    std::size_t depth = 0;
    std::size_t start = 0;
    while (start < folder.size()) {
        std::size_t end = folder.find('\\', start);
        if (end == std::string::npos) end = folder.size();
        const std::string part = folder.substr(start, end - start);
        if (!part.empty()) {
            level = level.empty() ? part + "\\" : Joined(level, part);
            rowFolders_.push_back(level);
            rows.push_back(std::wstring(depth * 2, L' ') + Wide(depth == 0 ? level : part));
            ++depth;
        }
        start = end + 1;
    }
    // The last level row is the folder itself, selected after the rows are set; its subfolders
    // follow one indent deeper, so row indexes line up with rowFolders_.
    const std::size_t current = rowFolders_.empty() ? 0 : rowFolders_.size() - 1;
    for (const std::string& sub : subfolders) {
        rowFolders_.push_back(Joined(folder, sub));
        rows.push_back(std::wstring(depth * 2, L' ') + Wide(sub));
    }
    folders_->setRows(rows);
    folders_->select(current);
    // Folder items ("[name]") are not music files: only the files go into the playlist.
    fileNames_.clear();
    std::vector<std::wstring> fileRows;
    for (const std::string& f : shown) {
        fileRows.push_back(Wide(f));
        if (!f.starts_with('[')) fileNames_.push_back(f);
    }
    files_->setRows(fileRows);
    // OK is usable only when the folder holds at least one music file.
    ok_->setEnabled(!fileNames_.empty());
    for (std::size_t i = 0; i < driveRoots_.size(); ++i)
        if (::StrCmpNIA(driveRoots_[i].c_str(), folder_.c_str(), 2) == 0) drives_->select(i);
    // Tells the program's folder list which folder is now shown and on which drive, then the
    // program itself.
    program_.Folders().Shown(folders::DriveOf(driveRoots_, folder_), folder_);
    program_.FolderShown(folder_);
}

void FolderWindow::openRow(std::size_t row) {
    // Any row index outside rowFolders_ is ignored.
    if (row < rowFolders_.size()) open(rowFolders_[row]);
}

void FolderWindow::chooseDrive() {
    const std::size_t i = drives_->selected();
    if (i >= driveRoots_.size()) return;
    try {
        // The folder last shown on that drive in this run, else its root.
        const std::string last = program_.Folders().LastOn(driveRoots_[i]);
        try {
            open(last);
            return;
        } catch (const std::exception&) {
            // When the last folder was the root itself, retrying the root is pointless, so the
            // failure goes straight to the outer handler.
            if (last == driveRoots_[i]) throw;
            // Gone since: the drive's root.
        }
        open(driveRoots_[i]);
    } catch (...) {
        // The selector shows the folder list's drive again.
        for (std::size_t d = 0; d < driveRoots_.size(); ++d)
            if (::StrCmpNIA(driveRoots_[d].c_str(), folder_.c_str(), 2) == 0) drives_->select(d);
        // With the selector back on the shown drive, the failure still goes to the caller.
        throw;
    }
}

void FolderWindow::ok() {
    // Enter with no music files shown does nothing.
    if (fileNames_.empty()) return;
    // The program writes the playlist; with no entry returned, the folder window stays open.
    std::unique_ptr<NameEntry> entry = program_.WriteCreatedPlaylist(folder_, fileNames_);
    if (!entry) return;
    ::ShowWindow(window_.hwnd, SW_HIDE);
    {
        // Scoped so the name window is destroyed, its modal loop over, before the folder window
        // closes; the hidden folder window stays its owner.
        NameWindow name(program_, std::move(entry), window_.hwnd);
        name.run();
    }
    // Done with it: the folder window goes with the name window it opened.
    window_.close();
}

void FolderWindow::run() {
    window_.show(SW_SHOW);
    ::SetFocus(folders_->hwnd);
    RunModalLoop(window_.hwnd, owner_, [this] { return closed_; });
}

// ---------------------------------------------------------------------------------------------
// The name window

NameWindow::NameWindow(Program& program, std::unique_ptr<NameEntry> entry, HWND owner)
    : program_(program),
      entry_(std::move(entry)),
      owner_(owner),
      window_(WindowArgs{L"Specify name", kClientWidth, kClientHeight, nullptr, nullptr, true, owner, true}) {
    const Appearance& look = program_.preferences().look;
    window_.setBackColor(ToColorRef(look.backColor));
    const HWND w = window_.hwnd;
    // The label takes the left side's font name and size and the right side's character set.
    StoredFont labelFont = look.fontLeft;
    labelFont.charset = look.fontRight.charset;
    // One bold font shared by the edit box and OK; the label gets its own from the stored
    // appearance.
    font_ = MakeFont(FontSpec{L"MS Sans Serif", 8, 0, DEFAULT_CHARSET, true, false});
    label_ = std::make_unique<Control>(ControlArgs{w, L"STATIC", L"Specify playlist name", SS_CENTER | SS_NOPREFIX,
                                                   Bounds(8, 16, 170, 17)});
    label_->setFont(MakeFont(StoredSpec(labelFont, true)));
    label_->setColors(kYellowText, ToColorRef(look.backColor));
    edit_ = std::make_unique<Control>(ControlArgs{w, L"EDIT", Wide(entry_->ProposedTitle()),
                                                  ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, Bounds(32, 40, 121, 21), 10});
    edit_->setFont(font_);
    edit_->setColors(kPurpleText, ::GetSysColor(COLOR_WINDOW));
    // The left lamp is red and the right green; ids 11 and 12 differ from the edit's 10 and OK's
    // 20.
    left_ = std::make_unique<LampButton>(w, Bounds(24, 72, 23, 22), 11, RGB(230, 0, 0));
    ok_ = std::make_unique<ColoredButton>(w, L"OK", Bounds(56, 72, 81, 17), kOkId, RGB(255, 0, 0));
    ok_->setFont(font_);
    // Stays disabled until choose finds a side chosen in the entry.
    ok_->setEnabled(false);
    right_ = std::make_unique<LampButton>(w, Bounds(144, 72, 23, 22), 12, RGB(0, 200, 0));

    // The lamps' tooltips name the sides they stand for.
    INITCOMMONCONTROLSEX tips{sizeof tips, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&tips);
    // Tooltips are optional: when this window cannot be made, the lamps simply have none.
    tooltips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, w, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (tooltips_) {
        for (auto [button, side] : {std::pair{left_.get(), Side::Left}, std::pair{right_.get(), Side::Right}}) {
            // Each lamp's tip is the entry's caption for its side.
            std::wstring text = Wide(entry_->Caption(side));
            TOOLINFOW info{};
            info.cbSize = sizeof info;
            // TTF_IDISHWND makes uId the lamp's window handle, and TTF_SUBCLASS lets the tooltip
            // watch that window's mouse messages itself.
            info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            info.hwnd = w;
            info.uId = reinterpret_cast<UINT_PTR>(button->hwnd);
            info.lpszText = text.data();
            ::SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        }
    }

    left_->onCommand = [this](WORD code) {
        if (code == BN_CLICKED) choose(Side::Left);
    };
    right_->onCommand = [this](WORD code) {
        if (code == BN_CLICKED) choose(Side::Right);
    };
    ok_->onCommand = [this](WORD code) {
        if (code == BN_CLICKED) ok();
    };
    window_.onMenuCommand = [this](UINT id) {
        // Enter is OK once a side is chosen; Esc does what the close box does.
        if (id == IDOK) ok();
        if (id == IDCANCEL) window_.close();
    };
    // A false result from closing keeps the window open.
    window_.onClose = [this] { return closing(); };
    window_.onDestroyed = [this] { closed_ = true; };
}

NameWindow::~NameWindow() {
    if (::IsWindow(window_.hwnd)) {
        window_.onDestroyed = nullptr;
        ::DestroyWindow(window_.hwnd);
    }
}

void NameWindow::choose(Side side) {
    entry_->Choose(side);
    // One entry goes to exactly one side.
    left_->setEnabled(false);
    right_->setEnabled(false);
    ok_->setEnabled(entry_->Chosen().has_value());
    ::SetFocus(ok_->hwnd);
}

std::string NameWindow::title() const {
    // An untouched proposal keeps the folder name's own bytes.
    const std::wstring text = edit_->text();
    // If the edit still holds the widened proposal, the proposal's own string is returned, keeping
    // bytes a wide round trip could alter; otherwise the edited text is narrowed.
    return text == Wide(entry_->ProposedTitle()) ? entry_->ProposedTitle() : Narrow(text);
}

void NameWindow::ok() {
    if (!entry_->Chosen()) return;
    // Closes only when the entry accepts the title; otherwise the window stays for another try.
    if (entry_->Confirm(title())) window_.close();
}

bool NameWindow::closing() {
    try {
        // Runs when the window is asked to close and hands the entry the current title.
        entry_->Close(title());
        return true;
    } catch (...) {
        // The window stays open, so OK or the close box can try again.
        const Notice n = ErrorNotice(std::current_exception());
        ::MessageBoxW(window_.hwnd, WideProgramText(n.text).c_str(), kAppTitle, MB_OK | MB_ICONERROR);
        return false;
    }
}

// Focus goes to the edit box with all its text selected, so typing replaces the proposed title.
void NameWindow::run() {
    window_.show(SW_SHOW);
    ::SetFocus(edit_->hwnd);
    ::SendMessageW(edit_->hwnd, EM_SETSEL, 0, -1);
    RunModalLoop(window_.hwnd, owner_, [this] { return closed_; });
}

}  // namespace quavette::win32
