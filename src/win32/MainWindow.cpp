#include "win32/MainWindow.h"

#include "win32/Text.h"

namespace quavette::win32 {

namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kTimer1Interval = 10;  // milliseconds
constexpr int kStep = 2;              // pixels per tick
constexpr COLORREF kYellowText = RGB(255, 255, 0);
constexpr BYTE kCyrillicCharset = RUSSIAN_CHARSET;

constexpr RECT Bounds(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

// Where each side's frame and list stand: the frame within the window, the list within its frame.
constexpr RECT kFrameBounds[] = {Bounds(8, 0, 201, 369), Bounds(216, 0, 201, 369), Bounds(424, 0, 201, 369)};
constexpr RECT kListBounds[] = {Bounds(8, 15, 185, 346), Bounds(8, 16, 185, 345), Bounds(8, 16, 185, 345)};

HICON ProgramIcon() {
    // The icon of the resource file (quavette.rc), at the size the window's caption asks for.
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0,
                                           LR_DEFAULTSIZE | LR_SHARED));
}

FontSpec SideFont(const StoredFont& stored, bool frame) {
    FontSpec spec;
    spec.face = Wide(stored.name);
    spec.points = stored.sizePt;
    spec.charset = static_cast<BYTE>(stored.charset);
    spec.bold = true;
    spec.underline = frame;
    return spec;
}

}  // namespace

std::size_t MainWindow::SideRows::rowCount() const { return entries ? entries->size() : 0; }

std::wstring MainWindow::SideRows::rowText(std::size_t row) const {
    return Wide((*entries)[row].title);
}

bool MainWindow::SideRows::rowTicked(std::size_t row) const { return (*entries)[row].ticked; }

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

MainWindow::MainWindow(MainWindowActions& actions)
    : actions_(actions),
      menu_(MenuTable()),
      window_(WindowArgs{kAppTitle, kClientWidth, kClientHeight, menu_.giveToWindow(), ProgramIcon(), true}) {
    HWND parent = window_.hwnd;
    static const wchar_t* const captions[] = {L"Left side", L"Right side", L"List of the scanned songs"};
    for (std::size_t i = 0; i < 3; ++i) {
        frames_[i] = std::make_unique<Frame>(FrameArgs{parent, kFrameBounds[i], captions[i]});
        lists_[i] = std::make_unique<CheckList>(
            CheckListArgs{frames_[i]->hwnd, kListBounds[i], 13, static_cast<int>(200 + i)});
        const Side side = kAllSides[i];
        lists_[i]->onTickClicked = [this, side](std::size_t row) { actions_.tickClicked(side, row); };
    }
    btnClose = std::make_unique<PictureButton>(PictureButtonArgs{parent, Bounds(8, 376, 161, 25), L"Exit", Picture::Exit, 301});
    btnPlay = std::make_unique<PictureButton>(PictureButtonArgs{parent, Bounds(176, 376, 243, 25), L"PLAY", Picture::Play, 302});
    btnScan = std::make_unique<PictureButton>(PictureButtonArgs{parent, Bounds(424, 376, 201, 25), L"Scan", Picture::Scan, 303});
    btnClose->onClick = [this] { window_.close(); };

    // Create, Delete selected, Select all, Delete all, PLAY and Scan carry the catalogue's rules
    // (which playlists may go, what a scan replaces, what the shell is asked to open), and Options
    // and About open windows of their own. Those rules and windows belong to the program layer
    // the Windows and Linux front ends are to share; until this front end stands on it, these
    // commands are shown disabled rather than written a second time here.
    for (UINT id : {kCreate, kDeleteSelected, kSelectAll, kDeleteAll, kOptions, kAbout}) menu_.setEnabled(id, false);
    btnPlay->setEnabled(false);
    btnScan->setEnabled(false);
    ::DrawMenuBar(parent);

    window_.onMenuCommand = [this](UINT id) { onMenu(id); };
    window_.onClose = [this] { return actions_.closing(); };
    window_.onDestroyed = [this] {
        if (onDestroyed) onDestroyed();
    };
    applyDesignLook();
}

void MainWindow::applyDesignLook() {
    window_.setWindowFont(MakeFont(FontSpec{L"MS Sans Serif", 8, 0, DEFAULT_CHARSET, false, false}));
    const Font buttons = MakeFont(FontSpec{L"Comic Sans MS", 10, 13, kCyrillicCharset, true, false});
    for (PictureButton* b : {btnClose.get(), btnPlay.get(), btnScan.get()}) b->setFont(buttons);
    // The stored appearance's defaults are the design's colours and fonts.
    setLook(Appearance{});
}

void MainWindow::setLook(const Appearance& look) {
    frames_[0]->setText(Wide(look.captionLeft));
    frames_[1]->setText(Wide(look.captionRight));
    window_.setBackColor(ToColorRef(look.backColor));
    // The scan panel is dressed as the Left side; its caption stays its own.
    const StoredFont* fonts[] = {&look.fontLeft, &look.fontRight, &look.fontLeft};
    const std::int32_t backs[] = {look.leftColor, look.rightColor, look.leftColor};
    for (std::size_t i = 0; i < 3; ++i) {
        const COLORREF text = ToColorRef(fonts[i]->color);
        frames_[i]->setLook(MakeFont(SideFont(*fonts[i], true)), text, window_.backColor());
        lists_[i]->setListFont(MakeFont(SideFont(*fonts[i], false)));
        lists_[i]->setColors(text, ToColorRef(backs[i]));
    }
}

void MainWindow::showCatalogue(const Catalogue& catalogue) {
    for (std::size_t i = 0; i < 3; ++i) {
        rows_[i].entries = &catalogue.entries(kAllSides[i]);
        lists_[i]->setModel(&rows_[i]);
    }
}

void MainWindow::showSide(Side side) { lists_[static_cast<std::size_t>(side)]->refresh(); }

void MainWindow::showRow(Side side, std::size_t row) { lists_[static_cast<std::size_t>(side)]->refreshRow(row); }

void MainWindow::onMenu(UINT id) {
    switch (id) {
    case kCreateAutomatically:
        N9Click();
        break;
    case kExit:
        window_.close();
        break;
    default:
        break;  // disabled above
    }
}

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
