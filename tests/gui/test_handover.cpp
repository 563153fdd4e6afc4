// The Qt hand-over: calls from search threads run in the GUI thread while their caller waits, a
// call from the GUI thread runs at once, and a waiting scan serves hand-overs and nothing else.
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "kit/QtHandOver.h"
#include "finder/Finder.h"

using namespace quavette;

class HandOverTest : public QObject {
    Q_OBJECT

private slots:
    void callFromAnotherThreadRunsInTheGuiThread();
    void callFromTheGuiThreadRunsAtOnce();
    void exceptionReachesTheCaller();
    void serveUntilRunsOnlyHandOvers();
    void finderReportsArriveInTheGuiThread_data();
    void finderReportsArriveInTheGuiThread();
};

void HandOverTest::callFromAnotherThreadRunsInTheGuiThread() {
    QtHandOver ho;
    QThread* gui = QThread::currentThread();
    std::atomic<bool> done{false};
    QThread* ranIn = nullptr;
    int value = 0;
    int seenAfterCall = 0;
    std::thread worker([&] {
        ho.Call([&] {
            ranIn = QThread::currentThread();
            value = 7;
        });
        seenAfterCall = value;  // the call returns only once the GUI thread has run it
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
    worker.join();
    QCOMPARE(ranIn, gui);
    QCOMPARE(seenAfterCall, 7);
}

void HandOverTest::callFromTheGuiThreadRunsAtOnce() {
    QtHandOver ho;
    bool ran = false;
    ho.Call([&] { ran = true; });
    QVERIFY(ran);
    QVERIFY(ho.OnMainThread());
}

void HandOverTest::exceptionReachesTheCaller() {
    QtHandOver ho;
    std::atomic<bool> done{false};
    std::string caught;
    std::thread worker([&] {
        try {
            ho.Call([] { throw std::runtime_error("handler failed"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
    worker.join();
    QCOMPARE(caught, std::string("handler failed"));
}

void HandOverTest::serveUntilRunsOnlyHandOvers() {
    QtHandOver ho;
    bool timerFired = false;
    QTimer::singleShot(0, this, [&] { timerFired = true; });
    std::atomic<int> calls{0};
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) ho.Call([&] { ++calls; });
        ho.Wake();
    });
    ho.ServeUntil([&] { return calls.load() == 20; });
    worker.join();
    QCOMPARE(calls.load(), 20);
    QVERIFY(!timerFired);  // the event loop did not run meanwhile
    QTRY_VERIFY(timerFired);
}

void HandOverTest::finderReportsArriveInTheGuiThread_data() {
    QTest::addColumn<bool>("wait");
    QTest::newRow("Start(False), event loop serves") << false;
    QTest::newRow("Start(True), the wait serves") << true;
}

void HandOverTest::finderReportsArriveInTheGuiThread() {
    QFETCH(bool, wait);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const std::string root = tmp.path().toStdString();
    QVERIFY(QDir().mkpath(tmp.filePath("Album")));
    for (const char* name : {"Album/02.mp3", "Album/10.mp3", "Album/cover.jpg"}) std::ofstream(root + "/" + name) << "x";

    QtHandOver ho;
    TFileFinder finder(ho);
    finder.SetDirs({root});
    finder.SetWildcards({"*.mp3"});
    QThread* gui = QThread::currentThread();
    std::mutex lock;
    QStringList reports;       // guarded by lock
    bool allInGui = true;      // guarded by lock
    std::atomic<bool> ended{false};
    finder.SetOnScanDirectory([&](TCustomFileFinder&, const std::string& dir) {
        std::lock_guard<std::mutex> g(lock);
        allInGui = allInGui && QThread::currentThread() == gui;
        reports << "D " + QString::fromStdString(dir.substr(root.size()));
    });
    finder.SetOnFindFile([&](TCustomFileFinder&, TFileInfo& info) {
        std::lock_guard<std::mutex> g(lock);
        allInGui = allInGui && QThread::currentThread() == gui;
        reports << "F " + QString::fromStdString(info.Name.substr(root.size()));
    });
    finder.SetOnEndScan([&](TCustomFileFinder&, bool) {
        ended = true;
        ho.Wake();
    });
    finder.Start(wait);
    if (wait) QVERIFY(ended.load());
    QTRY_VERIFY_WITH_TIMEOUT(ended.load(), 5000);
    std::lock_guard<std::mutex> g(lock);
    QVERIFY(allInGui);
    QCOMPARE(reports, (QStringList{"D ", "D /Album", "F /Album/02.mp3", "F /Album/10.mp3"}));
}

QTEST_MAIN(HandOverTest)
#include "test_handover.moc"
