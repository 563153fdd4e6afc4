#include "app/SingleInstance.h"

#include "kit/AppGlobals.h"
#include "program/InstanceName.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quavette {

namespace {

constexpr int kConnectMs = 2000;
constexpr int kLockMs = 5000;
// A Unix socket path must fit in sun_path (108 bytes with its NUL on Linux).
constexpr qsizetype kMaxSocketPath = 100;

QString UserTag() {
#ifdef Q_OS_UNIX
    return QString::number(getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

QString MeetingName(const std::string& settingsPath) {
    const QString name = Show(InstanceName(settingsPath, Bytes(UserTag())));
#ifdef Q_OS_UNIX
    // The user's own runtime folder is closed to other users, so nobody else can take the name
    // first; without one the socket goes to the temporary folder, the user id in its name.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        const QString path = QDir(runtime).absoluteFilePath(name);
        if (QFile::encodeName(path).size() <= kMaxSocketPath) return path;
    }
#endif
    return name;
}

// Where the lock beside the meeting place lives: QLocalServer puts a bare name in the
// temporary folder.
QString LockPath(const QString& name) {
    const QString full = QDir::isAbsolutePath(name) ? name : QDir(QDir::tempPath()).absoluteFilePath(name);
    return full + QStringLiteral(".lock");
}

}  // namespace

SingleInstance::SingleInstance(const std::string& settingsPath, QObject* parent)
    : QObject(parent), name_(MeetingName(settingsPath)) {}

bool SingleInstance::Claim() {
    // Two copies started together would both find nobody there and both set up the meeting
    // place, the later one removing the earlier one's: the lock makes look-and-listen one step.
    // The lock is dropped when its holder dies, and a copy that cannot get it still runs.
    QLockFile lock(LockPath(name_));
    const bool locked = lock.tryLock(kLockMs);
    if (!locked) std::fprintf(stderr, "quavette: could not lock %s\n", qPrintable(LockPath(name_)));

    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(kConnectMs)) {
        // The connection itself is the request; nothing needs saying, nor waiting for.
        socket.abort();
        return false;
    }
    switch (socket.error()) {
    case QLocalSocket::ServerNotFoundError:
    case QLocalSocket::ConnectionRefusedError:
        // Nobody there, or a socket left behind by a copy that was killed.
        QLocalServer::removeServer(name_);
        break;
    case QLocalSocket::SocketTimeoutError:
        // A copy is there but too busy to take the connection: it runs all the same.
        return false;
    default:
        break;
    }
    listen();
    return true;
}

void SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        std::fprintf(stderr, "quavette: later starts cannot find this one (%s: %s)\n", qPrintable(name_),
                     qPrintable(server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            peer->abort();
            peer->deleteLater();
            emit raiseRequested();
        }
    });
}

void BringToFront(QWidget* window) {
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    for (QWidget* own : window->findChildren<QWidget*>()) {
        if (own->isWindow() && own->isVisible()) own->raise();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

}  // namespace quavette
