#include "TempDir.h"
#include "kit/CheckListBox.h"
#include "app/main.h"
#include "finder/HandOver.h"
#include "platform/ScanLock.h"
#include "gui/Fakes.h"
#include "gui/MainWindowControls.h"
#include "kit/QtHandOver.h"
#include "kit/wait.h"
#include "settings/IniFile.h"
#include "windows/tool.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <filesystem>

using namespace quavette;
using namespace quavette::testing;
using quavette::testing::FakeMessageBox;
using quavette::testing::TempDir;

class ScanWindowTest : public QObject {
    Q_OBJECT
private slots:
    void scansTheFoldersThroughTheWindow();
    void refusalsKeepTheControlsEnabled_data();
    void refusalsKeepTheControlsEnabled();
    void createAutomaticallyWidensAndNarrows();
    void closingMidScanLeavesAConsistentCatalogue();
    void aScanEndingAsTheWindowGoesShowsNothing_data();
    void aScanEndingAsTheWindowGoesShowsNothing();
    void cancelStopsAfterTheFolderAtHand_data();
    void cancelStopsAfterTheFolderAtHand();
};

namespace {
struct Window {
    explicit Window(const TempDir& dir) : head(dir.dir()), tools(&head, head.program()) { head.setTools(&tools); }
    Thead head;
    TTools tools;
};
}  // namespace

void ScanWindowTest::scansTheFoldersThroughTheWindow() {
    TempDir dir;
    dir.write("music/A/01.mp3", "x");
    dir.write("music/A/02.wav", "x");
    dir.write("music/B/03.mp3", "x");
    Window w(dir);
    FakeMessageBox box;
    w.tools.Direcs->setChecked(true);
    w.tools.DirList->addItem(QString::fromStdString(dir.file("music")));
    w.tools.MP3->setChecked(true);
    w.tools.WAV->setChecked(true);
    Button(w.head, "btnScan")->click();
    // Until the scan ends the wait window shows and the commands that would disturb it are off;
    // PLAY, Exit and the lists stay usable.
    QVERIFY(!Button(w.head, "btnScan")->isEnabled());
    QVERIFY(!Action(w.head, "N6")->isEnabled());
    QVERIFY(!Action(w.head, "N7")->isEnabled());
    QVERIFY(Button(w.head, "btnPlay")->isEnabled());
    QVERIFY(w.head.findChild<TWaitDlg*>() != nullptr);
    QTRY_VERIFY(Button(w.head, "btnScan")->isEnabled());
    QVERIFY(Action(w.head, "N6")->isEnabled());
    QVERIFY(w.head.findChild<TWaitDlg*>() == nullptr);
    QCOMPARE(box.shown.size(), size_t(1));
    QCOMPARE(box.shown[0].text, QString("Searching complete!"));
    QVERIFY(box.shown[0].icon == MsgIcon::Information);
    QCOMPARE(List(w.head, Side::Scanned)->count(), 2);
    QCOMPARE(List(w.head, Side::Scanned)->title(0), QString("A"));
    QCOMPARE(List(w.head, Side::Scanned)->title(1), QString("B"));
    QCOMPARE(QString::fromStdString(dir.read("music/A/PlayList.m3u")),
             QString::fromStdString(dir.file("music/A/01.mp3") + "\r\n" + dir.file("music/A/02.wav") + "\r\n"));
    QVERIFY(QString::fromStdString(dir.read("set.ini")).contains("[CommonTitles]\r\nl1=A\r\nl2=B\r\n"));
}

void ScanWindowTest::refusalsKeepTheControlsEnabled_data() {
    QTest::addColumn<bool>("drives");      // "Disk drives" chosen (no drive ticked), else folders
    QTest::addColumn<QString>("folder");   // under the test folder; empty: none listed
    QTest::addColumn<bool>("withKind");
    QTest::addColumn<bool>("otherScan");   // another scan of the same set.ini is running
    QTest::addColumn<QString>("message");
    const QString busy = "Another scan of this catalogue is running. Try again when it has finished.";
    QTest::newRow("nothing") << false << "" << false << false << "Specify location!";
    QTest::newRow("no folder") << false << "" << true << false << "Specify location!";
    QTest::newRow("drives, none ticked") << true << "" << true << false << "Specify location!";
    QTest::newRow("only a missing folder") << false << "gone" << true << false << "Specify location!";
    QTest::newRow("no kind") << false << "old" << false << false << "Specify files extensions!";
    QTest::newRow("another scan") << false << "old" << true << true << busy;
}

