#include "win32/MainWindow.h"

#include "program/Texts.h"
#include "win32/Text.h"

#include <chrono>
#include <exception>

namespace quavette::win32 {

namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kTimer1Interval = 10;  // milliseconds
constexpr int kStep = 2;              // pixels per tick
// The Scanned list catches up with a running scan this often, rather than at every entry.
constexpr UINT_PTR kScannedTimer = 2;
constexpr UINT kScannedInterval = 200;
// Delete selected's next slice, after input and painting had their turn.
constexpr UINT_PTR kDeleteTimer = 3;
// Notices of a scan's end, shown from the loop rather than inside the scan's last report.
constexpr UINT_PTR kNoticeTimer = 4;
constexpr BYTE kCyrillicCharset = RUSSIAN_CHARSET;
// The keys of the scanned list.
constexpr UINT kKeyToLeft = 'A';
constexpr UINT kKeyToRight = 'Z';

constexpr RECT Bounds(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

// Where each side's frame and list stand: the frame within the window, the list within its frame.
constexpr RECT kFrameBounds[] = {Bounds(8, 0, 201, 369), Bounds(216, 0, 201, 369), Bounds(424, 0, 201, 369)};
constexpr RECT kListBounds[] = {Bounds(8, 15, 185, 346), Bounds(8, 16, 185, 345), Bounds(8, 16, 185, 345)};

HICON ProgramIcon() {
    // The icon of the resource file (quavette.rc), at the size the window's caption asks for.
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0,
                                           LR_DEFAULTSIZE | LR_SHARED));
}

// A side's font: the design's style (bold, and underlined in the frame's caption) until the user
// picks a font in this run, whose own style it then keeps.
FontSpec SideFont(const StoredFont& stored, const std::optional<FontStyle>& picked, bool frame) {
    FontSpec spec;
    spec.face = Wide(stored.name);
    spec.points = stored.sizePt;
    spec.charset = static_cast<BYTE>(stored.charset);
    spec.bold = picked ? picked->bold : true;
    spec.underline = picked ? picked->underline : frame;
    spec.italic = picked && picked->italic;
    spec.strikeOut = picked && picked->strikeOut;
    return spec;
}

bool KeyDown(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

}  // namespace

std::size_t MainWindow::SideRows::rowCount() const { return program ? program->Entries(side).size() : 0; }

std::wstring MainWindow::SideRows::rowText(std::size_t row) const { return Wide(program->Entries(side).at(row).title); }

bool MainWindow::SideRows::rowTicked(std::size_t row) const { return program->Entries(side).at(row).ticked; }

// The folder the entry's playlist lies in.
std::wstring MainWindow::SideRows::rowDetail(std::size_t row) const { return Wide(program->Entries(side).at(row).folder); }

std::vector<MenuItemArgs> MainWindow::MenuTable() {
    return {
        {0, L"&Play List", L"", {
            {kCreate, L"Create", L"Ctrl+N", {}, Picture::New},
            {kCreateAutomatically, L"Create automatically", L"F9", {}, Picture::Auto},
            {kDeleteSelected, L"Delete selected", L"Del", {}, Picture::Delete},
            {kSelectAll, L"Select all", L"Ctrl+A", {}, Picture::SelectAll},
            {kDeleteAll, L"Delete all", L"Shift+Del", {}, Picture::DeleteAll},
            {kExit, L"Exit", L"Ctrl+E", {}, Picture::Exit},
        }},
        {kOptions, L"&Options", L"", {}},
        {0, L"&Help", L"", {
            {kAbout, L"About...", L"", {}, Picture::About},
        }},
    };
}

