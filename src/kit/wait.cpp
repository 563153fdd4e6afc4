#include "kit/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QThread>
#include <QWindow>

namespace quavette {

namespace {
constexpr int kWidth = 271;
constexpr int kHeight = 63;
// A window system that never reports the box as exposed must not hang the command.
constexpr qint64 kExposeWaitMs = 1000;
}  // namespace

TWaitDlg::TWaitDlg(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("WaitDlg"));
    setWindowTitle(QStringLiteral("Dialog"));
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

    if (owner) {
        const QRect over = owner->window()->frameGeometry();
        move(over.center() - QPoint(kWidth / 2, kHeight / 2));
    }
    show();
    raise();
    paintNow();
}

// Some platforms activate every window that is shown, whatever it asks for; the main window
// then gets the activation back, as an owner does when its owned window goes.
TWaitDlg::~TWaitDlg() {
    if (isActiveWindow() && parentWidget()) parentWidget()->window()->activateWindow();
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
