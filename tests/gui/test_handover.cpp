// The Qt hand-over: calls from search threads run in the GUI thread while their caller waits, a
// call from the GUI thread runs at once, and a waiting scan serves hand-overs and nothing else.
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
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
    void longWorkLeavesTheEventLoopItsTurns();
    void finderHandsOverOneFolderPerStep();
    void aPartThatRunsAnEventLoopIsNotEnteredAgain();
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

// A turn runs handed-over work for its budget only; the rest waits for a later turn, and the
// window's timers and posted events come in between, also while more work keeps arriving.
void HandOverTest::longWorkLeavesTheEventLoopItsTurns() {
    QtHandOver ho;
    ho.setTurnBudget(std::chrono::steady_clock::duration::zero());  // one part per turn
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    std::vector<int> ticksSeen;  // by each part, GUI thread only
    int events = 0;
    std::vector<int> eventsSeen;
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        for (int work = 0; work < 2; ++work)
            ho.PostSteps([&, part = 0]() mutable {
                ticksSeen.push_back(ticks);
                eventsSeen.push_back(events);
                QMetaObject::invokeMethod(&ho, [&] { ++events; }, Qt::QueuedConnection);
                return ++part == 4;
            });
        posted = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(ticksSeen.size() == 8, 5000);
    worker.join();
    QVERIFY(posted.load());
    for (std::size_t i = 1; i < ticksSeen.size(); ++i) {
        QVERIFY2(ticksSeen[i] > ticksSeen[i - 1], qPrintable(QString("part %1").arg(i)));
        QVERIFY2(eventsSeen[i] == static_cast<int>(i), qPrintable(QString("part %1").arg(i)));
    }
}

// The finder's reports come over one folder per step, so a turn can end between two folders of
// one hand-over.
void HandOverTest::finderHandsOverOneFolderPerStep() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const std::string root = tmp.path().toStdString();
    for (const char* album : {"A", "B", "C"}) {
        QVERIFY(QDir().mkpath(tmp.filePath(album)));
        std::ofstream(root + "/" + album + "/01.mp3") << "x";
    }
    QtHandOver ho;
    ho.setTurnBudget(std::chrono::steady_clock::duration::zero());
    TFileFinder finder(ho);
    finder.SetDirs({root});
    finder.SetWildcards({"*.mp3"});
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();
    QList<int> folderTicks;
    std::atomic<bool> ended{false};
    finder.SetOnScanDirectory([&](TCustomFileFinder&, const std::string&) {
        folderTicks << ticks;
        // Held up at the root, the search thread gathers the three albums into one hand-over
        // meanwhile; they must still come one per turn. (The pause only makes that hand-over
        // likely; the test passes however the folders were gathered.)
        if (folderTicks.size() == 1) QThread::msleep(100);
    });
    finder.SetOnEndScan([&](TCustomFileFinder&, bool) { ended = true; });
    finder.Start(false);
    QTRY_VERIFY_WITH_TIMEOUT(ended.load(), 5000);
    QCOMPARE(folderTicks.size(), 4);  // the root and its three albums
    for (int i = 1; i < folderTicks.size(); ++i) QVERIFY2(folderTicks[i] > folderTicks[i - 1], qPrintable(QString::number(i)));
}

// A part whose handler runs an event loop of its own (a message box) is not entered again from
// that loop's turns, and the work goes on once it returns.
void HandOverTest::aPartThatRunsAnEventLoopIsNotEnteredAgain() {
    QtHandOver ho;
    ho.setTurnBudget(std::chrono::steady_clock::duration::zero());
    int depth = 0, deepest = 0, parts = 0, later = 0;
    std::thread worker([&] {
        ho.PostSteps([&] {
            ++depth;
            deepest = std::max(deepest, depth);
            if (++parts == 1) {
                // Turns of a loop inside the part: timers fire and posted events arrive.
                QEventLoop loop;
                int turns = 0;
                QTimer ticker;
                ticker.setInterval(0);
                QObject::connect(&ticker, &QTimer::timeout, [&] {
                    // More work arrives meanwhile, and with it a prompt to serve the queue.
                    if (++turns == 5) std::thread([&] { ho.Post([&] { ++later; }); }).join();
                    if (turns == 20) loop.quit();
                });
                ticker.start();
                loop.exec();
            }
            --depth;
            return parts == 3;
        });
    });
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(later, 1, 5000);
    QCOMPARE(parts, 3);
    QCOMPARE(deepest, 1);
}

QTEST_MAIN(HandOverTest)
#include "test_handover.moc"
