/*
 * Builds the modal Settings window and keeps it in step with the Program's preferences. The
 * constructor calls build(), which creates the controls inside framed groups and hooks each
 * control's event to a Program setter, and then fill(), which loads the current preferences into
 * the controls. Each edit goes to the Program as soon as it is made. The window's own list of
 * folders is changed alongside Program::SetFolders, so the list's rows stay in the same order as
 * preferences().dirs. Closing the window re-enables the owner and stores the preferences, and
 * run() blocks in a modal loop until the window is destroyed.
 */
#include "win32/SettingsWindow.h"

#include "program/Texts.h"
#include "settings/FileKinds.h"
#include "win32/Text.h"

#include <commdlg.h>

namespace quavette::win32 {

namespace {
// Turns a position and a size into a RECT with right and bottom edges. For example, Bounds(8, 16,
// 129, 153) gives {8, 16, 137, 169}.
constexpr RECT Bounds(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

// Control identities that the dialog keys answer to.
constexpr int kPlusId = 50;

// The heading above a side's colour box. It quotes that side's caption, converted from the code
// page.
std::wstring BackColorLabel(const std::string& caption) { return L"BackColor \"" + Wide(caption) + L"\""; }
}  // namespace

// The drive list keeps no rows of its own: the row count, each row's text and each tick are read
// from the preferences every time the list draws.
std::size_t SettingsWindow::DriveRows::rowCount() const { return program->preferences().drives.size(); }

std::wstring SettingsWindow::DriveRows::rowText(std::size_t row) const {
    // at() throws on a row past the end of drives. CheckList::draw only asks for rows below
    // rowCount(), so drawing never reaches that case.
    return Wide(program->preferences().drives.at(row));
}

bool SettingsWindow::DriveRows::rowTicked(std::size_t row) const {
    // driveTicks can be shorter than drives, and a row with no entry there shows as unticked.
    const auto& ticks = program->preferences().driveTicks;
    return row < ticks.size() && ticks[row];
}

// The font is made before the window and its controls, because every control built afterwards is
// given font_.
SettingsWindow::SettingsWindow(Program& program, HWND owner)
    : program_(program),
      owner_(owner),
      font_(MakeFont(FontSpec{L"MS Sans Serif", 8, 0, DEFAULT_CHARSET, false, false})),
      window_(WindowArgs{L"Settings", kClientWidth, kClientHeight, nullptr, nullptr, true, owner, true}) {
    window_.setWindowFont(font_);
    ::SendMessageW(window_.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    // The drive rows need the Program before fill() hands them to the drive list as its model.
    driveRows_.program = &program_;
    // The handlers are attached before fill() runs. Setting the caption fields' text raises
    // EN_CHANGE, and fill() relies on that to pass the captions back to the Program.
    build();
    fill();
    // Returning true lets Window go on to destroy itself once close() has stored the preferences.
    window_.onClose = [this] {
        close();
        return true;
    };
    // The modal loop in run() polls closed_, so destruction is what ends run().
    window_.onDestroyed = [this] { closed_ = true; };
    // onMenuCommand only sees WM_COMMAND messages whose lParam is zero, which is how IDOK and
    // IDCANCEL arrive here.
    window_.onMenuCommand = [this](UINT id) {
        // Enter and Esc, as a dialog's keys: Enter in the folder field adds the folder.
        if (id == IDOK && edit3_ && ::GetFocus() == edit3_->hwnd) addFolder();
        // close() only posts WM_CLOSE, so onClose and the destruction run later, from the message
        // loop.
        if (id == IDCANCEL) window_.close();
    };
}

SettingsWindow::~SettingsWindow() {
    // Re-enables the owner as well when the window is destroyed without going through close().
    if (owner_) ::EnableWindow(owner_, TRUE);
}

// controls_ owns each control created here. The returned reference stays valid after later
// push_backs, because the vector only moves unique_ptrs and the Control itself stays where it was
// allocated.
Control& SettingsWindow::add(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, RECT bounds, int id) {
    auto c = std::make_unique<Control>(ControlArgs{parent, cls, text, style, bounds, id});
    c->setFont(font_);
    Control& ref = *c;
    controls_.push_back(std::move(c));
    return ref;
}

Control& SettingsWindow::label(HWND parent, const std::wstring& text, int left, int top, int width) {
    // Labels are 13 pixels high. SS_NOPREFIX stops an ampersand in a caption from becoming an
    // underlined access key.
    return add(parent, L"STATIC", text, SS_LEFT | SS_NOPREFIX, Bounds(left, top, width, 13));
}

Control& SettingsWindow::tick(HWND parent, const std::wstring& text, int left, int top, int width) {
    return add(parent, L"BUTTON", text, BS_AUTOCHECKBOX | WS_TABSTOP, Bounds(left, top, width, 17));
}

Control& SettingsWindow::radio(HWND parent, const std::wstring& text, int left, int top, int width, bool first) {
    // Only the first radio of a set gets WS_GROUP and WS_TABSTOP. The auto radio buttons up to the
    // next WS_GROUP control then uncheck one another, and Tab stops once in the set.
    return add(parent, L"BUTTON", text, BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0), Bounds(left, top, width, 17));
}

void SettingsWindow::build() {
    HWND w = window_.hwnd;
    // Each frame becomes the parent of its group's controls, and Frame::Proc passes their
    // notifications on to their objects. The frame itself is owned by controls_.
    auto frame = [&](const wchar_t* caption, RECT bounds) {
        auto f = std::make_unique<Frame>(FrameArgs{w, bounds, caption});
        f->setLook(font_, ::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_BTNFACE));
        HWND h = f->hwnd;
        controls_.push_back(std::move(f));
        return h;
    };