// Every start chooses the drives, so a press of Scan with none ticked is an everyday mistake:
// a refused scan keeps the last one, its list as the user sees it, its playlists and set.ini.
void ScanWindowTest::refusalsKeepTheControlsEnabled() {
    QFETCH(bool, drives);
    QFETCH(QString, folder);
    QFETCH(bool, withKind);
    QFETCH(bool, otherScan);
    QFETCH(QString, message);
    TempDir dir;
    dir.write("old/PlayList.m3u", "old.mp3\r\n");
    const std::string ini = "[Common]\r\nl0=" + dir.file("old") + "/\r\n[CommonTitles]\r\nl1=old\r\n";
    dir.write("set.ini", ini);
    Window w(dir);
    QCOMPARE(List(w.head, Side::Scanned)->count(), 1);
    List(w.head, Side::Scanned)->setCurrentRow(0);
    platform::ScanLock other;
    if (otherScan) QVERIFY(other.Acquire(dir.file("set.ini")) == platform::ScanLock::Result::Held);
    FakeMessageBox box;
    (drives ? w.tools.Drives : w.tools.Direcs)->setChecked(true);
    if (!folder.isEmpty()) w.tools.DirList->addItem(QString::fromStdString(dir.file(folder.toStdString())));
    for (QCheckBox* b : w.tools.KindBoxes) b->setChecked(false);
    w.tools.MP3->setChecked(withKind);
    Button(w.head, "btnScan")->click();
    QCOMPARE(box.shown.size(), size_t(1));
    QCOMPARE(box.shown[0].text, message);
    QVERIFY(box.shown[0].icon == MsgIcon::Error);
    QVERIFY(Button(w.head, "btnScan")->isEnabled());
    QVERIFY(Action(w.head, "N6")->isEnabled());
    QCOMPARE(List(w.head, Side::Scanned)->count(), 1);
    QCOMPARE(List(w.head, Side::Scanned)->title(0), QString("old"));
    QCOMPARE(List(w.head, Side::Scanned)->currentRow(), 0);
    QCOMPARE(QString::fromStdString(dir.read("old/PlayList.m3u")), QString("old.mp3\r\n"));
    FlushAllIniFiles();
    QCOMPARE(QString::fromStdString(dir.read("set.ini")), QString::fromStdString(ini));
}

void ScanWindowTest::createAutomaticallyWidensAndNarrows() {
    TempDir dir;
    Window w(dir);
    w.head.show();
    const int start = OuterWidth(w.head);
    QVERIFY(start < 639);
    QList<int> widths;
    QObject::connect(Control<QTimer>(w.head, "Timer1"), &QTimer::timeout, [&] { widths << OuterWidth(w.head); });
    Action(w.head, "N9")->trigger();
    QVERIFY(Action(w.head, "N9")->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!Control<QTimer>(w.head, "Timer1")->isActive(), 10000);
    QVERIFY(OuterWidth(w.head) >= 639 && OuterWidth(w.head) <= 640);
    for (int i = 1; i < widths.size(); ++i) QVERIFY(widths[i] - widths[i - 1] <= 2);
    QVERIFY(Button(w.head, "btnScan")->visibleRegion().isEmpty() == false);
    Action(w.head, "N9")->trigger();
    QVERIFY(!Action(w.head, "N9")->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!Control<QTimer>(w.head, "Timer1")->isActive(), 10000);
    // Back to the width it started with, to the pixel: no strip of the panel stays.
    QCOMPARE(OuterWidth(w.head), start);
    QCOMPARE(w.head.centralWidget()->width(), 423);
}