MainWindow::MainWindow(Program& program)
    : program_(program),
      menu_(MenuTable()),
      window_(WindowArgs{kAppTitle, kClientWidth, kClientHeight, menu_.giveToWindow(), ProgramIcon(), true}) {
    HWND parent = window_.hwnd;
    static const wchar_t* const captions[] = {L"Left side", L"Right side", L"List of the scanned songs"};
    for (std::size_t i = 0; i < 3; ++i) {
        const Side side = kAllSides[i];
        frames_[i] = std::make_unique<Frame>(FrameArgs{parent, kFrameBounds[i], captions[i]});
        lists_[i] = std::make_unique<CheckList>(
            CheckListArgs{frames_[i]->hwnd, kListBounds[i], 13, static_cast<int>(200 + i)});
        rows_[i].program = &program_;
        rows_[i].side = side;
        lists_[i]->onTickClicked = [this, side](std::size_t row) { tickClicked(side, row); };
        lists_[i]->onDoubleClick = [this, side] { program_.ToggleSide(side); };
        lists_[i]->onKeyDown = [this, side](UINT key) { listKey(side, key); };
        lists_[i]->setModel(&rows_[i]);
    }
    btnClose = std::make_unique<PictureButton>(PictureButtonArgs{parent, Bounds(8, 376, 161, 25), L"Exit", Picture::Exit, 301});
    btnPlay = std::make_unique<PictureButton>(PictureButtonArgs{parent, Bounds(176, 376, 243, 25), L"PLAY", Picture::Play, 302});
    btnScan = std::make_unique<PictureButton>(PictureButtonArgs{parent, Bounds(424, 376, 201, 25), L"Scan", Picture::Scan, 303});
    btnClose->onClick = [this] { window_.close(); };
    btnPlay->onClick = [this] { btnPlayClick(); };
    btnScan->onClick = [this] { btnScanClick(); };

    window_.onMenuCommand = [this](UINT id) { onMenu(id); };
    window_.onClose = [this] { return closing(); };
    window_.onActivated = [this] { catchUp(); };
    window_.onMessage = [this](UINT msg, WPARAM wp, LPARAM lp) { return onMessage && onMessage(msg, wp, lp); };
    window_.onDestroyed = [this] {
        if (onDestroyed) onDestroyed();
    };
    applyDesignLook();
    updateCommands();
    program_.AddListener(*this);
    const RECT r = window_.outerRect();
    openedAt_ = POINT{r.left, r.top};
}

MainWindow::~MainWindow() { program_.RemoveListener(*this); }

void MainWindow::applyDesignLook() {
    window_.setWindowFont(MakeFont(FontSpec{L"MS Sans Serif", 8, 0, DEFAULT_CHARSET, false, false}));
    const Font buttons = MakeFont(FontSpec{L"Comic Sans MS", 10, 13, kCyrillicCharset, true, false});
    for (PictureButton* b : {btnClose.get(), btnPlay.get(), btnScan.get()}) b->setFont(buttons);
    // The stored appearance's defaults are the design's colours and fonts.
    setLook(Preferences{});
}

void MainWindow::setLook(const Preferences& preferences) {
    const Appearance& look = preferences.look;
    frames_[0]->setText(Wide(look.captionLeft));
    frames_[1]->setText(Wide(look.captionRight));
    window_.setBackColor(ToColorRef(look.backColor));
    // The scan panel is dressed as the Left side; its caption stays its own.
    const StoredFont* fonts[] = {&look.fontLeft, &look.fontRight, &look.fontLeft};
    const std::optional<FontStyle>* picked[] = {&preferences.pickedLeft, &preferences.pickedRight, &preferences.pickedLeft};
    const std::int32_t backs[] = {look.leftColor, look.rightColor, look.leftColor};
    for (std::size_t i = 0; i < 3; ++i) {
        const COLORREF text = ToColorRef(fonts[i]->color);
        frames_[i]->setLook(MakeFont(SideFont(*fonts[i], *picked[i], true)), text, window_.backColor());
        lists_[i]->setListFont(MakeFont(SideFont(*fonts[i], *picked[i], false)));
        lists_[i]->setColors(text, ToColorRef(backs[i]));
    }
}