    // Disk drives
    HWND drivesGroup = frame(L"Select local disk drives...", Bounds(8, 8, 145, 177));
    // The drive list lives in its own member rather than in controls_, so fill() can give it a
    // model and the radio handlers can enable or disable it.
    driveList_ = std::make_unique<CheckList>(CheckListArgs{drivesGroup, Bounds(8, 16, 129, 153), 16, 10});
    driveList_->setListFont(font_);
    driveList_->setColors(::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_WINDOW));
    // Flips the tick as the preferences currently hold it, where a row with no entry counts as
    // unticked. Only that row is then redrawn.
    driveList_->onTickClicked = [this](std::size_t row) {
        const auto& ticks = program_.preferences().driveTicks;
        program_.SetDriveTicked(row, !(row < ticks.size() && ticks[row]));
        driveList_->refreshRow(row);
    };

    // Colours
    HWND colors = frame(L"Color", Bounds(160, 8, 153, 177));
    label(colors, L"Background color", 8, 20);
    // A raw pointer is kept for later use, and ownership passes to controls_ on the next line.
    back_ = new ColorBox(colors, Bounds(5, 36, 145, 22), 11);
    controls_.emplace_back(back_);
    leftLabel_ = &label(colors, L"BackColor", 8, 72);
    leftBack_ = new ColorBox(colors, Bounds(5, 92, 145, 22), 12);
    controls_.emplace_back(leftBack_);
    rightLabel_ = &label(colors, L"BackColor", 8, 128);
    rightBack_ = new ColorBox(colors, Bounds(5, 145, 145, 22), 13);
    controls_.emplace_back(rightBack_);
    for (ColorBox* b : {back_, leftBack_, rightBack_}) b->setFont(font_);
    // Reacts only to CBN_SELCHANGE, which the user's choice sends. selectColor in fill() does not
    // send it.
    back_->onCommand = [this](WORD code) {
        if (code == CBN_SELCHANGE) program_.SetBackColor(back_->selectedColor());
    };
    leftBack_->onCommand = [this](WORD code) {
        if (code == CBN_SELCHANGE) program_.SetListColor(Side::Left, leftBack_->selectedColor());
    };
    rightBack_->onCommand = [this](WORD code) {
        if (code == CBN_SELCHANGE) program_.SetListColor(Side::Right, rightBack_->selectedColor());
    };

