#include "app/main.h"

#include "kit/AppGlobals.h"
#include "kit/CheckListBox.h"
#include "kit/Dialogs.h"
#include "kit/ErrorReport.h"
#include "kit/FontLook.h"
#include "kit/WinColor.h"
#include "finder/Finder.h"
#include "finder/HandOver.h"
#include "scan/ScanCommand.h"
#include "kit/wait.h"
#include "catalogue/Editing.h"
#include "platform/Platform.h"
#include "settings/Appearance.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"
#include "tags/TagCache.h"
#include "windows/Unit2.h"
#include "windows/tool.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QLayout>
#include <QMenuBar>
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
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(designFont("MS Sans Serif", 8, false));
    SetMainWindowWidget(this);
    buildControls();
    buildMenu();
    SetExeDir(exeDir.empty() ? platform::ExecutableDir() : std::move(exeDir));
    // A first start of an installed copy: the user's configuration folder may not exist yet.
    PrepareSettingsFolder(SettingsPath());
    FormCreate();
    buildScan();
    watchSettings();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        adjustSize();
        move(desk.center() - rect().center());
    }
}

Thead::~Thead() {
    // A scan still running is stopped first: the finder hands its last reports to the scan's
    // logic while it stops, so that logic and the lists must still be there.
    closing_ = true;
    FileFinder1.reset();
    // A Delete selected still going on is finished rather than dropped: its job may have
    // rewritten part of the catalogue in the settings document, which goes to the disk anyway.
    if (deletion_) {
        try {
            deleteSelectedSlice(true);
        } catch (...) {
            // Nobody is left to tell.
        }
    }
    if (MainWindowWidget() == this) SetMainWindowWidget(nullptr);
}

void Thead::buildControls() {
    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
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
            const auto& entries = catalogue_.entries(side);
            return row >= 0 && static_cast<std::size_t>(row) < entries.size() ? Show(entries[static_cast<std::size_t>(row)].folder)
                                                                               : QString();
        });
        // A side's titles are decoded for the rows on screen only, not all of them at start-up.
        list->setTitleSource([this, side](int row) {
            const auto& entries = catalogue_.entries(side);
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

void Thead::FormCreate() {
    SelectAllOn = false;
    TIniFile ini(SettingsPath());
    catalogue_.load(ini);
    loaded_.Remember(ini);
    showAllSides();
    wearStoredLook(ini);
    ini.Release();
}

void Thead::wearStoredLook(const TIniFile& ini) {
    const Appearance stored = ReadAppearance(ini);
    Look look;
    look.backColor = stored.backColor;
    look.left = {Show(stored.captionLeft), stored.fontLeft, std::nullopt, stored.leftColor};
    look.right = {Show(stored.captionRight), stored.fontRight, std::nullopt, stored.rightColor};
    setLook(look);
}

Look Thead::look() const {
    Look look;
    look.backColor = BackColor(centralWidget());
    look.left = {GroupBox1->title(), FontOf(GroupBox1), std::nullopt, BackColor(CLB1)};
    look.right = {GroupBox2->title(), FontOf(GroupBox2), std::nullopt, BackColor(CLB2)};
    return look;
}

void Thead::setLook(const Look& look) {
    GroupBox1->setTitle(look.left.caption);
    GroupBox2->setTitle(look.right.caption);
    // The scanned list and its frame are dressed as the Left side; its caption stays its own.
    const SideLook* dressedBy[] = {&look.left, &look.right, &look.left};
    for (std::size_t i = 0; i < 3; ++i) {
        const SideLook& side = *dressedBy[i];
        for (QWidget* w : {static_cast<QWidget*>(frames_[i]), static_cast<QWidget*>(lists_[i])}) {
            if (side.picked)
                ApplyChosenFont(w, *side.picked, side.font.color);
            else
                ApplyFont(w, side.font);
        }
        SetBackColor(lists_[i], side.color);
    }
    // The background colour is the client area's; the menu keeps the desktop's look.
    SetBackColor(centralWidget(), look.backColor);
}

std::size_t Thead::add(Side side, const std::string& folder, const std::string& title) {
    // The name window writes the sides from this catalogue next.
    catchUpWithDisk();
    catalogue_.add(side, folder, title);
    showSide(side);
    return catalogue_.count(side) - 1;
}

void Thead::retitle(Side side, std::size_t i, const std::string& title) {
    catalogue_.entries(side).at(i).title = title;
    if (static_cast<int>(i) < list(side)->count()) list(side)->setTitle(static_cast<int>(i), Show(title));
}

QString Thead::caption(Side side) const { return frame(side)->title(); }

void Thead::showSide(Side side) {
    const auto& entries = catalogue_.entries(side);
    std::vector<char> ticks(entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) ticks[i] = entries[i].ticked ? 1 : 0;
    TCheckListBox* l = list(side);
    const QSignalBlocker block(l);
    l->showRows(static_cast<int>(entries.size()), std::move(ticks));
}

void Thead::showAllSides() {
    for (Side side : kAllSides) showSide(side);
}

void Thead::setTicked(Side side, std::size_t i, bool on) {
    catalogue_.entries(side).at(i).ticked = on;
    const QSignalBlocker block(list(side));
    list(side)->setTicked(static_cast<int>(i), on);
}

void Thead::onItemChanged(Side side, int row) {
    auto& entries = catalogue_.entries(side);
    if (row >= 0 && static_cast<std::size_t>(row) < entries.size())
        entries[static_cast<std::size_t>(row)].ticked = list(side)->ticked(row);
}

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
    const QString path = Show(SettingsPath());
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
    if (scanning() || deletion_) return false;
    TIniFile ini(SettingsPath());
    if (!loaded_.Outdated(ini)) return false;
    catalogue_.reloadKeepingTicks(ini);
    loaded_.Remember(ini);
    showAllSides();
    wearStoredLook(ini);
    // The Settings window is filled from the file again, unless the user is in it.
    if (Tools && !Tools->isVisible()) {
        Tools->FormCreate();
        Tools->FillFromSettings();
    }
    ini.Release();
    return true;
}

bool Thead::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        try {
            catchUpWithDisk();
        } catch (...) {
            ReportCurrentException();
        }
    }
    return QMainWindow::event(event);
}

int Thead::clientWidth() const { return centralWidget()->width(); }

void Thead::setClientWidth(int width) { centralWidget()->setFixedWidth(width); }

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

Choices Thead::choices() const { return Tools ? Tools->CurrentChoices() : Choices{}; }

void Thead::FormShow() {
    if (Tools) Tools->FillFromSettings();
}

void Thead::closeEvent(QCloseEvent* event) {
    try {
        // A Delete selected still going on is finished first (its input is blocked, but the
        // program may be asked to end all the same), so the catalogue saved is the one it leaves.
        if (deletion_) deleteSelectedSlice(true);
        catchUpWithDisk();
        TIniFile ini(SettingsPath());
        catalogue_.saveAtClose(ini);
        ini.Release();
        FlushAllIniFiles();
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
