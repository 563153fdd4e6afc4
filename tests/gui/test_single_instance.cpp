// One running copy per set.ini: the guard objects of two starts, in one process, as two
// programs would meet through them.
#include "TempDir.h"
#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QMainWindow>
#include <QSignalSpy>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quavette;
using quavette::testing::TempDir;

namespace {

// Leaves what a killed copy leaves: a socket file that nobody listens on any more.
bool LeaveStaleSocket(const QString& name) {
    // A bare name is resolved under the temporary folder, where QLocalServer on Unix puts relative
    // names, so the file lands where a killed copy's would.
    const QString path = QDir::isAbsolutePath(name) ? name : QDir(QDir::tempPath()).absoluteFilePath(name);
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating zero must fit in sun_path; the zero-initialised address
    // supplies the zero, and a longer path is reported as failure rather than cut short.
    if (static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // Binding creates the socket file; closing without listen or unlink leaves the file with no
    // listener behind it.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    // Success needs both the bind and the file actually on disk.
    return bound && QFileInfo::exists(path);
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondStartOnTheSameFileHandsOver_data();
    void secondStartOnTheSameFileHandsOver();
    void theFirstCopyEndingFreesTheName();
    void socketOfAKilledCopyIsTakenOver();
    void raisedWindowComesBackWithTheFocus();

private:
    // A fresh runtime folder per test; the variable's previous value is kept in savedRuntime_ for
    // cleanup.
    std::unique_ptr<TempDir> runtime_;
    QByteArray savedRuntime_;
};

void SingleInstanceTest::init() {
    // Each test meets in a runtime folder of its own, and in the temporary folder once.
    savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    runtime_ = std::make_unique<TempDir>();
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_->path().string()));
}

void SingleInstanceTest::cleanup() {
    if (savedRuntime_.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    // The folder is removed only after the variable no longer points into it.
    runtime_.reset();
}

void SingleInstanceTest::secondStartOnTheSameFileHandsOver_data() {
    QTest::addColumn<QString>("first");   // the settings file of each start, under the test folder
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("secondRuns");
    QTest::addColumn<bool>("runtimeDir");  // false: no runtime folder, the temporary folder instead
    // Every sharing case runs twice, meeting in the runtime folder and in the temporary folder;
    // the last two rows run with the runtime folder only.
    for (bool runtime : {true, false}) {
        const char* where = runtime ? "runtime folder" : "temporary folder";
        QTest::addRow("same copy (%s)", where) << "one/set.ini" << "one/set.ini" << false << runtime;
        QTest::addRow("other copy (%s)", where) << "one/set.ini" << "two/set.ini" << true << runtime;
        // A symlinked folder and a dotted path reach the same set.ini, so they must meet under one
        // name and hand over.
        QTest::addRow("same folder through a link (%s)", where) << "one/set.ini" << "link/set.ini" << false << runtime;
        QTest::addRow("same folder, relative path (%s)", where) << "one/set.ini" << "one/../one/set.ini" << false
                                                                 << runtime;
    }
    // The second file does not exist, yet it belongs to another copy, so the second start runs.
    QTest::newRow("file there for one start only") << "one/set.ini" << "fresh/set.ini" << true << true;
    // The file is missing at the first claim and written before the second, and the name must stay
    // the same across that.
    QTest::newRow("file created between the starts") << "fresh/set.ini" << "fresh/set.ini" << false << true;
}

void SingleInstanceTest::secondStartOnTheSameFileHandsOver() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, secondRuns);
    QFETCH(bool, runtimeDir);
    // Unset after init saved the old value; cleanup puts it back.
    if (!runtimeDir) qunsetenv("XDG_RUNTIME_DIR");
    TempDir dir;
    dir.write("one/set.ini", "[list2]\r\n");
    dir.write("two/set.ini", "[list2]\r\n");
    std::filesystem::create_directory(dir.file("fresh"));
    std::filesystem::create_directory_symlink(dir.file("one"), dir.file("link"));

    SingleInstance a(dir.file(first.toStdString()));
    QSignalSpy raisedA(&a, &SingleInstance::raiseRequested);
    QVERIFY(a.Claim());
    // With a runtime folder the server name is a full path into it; without one it is a bare name.
    QCOMPARE(QDir::isAbsolutePath(a.serverName()), runtimeDir);
    if (QString(QTest::currentDataTag()).startsWith("file created")) dir.write("fresh/set.ini", "");

    SingleInstance b(dir.file(second.toStdString()));
    QSignalSpy raisedB(&b, &SingleInstance::raiseRequested);
    QCOMPARE(b.Claim(), secondRuns);
    // The two starts share a server name exactly when the second one hands over.
    QCOMPARE(a.serverName() == b.serverName(), !secondRuns);
    if (secondRuns) {
        // Both run side by side, and each still answers a later start of its own copy.
        SingleInstance againB(dir.file(second.toStdString()));
        QVERIFY(!againB.Claim());
        QTRY_COMPARE(raisedB.count(), 1);
        QTest::qWait(50);
        QCOMPARE(raisedA.count(), 0);
    } else {
        QTRY_COMPARE(raisedA.count(), 1);
        // The extra wait checks that one handover raises exactly once.
        QTest::qWait(50);
        QCOMPARE(raisedA.count(), 1);
    }
}

void SingleInstanceTest::theFirstCopyEndingFreesTheName() {
    TempDir dir;
    const std::string ini = dir.file("set.ini");
    {
        SingleInstance first(ini);
        QVERIFY(first.Claim());
    }
    SingleInstance next(ini);
    QVERIFY(next.Claim());
    SingleInstance third(ini);
    QVERIFY(!third.Claim());
}

void SingleInstanceTest::socketOfAKilledCopyIsTakenOver() {
    for (bool runtimeDir : {true, false}) {
        // The unset lasts for the rest of the loop; cleanup restores the variable.
        if (!runtimeDir) qunsetenv("XDG_RUNTIME_DIR");
        TempDir dir;
        const std::string ini = dir.file("set.ini");
        SingleInstance restarted(ini);
        QSignalSpy raised(&restarted, &SingleInstance::raiseRequested);
        // The server name is known before Claim, so the stale file is placed exactly where Claim
        // will look.
        QVERIFY(LeaveStaleSocket(restarted.serverName()));

        QVERIFY(restarted.Claim());
        SingleInstance second(ini);
        QVERIFY(!second.Claim());
        // The restarted copy is really listening, not merely past the leftover file.
        QTRY_COMPARE(raised.count(), 1);
    }
}

void SingleInstanceTest::raisedWindowComesBackWithTheFocus() {
    TempDir dir;
    QMainWindow main;
    main.setWindowTitle("first copy");
    main.show();
    QMainWindow other;
    other.setWindowTitle("something else");
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // main is minimized and behind a window that has the focus, so a raise has to undo both.
    main.showMinimized();

    SingleInstance first(dir.file("set.ini"));
    QVERIFY(first.Claim());
    connect(&first, &SingleInstance::raiseRequested, &main, [&main] { BringToFront(&main); });
    SingleInstance second(dir.file("set.ini"));
    QVERIFY(!second.Claim());

    QTRY_VERIFY(main.isActiveWindow());
    QVERIFY(!main.isMinimized());
    QVERIFY(main.isVisible());
}

QTEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