    // Captions and fonts
    HWND fonts = frame(L"Font", Bounds(320, 8, 153, 177));
    label(fonts, L"Left side", 8, 24);
    edit1_ = &add(fonts, L"EDIT", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, Bounds(8, 40, 137, 21));
    label(fonts, L"Right side", 8, 64);
    edit2_ = &add(fonts, L"EDIT", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, Bounds(8, 80, 137, 21));
    Control& button1 = add(fonts, L"BUTTON", L"Font of the left side", BS_PUSHBUTTON | WS_TABSTOP, Bounds(8, 112, 137, 25));
    Control& button2 = add(fonts, L"BUTTON", L"Font of the right side", BS_PUSHBUTTON | WS_TABSTOP, Bounds(8, 144, 137, 25));
    // A caption still as it was shown keeps its own bytes, even those the code page would not
    // give back the same (a set.ini written elsewhere).
    captionLeft_ = program_.preferences().look.captionLeft;
    captionRight_ = program_.preferences().look.captionRight;
    // Keeps the caption's original bytes while the field still shows exactly what they convert to.
    // For example, a caption whose bytes Wide then Narrow would alter is stored unchanged until
    // the user actually edits the text.
    auto typed = [](const std::wstring& text, const std::string& original) {
        return text == Wide(original) ? original : Narrow(text);
    };
    // Each keystroke stores the caption and relabels that side's colour heading from the stored
    // value.
    edit1_->onCommand = [this, typed](WORD code) {
        if (code != EN_CHANGE) return;
        program_.SetCaption(Side::Left, typed(edit1_->text(), captionLeft_));
        leftLabel_->setText(BackColorLabel(program_.preferences().look.captionLeft));
    };
    edit2_->onCommand = [this, typed](WORD code) {
        if (code != EN_CHANGE) return;
        program_.SetCaption(Side::Right, typed(edit2_->text(), captionRight_));
        rightLabel_->setText(BackColorLabel(program_.preferences().look.captionRight));
    };
    button1.onCommand = [this](WORD code) {
        if (code == BN_CLICKED) pickFont(Side::Left);
    };
    button2.onCommand = [this](WORD code) {
        if (code == BN_CLICKED) pickFont(Side::Right);
    };