void ScanWindowTest::closingMidScanLeavesAConsistentCatalogue() {
    TempDir dir;
    for (int i = 0; i < 300; ++i) dir.write("music/Album " + std::to_string(i) + "/t.mp3", "x");
    {
        FakeMessageBox box;
        auto w = std::make_unique<Window>(dir);
        w->tools.Direcs->setChecked(true);
        w->tools.DirList->addItem(QString::fromStdString(dir.file("music")));
        w->tools.MP3->setChecked(true);
        Button(w->head, "btnScan")->click();
        QTRY_VERIFY(List(w->head, Side::Scanned)->count() > 0);
        w.reset();  // the program ends while the scan runs
        FlushAllIniFiles();
    }
    // Whatever the scan had stored is whole: every stored folder has its playlist.
    TIniFile ini(dir.file("set.ini"));
    Catalogue stored;
    stored.load(ini);
    QVERIFY(stored.count(Side::Scanned) > 0);
    for (const Entry& e : stored.entries(Side::Scanned)) {
        QVERIFY(QFile::exists(QString::fromStdString(e.folder + "PlayList.m3u")));
        QCOMPARE(e.title + "/", e.folder.substr(e.folder.size() - e.title.size() - 1));
    }
}

void ScanWindowTest::aScanEndingAsTheWindowGoesShowsNothing_data() {
    QTest::addColumn<int>("roots");
    QTest::newRow("last root") << 1;
    QTest::newRow("more roots to go") << 2;
}

// The end of a run is handed to the window's thread; when the window is destroyed before that
// hand-over is served, the scan is over with the program: no box may come up after the window.
void ScanWindowTest::aScanEndingAsTheWindowGoesShowsNothing() {
    QFETCH(int, roots);
    TempDir dir;
    FakeMessageBox box;
    {
        auto w = std::make_unique<Window>(dir);
        w->tools.Direcs->setChecked(true);
        // Empty folders: each run ends at once, with no report before its end.
        for (int i = 0; i < roots; ++i) {
            const std::string empty = dir.file("empty" + std::to_string(i));
            std::filesystem::create_directory(empty);
            w->tools.DirList->addItem(QString::fromStdString(empty));
        }
        w->tools.MP3->setChecked(true);
        Button(w->head, "btnScan")->click();
        // The window's own hand-over, which brings the scan's reports to its thread.
        auto* handOver = w->head.findChild<QtHandOver*>();
        QVERIFY(handOver);
        while (handOver->Pending() == 0) QThread::yieldCurrentThread();  // the end of the first run
        w.reset();
    }
    QCOMPARE(box.shown.size(), std::size_t(0));
}

void ScanWindowTest::cancelStopsAfterTheFolderAtHand_data() {
    QTest::addColumn<bool>("escape");  // Esc in the active window, else a click on Cancel
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc") << true;
}

