#include "kit/wait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace quavette {

namespace {
constexpr int kWidth = 271;
constexpr int kHeight = 63;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// The widest count the box makes room for, so that it does not change size as the count grows.
const char* const kWidestCount = "Folders searched: 8888888    Playlists written: 8888888";
// A window system that never reports the box as exposed must not hang the command.
constexpr qint64 kExposeWaitMs = 1000;
}  // namespace

TWaitDlg::TWaitDlg(QWidget* owner, Input input)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    build(owner, input);
}

TWaitDlg::TWaitDlg(QWidget* owner, std::function<QString()> count, std::function<void()> cancel)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      count_(std::move(count)),
      cancel_(std::move(cancel)) {
    build(owner);
}

void TWaitDlg::build(QWidget* owner, Input input) {
    setObjectName(QStringLiteral("WaitDlg"));
    ownerWasActive_ = owner && owner->window()->isActiveWindow();
    focusBefore_ = owner ? owner->window()->focusWidget() : nullptr;
    if (input == Input::Blocked) {
        setWindowModality(Qt::ApplicationModal);
        qApp->installEventFilter(this);
    }
    setWindowTitle(QStringLiteral("Please wait"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    QPalette look = palette();
    look.setColor(QPalette::Window, look.color(QPalette::Button));
    setPalette(look);
    setAutoFillBackground(true);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 257, 49);
    Label1 = new QLabel(QStringLiteral("Please wait..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(104, 24);
    Label1->adjustSize();

    if (count_) {
        CountLabel = new QLabel(this);
        CountLabel->setObjectName(QStringLiteral("CountLabel"));
        CountLabel->setAlignment(Qt::AlignCenter);
        const int countWidth = QFontMetrics(CountLabel->font()).horizontalAdvance(QLatin1String(kWidestCount));
        const int width = std::max(kWidth, countWidth + 4 * kMargin);
        const int lineHeight = CountLabel->sizeHint().height();
        CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
        CancelButton->setObjectName(QStringLiteral("CancelButton"));
        // The box never takes the focus: the button is for the pointer, Esc for the keyboard.
        CancelButton->setFocusPolicy(Qt::NoFocus);
        connect(CancelButton, &QPushButton::clicked, this, [this] { cancelNow(); });
        // The text keeps its place from the top; the count and the button go beneath it.
        const int countTop = 24 + Label1->height() + kMargin;
        const int buttonTop = countTop + lineHeight + kMargin;
        const int height = buttonTop + kButtonHeight + 2 * kMargin;
        setFixedSize(width, height);
        Bevel1->setGeometry(kMargin, kMargin, width - 2 * kMargin, height - 2 * kMargin);
        Label1->move((width - Label1->width()) / 2, 24);
        CountLabel->setGeometry(2 * kMargin, countTop, width - 4 * kMargin, lineHeight);
        CancelButton->setGeometry((width - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight);
        // Esc wherever the focus is, in the owner (which keeps it where the window manager
        // honours the box's wish) or in the box (which some platforms activate all the same).
        auto* here = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(here, &QShortcut::activated, this, [this] { cancelNow(); });
        if (owner) {
            escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), owner->window());
            connect(escape_, &QShortcut::activated, this, [this] { cancelNow(); });
        }
        countTimer_ = new QTimer(this);
        countTimer_->setInterval(kCountIntervalMs);
        connect(countTimer_, &QTimer::timeout, this, [this] { updateCount(); });
        updateCount();
        countTimer_->start();
    }

    if (owner) {
        const QRect over = owner->window()->frameGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    paintNow();
}

// Some platforms activate every window that is shown, whatever it asks for; the main window
// then gets the activation back, as an owner does when its owned window goes. And a box modal
// to the program takes the activation from its owner in the toolkit's eyes while the window
// system, asked by a box that takes no focus, never moved it: nothing would give it back, and
// the owner's keys and shortcuts would be dead until a click. So the owner that was active
// when the box came is made active again, with the focus where it was.
TWaitDlg::~TWaitDlg() {
    delete escape_;
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const bool wasActive = isActiveWindow();
    hide();
    if (!owner || !(wasActive || ownerWasActive_)) return;
    if (!owner->isActiveWindow()) {
        owner->activateWindow();
        // The window system has nothing to change where it never moved the focus, so it says
        // nothing: the toolkit is told itself.
        QApplication::setActiveWindow(owner);
    }
    if (focusBefore_ && focusBefore_->window() == owner && !focusBefore_->hasFocus()) focusBefore_->setFocus();
}

bool TWaitDlg::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

void TWaitDlg::updateCount() {
    if (count_) CountLabel->setText(count_());
}

void TWaitDlg::cancelNow() {
    if (!cancel_ || !CancelButton->isEnabled()) return;
    CancelButton->setEnabled(false);
    updateCount();
    cancel_();
}

// Showing only queues the window for the screen; the work that follows would keep the event
// loop from ever drawing it. So wait until the window system has exposed it, draw it now, and
// hand the pixels over. Input stays queued meanwhile, so the user cannot start another command
// on top of the one that is beginning.
void TWaitDlg::paintNow() {
    QElapsedTimer waited;
    waited.start();
    while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < kExposeWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!(windowHandle() && windowHandle()->isExposed())) QThread::msleep(1);
    }
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace quavette