    // Scanning location
    HWND location = frame(L"Scanning location", Bounds(8, 192, 465, 153));
    drives_ = &radio(location, L"Disk drives", 8, 24, 97, true);
    direcs_ = &radio(location, L"Directories", 8, 64, 97, false);
    // WS_GROUP on the Show button closes the radio group that begins at "Disk drives".
    show_ = &add(location, L"BUTTON", L"Show", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, Bounds(16, 88, 75, 25));
    delete_ = &add(location, L"BUTTON", L"Delete", BS_PUSHBUTTON | WS_TABSTOP, Bounds(16, 120, 75, 25));
    // The list box has no LBS_SORT, so a row's index is also its index in preferences().dirs, and
    // removeFolder depends on this. LBS_WANTKEYBOARDINPUT makes the list send WM_VKEYTOITEM, which
    // reaches onKey.
    dirList_ = &add(location, L"LISTBOX", L"",
                    WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT,
                    Bounds(112, 14, 345, 129));
    // Del in the list deletes the highlighted folder, as the Delete button does.
    dirList_->onKey = [this](UINT key) {
        // Every other key keeps its normal list box behaviour, because Control answers
        // WM_VKEYTOITEM with -1.
        if (key == VK_DELETE) removeFolder();
    };
    // The folder picker: a tree of the drives' folders over the lower rows of the list; the folder
    // selected stands in the field above it, to be added as typed there.
    std::vector<std::wstring> roots;
    // The tree's top nodes are the drives in the preferences, as they stand when the window is
    // built.
    for (const std::string& d : program_.preferences().drives) roots.push_back(Wide(d));
    auto tree = std::make_unique<FolderTree>(FolderTreeArgs{location, Bounds(112, 72, 344, 72), std::move(roots), 19});
    tree->setFont(font_);
    // Choosing a folder in the tree only fills the field. Nothing is added until Enter or "+" is
    // used.
    tree->onSelected = [this](const std::wstring& path) { edit3_->setText(path); };
    // The raw pointer is taken before ownership moves into controls_.
    folderTree_ = tree.get();
    controls_.push_back(std::move(tree));
    edit3_ = &add(location, L"EDIT", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, Bounds(114, 50, 317, 21));
    plus_ = &add(location, L"BUTTON", L"+", BS_PUSHBUTTON | WS_TABSTOP, Bounds(433, 50, 21, 21), kPlusId);
    plus_->setFont(MakeFont(FontSpec{L"MS Sans Serif", 12, 0, DEFAULT_CHARSET, false, false}));
    // The picker lies over the list: above it for the mouse, and the list paints round it.
    for (Wnd* over : std::initializer_list<Wnd*>{plus_, edit3_, folderTree_})
        ::SetWindowPos(over->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The picker starts hidden: the list shows in full and the button reads "Show".
    showFolderEntry(false);
    drives_->onCommand = [this](WORD code) {
        if (code != BN_CLICKED) return;
        program_.SetLocation(ScanLocation::Drives);
        // Only the "Disk drives" choice uses the drive list, so the list is enabled only while
        // that choice is made.
        driveList_->setEnabled(true);
    };
    direcs_->onCommand = [this](WORD code) {
        if (code != BN_CLICKED) return;
        program_.SetLocation(ScanLocation::Folders);
        driveList_->setEnabled(false);
    };
    show_->onCommand = [this](WORD code) {
        // The button's own caption records whether the picker is open. "Show" opens it and "Hide"
        // closes it.
        if (code == BN_CLICKED) showFolderEntry(show_->text() == L"Show");
    };
    delete_->onCommand = [this](WORD code) {
        if (code == BN_CLICKED) removeFolder();
    };
    plus_->onCommand = [this](WORD code) {
        if (code == BN_CLICKED) addFolder();
    };

    // Options
    HWND options = frame(L"Options", Bounds(8, 352, 225, 157));
    minim_ = &tick(options, L"Minimize to the Taskbar", 8, 24, 200);
    selectNone_ = &tick(options, L"Hide selection", 8, 56, 200);
    startUp_ = &tick(options, L"Add to StartUp", 8, 88, 200);
    minim_->onCommand = [this](WORD code) {
        // checked() is read after the click, so it already holds the box's new state.
        if (code == BN_CLICKED) program_.SetMinimize(minim_->checked());
    };
    selectNone_->onCommand = [this](WORD code) {
        if (code == BN_CLICKED) program_.SetSelectNone(selectNone_->checked());
    };
    startUp_->onCommand = [this](WORD code) {
        if (code != BN_CLICKED) return;
        try {
            // If SetStartUp throws, the tick is put back to what the preferences say. The error is
            // then rethrown so that the Guarded wrapper in ReflectToChild can report it.
            program_.SetStartUp(startUp_->checked());
        } catch (...) {
            // The tick shows what holds: a failure leaves it as it was.
            startUp_->setChecked(program_.preferences().startUp);
            throw;
        }
    };

    // File kinds: three columns of six, read down, in kind order.
    HWND kinds = frame(L"Search with extensions", Bounds(240, 352, 233, 157));
    // The kinds are laid out down each column first. For example, kind 7 is placed in column 7 / 6
    // = 1 (left 88) and row 7 % 6 = 1 (top 43). kinds_ has room for 18 kinds, which is three
    // columns of six.
    constexpr int kKindRows = 6;
    constexpr int kKindLeft[] = {16, 88, 160};
    constexpr int kKindTop[kKindRows] = {22, 43, 65, 88, 109, 130};
    for (std::size_t i = 0; i < kFileKinds.size(); ++i) {
        kinds_[i] = &tick(kinds, Wide(std::string(kFileKinds[i].name)), kKindLeft[i / kKindRows], kKindTop[i % kKindRows], 64);
        // i is captured by value, so each box's handler sets its own kind.
        kinds_[i]->onCommand = [this, i](WORD code) {
            if (code == BN_CLICKED) program_.SetKind(i, kinds_[i]->checked());
        };
    }

    // How the playlists are written: two pairs of choices and a tick, one row each.
    HWND form = frame(L"Playlists", Bounds(8, 516, 465, 89));
    label(form, L"Paths:", 8, 22, 44);
    label(form, L"Text:", 8, 43, 44);
    pathsAbsolute_ = &radio(form, L"Full", 56, 20, 160, true);
    pathsRelative_ = &radio(form, L"Relative to the playlist's folder", 232, 20, 220, false);
    textSystem_ = &radio(form, L"System's, PlayList.m3u", 56, 41, 160, true);
    textUtf8_ = &radio(form, L"UTF-8, PlayList.m3u8", 232, 41, 220, false);
    extended_ = &add(form, L"BUTTON", L"Extended lines: #EXTINF with length, artist and title from the tags",
                     BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, Bounds(8, 63, 440, 17));
    // A click on any of the five playlist controls rebuilds the whole PlaylistForm from all of
    // them.
    for (Control* c : {pathsAbsolute_, pathsRelative_, textSystem_, textUtf8_, extended_})
        c->onCommand = [this](WORD code) {
            if (code == BN_CLICKED) changeForm();
        };
}

void SettingsWindow::fill() {
    const Preferences& p = program_.preferences();
    // setModel calls refresh, which sets the list's row count from the drives.
    driveList_->setModel(&driveRows_);
    driveList_->setEnabled(p.location == ScanLocation::Drives);
    // A stored colour that matches no choice leaves the box with nothing selected.
    back_->selectColor(p.look.backColor);
    leftBack_->selectColor(p.look.leftColor);
    rightBack_->selectColor(p.look.rightColor);
    // The captions first, then their labels: setting a field's text tells the program the same.
    edit1_->setText(Wide(p.look.captionLeft));
    edit2_->setText(Wide(p.look.captionRight));
    leftLabel_->setText(BackColorLabel(p.look.captionLeft));
    rightLabel_->setText(BackColorLabel(p.look.captionRight));
    // BM_SETCHECK sends no BN_CLICKED, so filling the radios and ticks calls no Program setter.
    drives_->setChecked(p.location == ScanLocation::Drives);
    direcs_->setChecked(p.location == ScanLocation::Folders);
    std::vector<std::wstring> dirs;
    for (const std::string& d : p.dirs) dirs.push_back(Wide(d));
    // The rows are copied in preferences().dirs order. addFolder and removeFolder keep that order.
    dirList_->setRows(dirs);
    minim_->setChecked(p.minimize);
    selectNone_->setChecked(p.selectNone);
    startUp_->setChecked(p.startUp);
    // p.kinds is indexed with the same kind order as the boxes built from kFileKinds.
    for (std::size_t i = 0; i < kinds_.size(); ++i) kinds_[i]->setChecked(p.kinds[i]);
    (p.form.relative ? pathsRelative_ : pathsAbsolute_)->setChecked(true);
    (p.form.utf8 ? textUtf8_ : textSystem_)->setChecked(true);
    extended_->setChecked(p.form.extended);
}

// Opens the system font dialog on the side's stored font and sends back what the user picks.
// Cancelling changes nothing.
void SettingsWindow::pickFont(Side side) {
    const Preferences& p = program_.preferences();
    const bool right = side == Side::Right;
    const StoredFont& stored = right ? p.look.fontRight : p.look.fontLeft;
    const std::optional<FontStyle>& picked = right ? p.pickedRight : p.pickedLeft;
    // The dialog opens on the font the side wears: the design's bold until one was picked.
    LOGFONTW lf{};
    HDC screen = ::GetDC(nullptr);
    // Converts points to a negative LOGFONT height, which means character height, for the screen's
    // DPI. For example, 10 pt at 96 dpi gives -MulDiv(10, 96, 72) = -13.
    lf.lfHeight = -::MulDiv(stored.sizePt, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    // The style check boxes start from the picked style if there is one, and from a default
    // FontStyle otherwise.
    const FontStyle style = picked.value_or(FontStyle{});
    lf.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style.italic;
    lf.lfUnderline = style.underline;
    lf.lfStrikeOut = style.strikeOut;
    lf.lfCharSet = static_cast<BYTE>(stored.charset);
    // Copies at most LF_FACESIZE - 1 characters. lf was zero-initialised, so the face name is
    // always terminated.
    Wide(stored.name).copy(lf.lfFaceName, LF_FACESIZE - 1);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = window_.hwnd;
    cf.lpLogFont = &lf;
    // CF_INITTOLOGFONTSTRUCT opens the dialog on lf, and CF_EFFECTS adds the colour and the
    // underline and strikeout choices.
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    // The stored colour may be a system-colour reference, which ToColorRef resolves to a real
    // colour for the dialog.
    cf.rgbColors = ToColorRef(stored.color);
    if (!::ChooseFontW(&cf)) return;
    StoredFont chosen;
    chosen.name = Narrow(lf.lfFaceName);
    // iPointSize is in tenths of a point and the division truncates: 105 gives 10.
    chosen.sizePt = cf.iPointSize / 10;
    chosen.color = static_cast<std::int32_t>(cf.rgbColors);
    chosen.charset = lf.lfCharSet;
    FontStyle now;
    // Weights from FW_SEMIBOLD (600) upwards count as bold, so a demibold choice is stored as
    // bold.
    now.bold = lf.lfWeight >= FW_SEMIBOLD;
    now.italic = lf.lfItalic != 0;
    now.underline = lf.lfUnderline != 0;
    now.strikeOut = lf.lfStrikeOut != 0;
    program_.SetFont(side, chosen, now);
}

// Shows or hides the folder field, the "+" button and the tree together, and flips the Show/Hide
// caption to match.
void SettingsWindow::showFolderEntry(bool show) {
    // The field and the tree stand over the lower rows of the list while they show.
    ::ShowWindow(edit3_->hwnd, show ? SW_SHOW : SW_HIDE);
    ::ShowWindow(plus_->hwnd, show ? SW_SHOW : SW_HIDE);
    ::ShowWindow(folderTree_->hwnd, show ? SW_SHOW : SW_HIDE);
    // Delete is disabled while the picker covers the lower rows of the list.
    delete_->setEnabled(!show);
    show_->setText(show ? L"Hide" : L"Show");
    if (show) ::SetFocus(edit3_->hwnd);
}

void SettingsWindow::addFolder() {
    const std::wstring text = edit3_->text();
    // An empty field adds nothing. The Enter key lands here too.
    if (text.empty()) return;
    std::vector<std::string> dirs = program_.preferences().dirs;
    // The folder is stored in the code page. A character the code page lacks becomes its default
    // character, while the list row shows the typed text.
    dirs.push_back(Narrow(text));
    program_.SetFolders(std::move(dirs));
    ::SendMessageW(dirList_->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    edit3_->setText(L"");
}

void SettingsWindow::removeFolder() {
    // selected() returns SIZE_MAX when no row is highlighted, and the range check below turns that
    // into a no-op.
    const std::size_t i = dirList_->selected();
    std::vector<std::string> dirs = program_.preferences().dirs;
    if (i >= dirs.size()) return;
    dirs.erase(dirs.begin() + static_cast<std::ptrdiff_t>(i));
    // The program is updated first. If SetFolders throws, the list row is still in place.
    program_.SetFolders(std::move(dirs));
    ::SendMessageW(dirList_->hwnd, LB_DELETESTRING, i, 0);
}

// Reads all five playlist controls, because the click handlers do not say which one changed.
void SettingsWindow::changeForm() {
    PlaylistForm form;
    form.relative = pathsRelative_->checked();
    form.utf8 = textUtf8_->checked();
    form.extended = extended_->checked();
    program_.SetForm(form);
}

// The owner is enabled again before the window is destroyed, so that the owner can take the
// activation when this window goes.
void SettingsWindow::close() {
    if (owner_) ::EnableWindow(owner_, TRUE);
    try {
        program_.StorePreferences();
    } catch (...) {
        // A failure to store the preferences is shown rather than thrown, so the window still
        // closes.
        const Notice n = ErrorNotice(std::current_exception());
        ::MessageBoxW(window_.hwnd, WideProgramText(n.text).c_str(), kAppTitle, MB_OK | MB_ICONERROR);
    }
}

// The owner is disabled by RunModalLoop, and the loop returns once onDestroyed has set closed_.
void SettingsWindow::run() {
    window_.show(SW_SHOW);
    // Modal: the owner takes no input until the window closes.
    RunModalLoop(window_.hwnd, owner_, [this] { return closed_; });
}

}  // namespace quavette::win32
