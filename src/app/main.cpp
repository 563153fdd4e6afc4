#include "app/main.h"

#include "kit/AppGlobals.h"
#include "kit/CheckListBox.h"
#include "kit/Dialogs.h"
#include "kit/ErrorReport.h"
#include "kit/FontLook.h"
#include "kit/WinColor.h"
#include "kit/QtHandOver.h"
#include "kit/wait.h"
#include "platform/Platform.h"
#include "settings/Habits.h"
#include "windows/Unit2.h"
#include "windows/tool.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace quavette {

namespace {

constexpr int kClientWidth = 423;
constexpr int kClientHeight = 408;

QFont designFont(const char* family, int points, bool bold, bool underline = false) {
    QFont f(QString::fromLatin1(family));
    f.setPointSize(points);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

}  // namespace

Thead::Thead(std::string exeDir, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(kAppTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(designFont("MS Sans Serif", 8, false));
    SetMainWindowWidget(this);
    buildControls();
    buildMenu();
    handOver_ = new QtHandOver(this);
    ProgramSetup setup;
    setup.settingsFile = ChosenSettingsFile(exeDir.empty() ? platform::ExecutableDir() : std::move(exeDir));
    setup.handOver = handOver_;
    setup.opener = &CurrentOpener();
    program_ = std::make_unique<Program>(std::move(setup));
    program_->AddListener(*this);
    FormCreate();
    buildScan();
    watchSettings();
    placeAsStored();
}

void Thead::setClientSize(QSize size) {
    // The menu bar takes what the window has beyond the client area; twice, as its height may
    // follow the width.
    for (int i = 0; i < 2; ++i) {
        layout()->activate();
        resize(this->size() + (size - centralWidget()->size()));
    }
    layout()->activate();
}

void Thead::placeAsStored() {
    const std::optional<WindowPlace> place = program_->StoredPlace();
    if (!place) {
        setClientSize(QSize(kClientWidth, kClientHeight));
        if (const QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
        return;
    }
    setClientSize(QSize(std::max(place->width, kClientWidth), std::max(place->height, kClientHeight)));
    const QRect at(QPoint(place->left, place->top), size());
    // A screen that has gone since (a second monitor) must not keep the window out of sight.
    if (QGuiApplication::screenAt(at.center()))
        setGeometry(at);
    else if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (place->maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

std::pair<WindowPlace, bool> Thead::placeToStore() const {
    const bool maximized = isMaximized() || isFullScreen();
    const int chrome = height() - centralWidget()->height();
    const QRect normal = maximized ? normalGeometry() : geometry();
    WindowPlace place;
    place.left = normal.x();
    place.top = normal.y();
    place.width = maximized ? normal.width() : panelClosedWidth_;
    place.height = maximized ? normal.height() - chrome : centralWidget()->height();
    place.maximized = maximized;
    const bool asOpened = !maximized && place.width == kClientWidth && place.height == kClientHeight &&
                          (!firstPlace_ || *firstPlace_ == normal.topLeft());
    return {place, asOpened};
}

void Thead::layoutClient() {
    const QSize size = centralWidget()->size();
    // At rest, the width says where the sides end; while F9 opens or closes the panel, they
    // keep their width and the panel slides.
    if (!Timer1->isActive()) {
        if (!N9->isChecked()) {
            panelClosedWidth_ = size.width();
            panelSqueezed_ = false;
        } else if (!panelSqueezed_ && size.width() + frameWidth() != panelClosedWidth_ + ScanPanelWidth(panelClosedWidth_)) {
            panelClosedWidth_ = TwoSidesWidthOf(size.width() + frameWidth());
        }
    }
    const int sides = panelSqueezed_ ? TwoSidesWidthOf(size.width() + frameWidth()) : panelClosedWidth_;
    const int column = SideColumnWidth(sides);
    const int frameHeight = size.height() - (kClientHeight - 369);
    const int lefts[3] = {8, column + 15, 2 * column + 22};
    for (std::size_t i = 0; i < 3; ++i) {
        frames_[i]->setGeometry(lefts[i], 0, column, frameHeight);
        // The Left list sits a pixel higher than the others, as designed.
        const int top = i == 0 ? 15 : 16;
        lists_[i]->setGeometry(8, top, column - 16, frameHeight - 8 - top);
    }
    const int buttonTop = size.height() - (kClientHeight - 376);
    btnClose->setGeometry(8, buttonTop, 161, 25);
    btnPlay->setGeometry(176, buttonTop, sides - 4 - 176, 25);
    btnScan->setGeometry(lefts[2], buttonTop, column, 25);
}

void Thead::paintPicture(QPushButton* button) {
    const QIcon shape = style()->standardIcon(button == btnClose ? QStyle::SP_DialogCloseButton : QStyle::SP_MediaPlay);
    const QColor color = button->palette().color(QPalette::ButtonText);
    QIcon painted;
    QList<QSize> sizes = shape.availableSizes();
    if (sizes.isEmpty()) sizes = {QSize(16, 16)};
    for (const QSize& size : sizes) {
        QPixmap picture = shape.pixmap(size);
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(picture.rect(), color);
        painter.end();
        painted.addPixmap(picture);
    }
    button->setIcon(painted);
}

bool Thead::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize && Timer1 && N9) layoutClient();
    if ((watched == btnClose || watched == btnPlay) &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        paintPicture(static_cast<QPushButton*>(watched));
    return QMainWindow::eventFilter(watched, event);
}

Thead::~Thead() {
    // The program goes first, while the lists are still there: it stops a running scan, whose
    // last reports it still takes, and finishes a Delete selected still going on.
    program_->RemoveListener(*this);
    program_.reset();
    if (MainWindowWidget() == this) SetMainWindowWidget(nullptr);
}

void Thead::buildControls() {
    auto* client = new QWidget(this);
    // The design's size is the least: every control keeps its designed size or more.
    client->setMinimumSize(kClientWidth, kClientHeight);
    client->resize(kClientWidth, kClientHeight);
    client->installEventFilter(this);
    panelClosedWidth_ = kClientWidth;
    setCentralWidget(client);

    const QFont frameFont = designFont("MS Sans Serif", 8, true, true);
    const QFont listFont = designFont("MS Sans Serif", 8, true);
    const char* scanCaption = "List of the scanned songs";
    struct Placement {
        int left;
        QRect list;
        const char* caption;
    };
    const Placement places[3] = {{8, QRect(8, 15, 185, 346), "Left side"},
                                 {216, QRect(8, 16, 185, 345), "Right side"},
                                 {424, QRect(8, 16, 185, 345), scanCaption}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* box = new QGroupBox(QString::fromLatin1(places[i].caption), client);
        box->setGeometry(places[i].left, 0, 201, 369);
        box->setFont(frameFont);
        auto* list = new TCheckListBox(box);
        list->setGeometry(places[i].list);
        list->setFont(listFont);
        frames_[i] = box;
        lists_[i] = list;
        ApplyFont(box, StoredFont{});
        ApplyFont(list, StoredFont{});
        SetBackColor(list, kBlack);
        box->setObjectName(QStringLiteral("GroupBox%1").arg(i + 1));
        list->setObjectName(QStringLiteral("CLB%1").arg(i + 1));
        const Side side = kAllSides[i];
        // Titles alone ("CD1", "CD2") often cannot tell entries apart: the tooltip names the folder.
        list->setFolderSource([this, side](int row) {
            const auto& entries = program_->Entries(side);
            return row >= 0 && static_cast<std::size_t>(row) < entries.size() ? Show(entries[static_cast<std::size_t>(row)].folder)
                                                                               : QString();
        });
        // A side's titles are decoded for the rows on screen only, not all of them at start-up.
        list->setTitleSource([this, side](int row) {
            const auto& entries = program_->Entries(side);
            return row >= 0 && static_cast<std::size_t>(row) < entries.size() ? Show(entries[static_cast<std::size_t>(row)].title)
                                                                               : QString();
        });
        connect(list, &TCheckListBox::tickChanged, this, Guarded([this, side](int row) { onItemChanged(side, row); }));
    }
    GroupBox1 = frames_[0];
    GroupBox2 = frames_[1];
    GroupBox3 = frames_[2];
    CLB1 = lists_[0];
    CLB2 = lists_[1];
    CLB3 = lists_[2];
    connect(CLB1, &TCheckListBox::dblClick, this, Guarded([this] { CLB1DblClick(); }));
    connect(CLB2, &TCheckListBox::dblClick, this, Guarded([this] { CLB2DblClick(); }));
    connect(CLB3, &TCheckListBox::dblClick, this, Guarded([this] { CLB3DblClick(); }));
    connect(CLB3, &TCheckListBox::keyDown, this, Guarded([this](QKeyEvent* event) { CLB3KeyDown(event); }));

    QFont buttonFont = designFont("Comic Sans MS", 10, true);
    auto makeButton = [&](const char* name, const char* caption, QRect geometry, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(QString::fromLatin1(caption), client);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        b->setFont(buttonFont);
        b->setProperty("quavetteCharset", 204);
        b->setIcon(style()->standardIcon(icon));
        return b;
    };
    btnClose = makeButton("btnClose", "Exit", QRect(8, 376, 161, 25), QStyle::SP_DialogCloseButton);
    btnPlay = makeButton("btnPlay", "PLAY", QRect(176, 376, 243, 25), QStyle::SP_MediaPlay);
    btnScan = makeButton("btnScan", "Scan", QRect(424, 376, 201, 25), QStyle::SP_FileDialogContentsView);
    // The pictures of Exit and PLAY are plain black shapes: drawn in the colour of the caption
    // instead, they stay visible wherever a dark palette or style sheet makes the button dark.
    for (QPushButton* b : {btnClose, btnPlay}) {
        b->installEventFilter(this);
        paintPicture(b);
    }
    connect(btnClose, &QPushButton::clicked, this, Guarded([this] { btnCloseClick(); }));
    connect(btnPlay, &QPushButton::clicked, this, Guarded([this] { btnPlayClick(); }));
    connect(btnScan, &QPushButton::clicked, this, Guarded([this] { btnScanClick(); }));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
}

void Thead::buildMenu() {
    QMenuBar* bar = menuBar();
    auto addItem = [this](QMenu* menu, const char* name, const char* caption, QKeySequence key, QStyle::StandardPixmap icon,
                          auto handler) {
        QAction* a = menu->addAction(style()->standardIcon(icon), QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
        return a;
    };
    // Alt and the underlined letter open a menu; the captions read as before.
    N1 = bar->addMenu(QStringLiteral("&Play List"));
    N1->setObjectName(QStringLiteral("N1"));
    newAction = addItem(N1, "newAction", "Create", QKeySequence(Qt::CTRL | Qt::Key_N), QStyle::SP_FileIcon, &Thead::Button1Click);
    N9 = addItem(N1, "N9", "Create automatically", QKeySequence(Qt::Key_F9), QStyle::SP_BrowserReload, &Thead::N9Click);
    N6 = addItem(N1, "N6", "Delete selected", QKeySequence(Qt::Key_Delete), QStyle::SP_TrashIcon, &Thead::N6Click);
    select = addItem(N1, "select", "Select all", QKeySequence(Qt::CTRL | Qt::Key_A), QStyle::SP_DialogApplyButton, &Thead::selectClick);
    ren = addItem(N1, "ren", "Delete all", QKeySequence(Qt::SHIFT | Qt::Key_Delete), QStyle::SP_DialogDiscardButton, &Thead::renClick);
    Exit = addItem(N1, "Exit", "Exit", QKeySequence(Qt::CTRL | Qt::Key_E), QStyle::SP_DialogCloseButton, &Thead::btnCloseClick);
    N7 = bar->addAction(QStringLiteral("&Options"));
    N7->setObjectName(QStringLiteral("N7"));
    connect(N7, &QAction::triggered, this, Guarded([this] { N7Click(); }));
    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    About1 = addItem(Help1, "About1", "About...", QKeySequence(), QStyle::SP_MessageBoxInformation, &Thead::About1Click);
}

void Thead::FormCreate() { program_->Load(); }

void Thead::wearLook() {
    const Preferences& p = program_->preferences();
    const WornLook now{p.look, p.pickedLeft, p.pickedRight};
    if (worn_ == now) return;
    worn_ = now;
    GroupBox1->setTitle(Show(p.look.captionLeft));
    GroupBox2->setTitle(Show(p.look.captionRight));
    // The scanned list and its frame are dressed as the Left side; its caption stays its own.
    struct Dress {
        const StoredFont& font;
        const std::optional<FontStyle>& picked;
        std::int32_t color;
    };
    const Dress left{p.look.fontLeft, p.pickedLeft, p.look.leftColor};
    const Dress right{p.look.fontRight, p.pickedRight, p.look.rightColor};
    const Dress* dressedBy[] = {&left, &right, &left};
    for (std::size_t i = 0; i < 3; ++i) {
        const Dress& side = *dressedBy[i];
        for (QWidget* w : {static_cast<QWidget*>(frames_[i]), static_cast<QWidget*>(lists_[i])}) {
            ApplyFont(w, side.font);
            if (side.picked) ApplyFontStyle(w, *side.picked);
        }
        SetBackColor(lists_[i], side.color);
    }
    // The background colour is the client area's; the menu keeps the desktop's look.
    SetBackColor(centralWidget(), p.look.backColor);
}

void Thead::showSide(Side side) {
    const auto& entries = program_->Entries(side);
    std::vector<char> ticks(entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) ticks[i] = entries[i].ticked ? 1 : 0;
    TCheckListBox* l = list(side);
    const QSignalBlocker block(l);
    l->showRows(static_cast<int>(entries.size()), std::move(ticks));
}

void Thead::showAllSides() {
    for (Side side : kAllSides) showSide(side);
}

void Thead::onItemChanged(Side side, int row) {
    if (row < 0) return;
    forwardingTick_ = true;
    try {
        program_->SetTicked(side, static_cast<std::size_t>(row), list(side)->ticked(row));
    } catch (...) {
        forwardingTick_ = false;
        throw;
    }
    forwardingTick_ = false;
}

void Thead::SideChanged(Side side) { showSide(side); }

void Thead::TicksChanged(Side side) {
    if (!forwardingTick_) showSide(side);
}

void Thead::TitleChanged(Side side, std::size_t row) {
    if (static_cast<int>(row) < list(side)->count()) list(side)->setTitle(static_cast<int>(row), Show(program_->Entries(side).at(row).title));
}

// Only the two lists that changed, one row each: the Scanned list keeps showing a prefix of its
// side during a scan, and every other entry keeps its tick on screen.
void Thead::EntryMoved(std::size_t scannedRow, Side to) {
    {
        const QSignalBlocker block(CLB3);
        CLB3->removeRow(static_cast<int>(scannedRow));
    }
    const QSignalBlocker block(list(to));
    list(to)->addTitle(Show(program_->Entries(to).back().title));
}

void Thead::PreferencesChanged() { wearLook(); }

void Thead::watchSettings() {
    settingsLook_ = new QTimer(this);
    settingsLook_->setSingleShot(true);
    settingsLook_->setInterval(150);
    connect(settingsLook_, &QTimer::timeout, this, Guarded([this] {
        // A window of ours that waits for an answer keeps its own copy of what it shows; the
        // look comes at the next activation or command instead.
        if (QApplication::activeModalWidget()) return;
        catchUpWithDisk();
    }));
    settingsWatch_ = new QFileSystemWatcher(this);
    // set.ini is replaced by a rename (by us and by most other writers), which ends a watch on
    // the file itself: its folder is watched too, and the file again after each change.
    const QString path = Show(program_->SettingsFile());
    settingsWatch_->addPath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path)) settingsWatch_->addPath(path);
    auto changed = [this, path] {
        if (!settingsWatch_->files().contains(path) && QFileInfo::exists(path)) settingsWatch_->addPath(path);
        settingsLook_->start();
    };
    connect(settingsWatch_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(settingsWatch_, &QFileSystemWatcher::directoryChanged, this, changed);
}

bool Thead::catchUpWithDisk() {
    // A wait window that goes after the program (the window is being destroyed) activates this
    // one once more.
    if (!program_) return false;
    // The highlighted entry stays highlighted where its folder still stands on its side, as its
    // tick does: a change on disk just as the user picked an entry must not take the pick away
    // from under the A and Z keys.
    std::array<std::optional<std::string>, 3> highlighted;
    for (Side side : kAllSides) {
        const int row = list(side)->highlighted();
        const auto& entries = program_->Entries(side);
        if (row >= 0 && static_cast<std::size_t>(row) < entries.size())
            highlighted[static_cast<std::size_t>(side)] = entries[static_cast<std::size_t>(row)].folder;
    }
    // The Settings window keeps what the user is editing in it.
    if (!program_->CatchUpWithDisk(Tools && Tools->isVisible())) return false;
    for (Side side : kAllSides) {
        const auto& folder = highlighted[static_cast<std::size_t>(side)];
        if (!folder) continue;
        if (const auto at = program_->catalogue().findFolder(side, *folder)) list(side)->setCurrentRow(static_cast<int>(*at));
    }
    return true;
}

bool Thead::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // By now the window system has placed the window.
        if (!firstPlace_) firstPlace_ = geometry().topLeft();
        try {
            catchUpWithDisk();
        } catch (...) {
            ReportCurrentException();
        }
    }
    return QMainWindow::event(event);
}

// The panel's width is the design's for the window with its frame, as F9 always widened it.
int Thead::frameWidth() const { return frameGeometry().width() - geometry().width(); }

int Thead::clientWidth() const { return centralWidget()->width(); }

void Thead::setClientWidth(int width) { setClientSize(QSize(width, centralWidget()->height())); }

void Thead::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    try {
        FormShow();
    } catch (...) {
        ReportCurrentException();
    }
}

void Thead::FormShow() { program_->Settle(); }

void Thead::closeEvent(QCloseEvent* event) {
    try {
        // A Delete selected still going on is finished by the close (its input is blocked, but
        // the program may be asked to end all the same), so the catalogue saved is the one it
        // leaves.
        if (program_->DeletingSelected()) endDeleteSelected();
        catchUpWithDisk();
        const auto [place, asOpened] = placeToStore();
        program_->Close(place, asOpened);
        event->accept();
        emit closed();
    } catch (...) {
        event->ignore();
        ReportCurrentException();
    }
}

void Thead::btnCloseClick() { close(); }

void Thead::N7Click() {
    catchUpWithDisk();
    if (Tools) Tools->exec();
}

void Thead::About1Click() {
    if (About) About->exec();
}

}  // namespace quavette