// Cancel between two hand-overs of the scan's reports, once some folders are written: the folder
// at hand is finished and nothing after it. The count shows the progress at the press, the
// Scanned side is the one in set.ini, each listed folder has its new playlist, the old playlists
// the scan did not reach are kept, and the message says the scan stopped.
void ScanWindowTest::cancelStopsAfterTheFolderAtHand() {
    QFETCH(bool, escape);
    // More folders than one hand-over carries, so the first ones cannot end the scan.
    constexpr int kFolders = 600;
    TempDir dir;
    std::string common = "[Common]\r\n", titles = "[CommonTitles]\r\n";
    for (int i = 0; i < kFolders; ++i) {
        const std::string name = "music/Album " + std::to_string(i);
        dir.write(name + "/1.mp3", "x");
        dir.write(name + "/2.mp3", "x");
        dir.write(name + "/PlayList.m3u", "old.mp3\r\n");
        common += "l" + std::to_string(i) + "=" + dir.file(name) + "/\r\n";
        titles += "l" + std::to_string(i + 1) + "=Album " + std::to_string(i) + "\r\n";
    }
    dir.write("set.ini", common + titles);
    Window w(dir);
    QCOMPARE(List(w.head, Side::Scanned)->count(), kFolders);
    w.head.show();
    w.head.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.head));
    FakeMessageBox box;
    w.tools.Direcs->setChecked(true);
    w.tools.DirList->addItem(QString::fromStdString(dir.file("music")));
    w.tools.MP3->setChecked(true);
    Button(w.head, "btnScan")->click();
    auto* wait = w.head.findChild<TWaitDlg*>();
    QVERIFY(wait && wait->CountLabel && wait->CancelButton);
    QCOMPARE(wait->CountLabel->text(), QString("Folders searched: 0    Playlists written: 0"));
    // The box keeps its text, with the count and the button beneath it and inside it.
    QCOMPARE(wait->Label1->text(), QString("Please wait..."));
    QVERIFY(wait->rect().contains(wait->CancelButton->geometry()));
    QVERIFY(wait->CountLabel->geometry().top() > wait->Label1->geometry().bottom());
    QVERIFY(wait->CancelButton->geometry().top() > wait->CountLabel->geometry().bottom());
    // Serve the reports by hand until some folders are written; the event loop does not run
    // meanwhile, so nothing else is served before the press.
    // Showing the box may move the activation for a moment; Esc needs a window with the focus.
    if (escape) QTRY_VERIFY(QGuiApplication::focusWindow() != nullptr);
    auto* handOver = w.head.findChild<QtHandOver*>();
    QVERIFY(handOver);
    while (w.head.entries(Side::Scanned).empty()) {
        handOver->RunPending();
        QThread::yieldCurrentThread();
    }
    const std::size_t atPress = w.head.entries(Side::Scanned).size();
    QVERIFY(atPress < static_cast<std::size_t>(kFolders) - 1);
    // Through the window system to the window that has the focus, as a key press comes.
    if (escape) {
        QWindow* focus = QGuiApplication::focusWindow();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_Escape);
    } else {
        QTest::mouseClick(wait->CancelButton, Qt::LeftButton);
    }
    // A key press through the window system also runs the event loop, which may end the scan
    // and take the box away at once; the count at the press is then checked by the click only.
    if (!escape) {
        QVERIFY(!wait->CancelButton->isEnabled());
        const QRegularExpressionMatch count =
            QRegularExpression("^Folders searched: (\\d+)    Playlists written: (\\d+)$").match(wait->CountLabel->text());
        QVERIFY2(count.hasMatch(), qPrintable(wait->CountLabel->text()));
        QCOMPARE(count.captured(2).toULongLong(), static_cast<qulonglong>(atPress));
        QVERIFY(count.captured(1).toULongLong() > atPress);
    }
    QTRY_VERIFY(Button(w.head, "btnScan")->isEnabled());
    QVERIFY(w.head.findChild<TWaitDlg*>() == nullptr);
    // The folder at hand, whose files were all reported, is written too; nothing after it.
    const std::size_t written = atPress + 1;
    QCOMPARE(box.shown.size(), size_t(1));
    QCOMPARE(box.shown[0].text, QString("Searching stopped: %1 playlists written.").arg(written));
    QCOMPARE(static_cast<std::size_t>(List(w.head, Side::Scanned)->count()), written);
    FlushAllIniFiles();
    TIniFile ini(dir.file("set.ini"));
    Catalogue stored;
    stored.load(ini);
    QCOMPARE(stored.count(Side::Scanned), written);
    std::size_t kept = 0;
    for (int i = 0; i < kFolders; ++i) {
        const std::string name = "music/Album " + std::to_string(i);
        if (dir.read(name + "/PlayList.m3u") == "old.mp3\r\n") ++kept;
    }
    QCOMPARE(kept, kFolders - written);
    for (std::size_t i = 0; i < written; ++i) {
        const Entry& e = stored.entries(Side::Scanned)[i];
        QCOMPARE(e.folder, w.head.entries(Side::Scanned)[i].folder);
        QCOMPARE(QString::fromStdString(e.title), List(w.head, Side::Scanned)->title(static_cast<int>(i)));
        QCOMPARE(QString::fromStdString(dir.read(e.folder.substr(dir.dir().size()) + "PlayList.m3u")),
                 QString::fromStdString(e.folder + "1.mp3\r\n" + e.folder + "2.mp3\r\n"));
    }
}

QTEST_MAIN(ScanWindowTest)
#include "test_scan_window.moc"