void MainWindow::placeAsStored() {
    const std::optional<WindowPlace> place = program_.StoredPlace();
    if (!place) return;
    // The place is the client area's corner: the frame and menu bar stand around it.
    const RECT outer = window_.outerRect();
    POINT client{0, 0};
    ::ClientToScreen(window_.hwnd, &client);
    const int x = place->left - (client.x - outer.left), y = place->top - (client.y - outer.top);
    const int w = outer.right - outer.left, h = outer.bottom - outer.top;
    // A screen that has gone since (a second monitor) must not keep the window out of sight.
    if (!::MonitorFromPoint(POINT{x + w / 2, y + h / 2}, MONITOR_DEFAULTTONULL)) return;
    ::SetWindowPos(window_.hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    openedAt_ = POINT{x, y};
}

void MainWindow::bringToFront() {
    if (::IsIconic(window_.hwnd)) ::ShowWindow(window_.hwnd, SW_RESTORE);
    // A box the window owns comes forward with it, and keeps the input.
    HWND popup = ::GetLastActivePopup(window_.hwnd);
    ::SetForegroundWindow(popup ? popup : window_.hwnd);
}

void MainWindow::showNotice(const Notice& notice) {
    ShowMessage(window_.hwnd, WideProgramText(notice.text),
                notice.kind == Notice::Kind::Error ? BoxKind::Error : BoxKind::Information);
}

// ---------------------------------------------------------------------------------------------
// What the Program tells

void MainWindow::SideChanged(Side side) { list(side).refresh(); }

void MainWindow::EntryMoved(std::size_t, Side to) {
    list(Side::Scanned).refresh();
    list(to).refresh();
    // No entry counts as highlighted after a move until the user highlights one: a second A
    // queued while the window was busy must not move the entry that took the moved one's row.
    list(Side::Scanned).setCurrent(SIZE_MAX);
}

void MainWindow::TitleChanged(Side side, std::size_t row) { list(side).refreshRow(row); }

void MainWindow::TicksChanged(Side side) { list(side).invalidate(); }

void MainWindow::ScannedGrew() { scannedDirty_ = true; }

void MainWindow::PreferencesChanged() { setLook(program_.preferences()); }

void MainWindow::ScanRunning(bool running) {
    scanning_ = running;
    if (running) {
        scanWait_ = std::make_unique<WaitWindow>(
            window_.hwnd, [this] { return WideProgramText(program_.ScanProgressText()); },
            [this] { program_.CancelScan(); });
        window_.startTimer(kScannedTimer, kScannedInterval, [this] {
            if (!scannedDirty_) return;
            scannedDirty_ = false;
            list(Side::Scanned).refresh();
        });
    } else {
        window_.stopTimer(kScannedTimer);
        scannedDirty_ = false;
        list(Side::Scanned).refresh();
        scanWait_.reset();
    }
    updateCommands();
}

void MainWindow::ScanEnded(const std::vector<Notice>& notices) {
    pendingNotices_.insert(pendingNotices_.end(), notices.begin(), notices.end());
    window_.startTimer(kNoticeTimer, USER_TIMER_MINIMUM, [this] { showPendingNotices(); });
}

void MainWindow::showPendingNotices() {
    window_.stopTimer(kNoticeTimer);
    std::vector<Notice> notices;
    notices.swap(pendingNotices_);
    for (const Notice& n : notices) showNotice(n);
}

// ---------------------------------------------------------------------------------------------
// The user's commands

void MainWindow::updateCommands() {
    // While a scan runs, the lists, their keys and PLAY stay usable; every other command waits.
    // A disabled item's shortcut does nothing either.
    const bool on = !scanning_;
    for (UINT id : {kCreateAutomatically, kDeleteSelected, kSelectAll, kDeleteAll, kExit}) menu_.setEnabled(id, on);
    menu_.setEnabled(kCreate, on && onCreate != nullptr);
    menu_.setEnabled(kOptions, on && onOptions != nullptr);
    menu_.setEnabled(kAbout, on && onAbout != nullptr);
    // The titles too, as the Linux window shows them: Play List, Options, Help.
    for (UINT title = 0; title < 3; ++title) menu_.setTitleEnabled(title, on && (title != 1 || onOptions != nullptr));
    btnScan->setEnabled(on);
    ::DrawMenuBar(window_.hwnd);
}

void MainWindow::onMenu(UINT id) {
    if (scanning_ && id != kExit) return;
    switch (id) {
    case kCreate:
        if (onCreate) onCreate();
        break;
    case kCreateAutomatically:
        N9Click();
        break;
    case kDeleteSelected:
        deleteSelected();
        break;
    case kSelectAll:
        program_.SelectAll();
        menu_.setCaption(kSelectAll, Wide(program_.SelectAllCaption()));
        break;
    case kDeleteAll:
        deleteAll();
        break;
    case kExit:
        window_.close();
        break;
    case kOptions:
        if (onOptions) onOptions();
        break;
    case kAbout:
        if (onAbout) onAbout();
        break;
    default:
        break;
    }
}

void MainWindow::tickClicked(Side side, std::size_t row) {
    const auto& entries = program_.Entries(side);
    if (row >= entries.size()) return;
    program_.SetTicked(side, row, !entries[row].ticked);
}

// Stays live while a scan runs (the lists stay usable then): the program's move cannot lose or
// repeat an entry or a key the scan is adding.
void MainWindow::listKey(Side side, UINT key) {
    if (key == VK_ESCAPE && scanning_) {
        program_.CancelScan();
        return;
    }
    if (side != Side::Scanned || (key != kKeyToLeft && key != kKeyToRight)) return;
    // Ctrl+A and the like are other commands (or none), never a move; Shift is not looked at.
    if (KeyDown(VK_CONTROL) || KeyDown(VK_MENU) || KeyDown(VK_LWIN) || KeyDown(VK_RWIN)) return;
    CheckList& scanned = list(Side::Scanned);
    const std::size_t row = scanned.current();
    const auto& entries = program_.Entries(Side::Scanned);
    if (row == SIZE_MAX || row >= entries.size()) return;
    // The entry the user highlighted, by its folder: the program finds it wherever it stands now.
    const std::string folder = entries[row].folder;
    try {
        if (!program_.MoveScanned(folder, key == kKeyToLeft ? Side::Left : Side::Right)) scanned.setCurrent(SIZE_MAX);
    } catch (...) {
        scanned.setCurrent(SIZE_MAX);
        throw;
    }
    ::SetFocus(scanned.hwnd);
}

void MainWindow::btnScanClick() {
    if (scanning_) return;
    if (const std::optional<Notice> refusal = program_.StartScan()) showNotice(*refusal);
}

void MainWindow::btnPlayClick() {
    const PlayOutcome outcome = program_.Play();
    if (outcome.notice) showNotice(*outcome.notice);
    if (outcome.minimize) ::ShowWindow(window_.hwnd, SW_MINIMIZE);
}

void MainWindow::deleteSelected() {
    if (!program_.BeginDeleteSelected()) return;
    // Ten thousand entries take longer than a user waits for the window to answer, so the
    // command goes on in slices, and the wait window keeps every other input away until it ends.
    deleteWait_ = std::make_unique<WaitWindow>(window_.hwnd);
    // The first slice does enough for a small catalogue to be over at once.
    deleteSlice(Program::FirstDeleteSlice());
}

void MainWindow::deleteSlice(std::size_t minimum) {
    bool over = true;
    try {
        over = program_.DeleteSelectedSlice(std::chrono::steady_clock::now() + Program::kDeleteSliceBudget, minimum);
    } catch (...) {
        endDelete();
        throw;
    }
    if (over) {
        endDelete();
        return;
    }
    window_.startTimer(kDeleteTimer, USER_TIMER_MINIMUM, [this] {
        window_.stopTimer(kDeleteTimer);
        deleteSlice(1);
    });
}

void MainWindow::endDelete() {
    window_.stopTimer(kDeleteTimer);
    deleteWait_.reset();
}

void MainWindow::deleteAll() {
    if (ShowMessage(window_.hwnd, WideProgramText(Program::DeleteAllQuestion()), BoxKind::Question) == IDYES)
        program_.DeleteAll();
}

bool MainWindow::closing() {
    try {
        endDelete();
        WindowPlace place;
        POINT client{0, 0};
        ::ClientToScreen(window_.hwnd, &client);
        place.left = client.x;
        place.top = client.y;
        // The size with the scan panel closed: the window's size is the design's.
        place.width = kClientWidth;
        place.height = kClientHeight;
        const RECT r = window_.outerRect();
        const bool asOpened = r.left == openedAt_.x && r.top == openedAt_.y;
        program_.Close(place, asOpened);
        return true;
    } catch (...) {
        showNotice(ErrorNotice(std::current_exception()));
        return false;
    }
}

void MainWindow::catchUp() {
    // Another program may have changed set.ini while the window was in the background.
    try {
        program_.CatchUpWithDisk();
        catchUpFailed_ = false;
    } catch (...) {
        if (catchUpFailed_) return;
        catchUpFailed_ = true;
        showNotice(ErrorNotice(std::current_exception()));
    }
}

// ---------------------------------------------------------------------------------------------
// The scan panel

void MainWindow::N9Click() {
    menu_.setChecked(kCreateAutomatically, !menu_.checked(kCreateAutomatically));
    window_.startTimer(kTimer1, kTimer1Interval, [this] { Timer1Timer(); });
}

void MainWindow::Timer1Timer() {
    const RECT r = window_.outerRect();
    const int w = r.right - r.left;
    if (menu_.checked(kCreateAutomatically)) {
        if (w >= kPanelShownWidth)
            window_.stopTimer(kTimer1);
        else
            window_.setOuterWidth(w + kStep);
    } else if (w > kPanelHiddenWidth) {
        window_.setOuterWidth(w - kStep);
    } else {
        // Narrowed all the way: nothing is left for the timer to do.
        window_.stopTimer(kTimer1);
    }
}

}  // namespace quavette::win32
