#include "FileSizeLimit.h"
#include "TempDir.h"
#include "kit/CheckListBox.h"
#include "app/main.h"
#include "gui/Fakes.h"
#include "gui/MainWindowControls.h"
#include "kit/wait.h"
#include "playlist/Playlist.h"
#include "settings/IniFile.h"
#include "tags/TagCache.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>


using namespace quavette;
using namespace quavette::testing;
using quavette::testing::FakeMessageBox;
using quavette::testing::TempDir;

namespace {

// Three playlist folders per side under the test folder, each with its playlist, and set.ini
// listing them: Left L0..L2, Right R0..R2, Scanned S0..S2, titles the same as the names.
struct Library {
    TempDir dir;
    Library() {
        std::string ini;
        const std::pair<const char*, const char*> sides[] = {{"list2", "edit1"}, {"list3", "edit2"}, {"Common", "CommonTitles"}};
        const char* prefix[] = {"L", "R", "S"};
        for (int s = 0; s < 3; ++s) {
            std::string folders = "[" + std::string(sides[s].first) + "]\r\n";
            std::string titles = "[" + std::string(sides[s].second) + "]\r\n";
            for (int i = 0; i < 3; ++i) {
                const std::string name = prefix[s] + std::to_string(i);
                dir.write(name + "/PlayList.m3u", name + ".mp3\r\n");
                folders += "l" + std::to_string(i) + "=" + folder(name) + "\r\n";
                titles += "l" + std::to_string(i + 1) + "=" + name + "\r\n";
            }
            ini += folders + titles;
        }
        dir.write("set.ini", ini);
    }
    std::string folder(const std::string& name) const { return dir.dir() + name + "/"; }
    bool hasPlaylist(const std::string& name) const { return QFile::exists(QString::fromStdString(folder(name) + "PlayList.m3u")); }
    std::string ini() const { return dir.read("set.ini"); }
};

QStringList titles(const TCheckListBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->title(i);
    return out;
}

QList<bool> ticks(const TCheckListBox* list) {
    QList<bool> out;
    for (int i = 0; i < list->count(); ++i) out << list->ticked(i);
    return out;
}

// The model and the list on screen agree, entry by entry, titles and ticks.
bool listShowsModel(Thead& w, Side side) {
    const auto& entries = w.entries(side);
    TCheckListBox* list = List(w, side);
    if (static_cast<std::size_t>(list->count()) != entries.size()) return false;
    for (int i = 0; i < list->count(); ++i) {
        const Entry& e = entries[static_cast<std::size_t>(i)];
        if (list->title(i) != QString::fromStdString(e.title) || list->ticked(i) != e.ticked) return false;
    }
    return true;
}

void activate(Thead& w) {
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

void focusOn(QWidget* widget) {
    widget->setFocus();
    QTRY_VERIFY(widget->hasFocus());
}

void doubleClick(TCheckListBox* list) {
    const QPoint at = list->count() > 0 ? list->visualRect(list->model()->index(0, 0)).center() : QPoint(20, 20);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Watches every wait window: how often it was painted, and what set.ini held at its first paint.
class WaitWatcher : public QObject {
public:
    explicit WaitWatcher(std::string iniPath) : iniPath_(std::move(iniPath)) { qApp->installEventFilter(this); }
    ~WaitWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<TWaitDlg*>(watched)) {
            if (paints++ == 0) {
                QFile f(QString::fromStdString(iniPath_));
                iniAtFirstPaint = f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
            }
        }
        return false;
    }
    int paints = 0;
    std::string iniAtFirstPaint;

private:
    std::string iniPath_;
};

enum class Key { Del, CtrlA, ShiftDel };

void press(QWidget* target, Key key) {
    switch (key) {
    case Key::Del: QTest::keyClick(target, Qt::Key_Delete); break;
    case Key::CtrlA: QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier); break;
    case Key::ShiftDel: QTest::keyClick(target, Qt::Key_Delete, Qt::ShiftModifier); break;
    }
}

}  // namespace

Q_DECLARE_METATYPE(Side)
Q_DECLARE_METATYPE(Key)

class EditingTest : public QObject {
    Q_OBJECT
private slots:
    void doubleClickTicksAndUnticksTheWholeList_data();
    void doubleClickTicksAndUnticksTheWholeList();
    void doubleClickOnAnEmptyListChangesNothing();
    void selectAllLeavesTheScannedSideAlone();
    void deleteSelectedPaintsTheWaitWindowBeforeItWorks();
    void deleteSelectedWithNothingTickedKeepsTheTicks();
    void longDeleteSelectedGoesOnAcrossTurnsWithInputKeptAway();
    void closingDuringALongDeleteSelectedFinishesItFirst();
    void refusedDeleteSelectedShowsWhatSetIniWillHold();
    void deleteSelectedKnowsTheProgramsOwnExtendedPlaylist();
    void deleteAllAsksFirst_data();
    void deleteAllAsksFirst();
    void scannedListKeysMoveTheHighlightedEntry_data();
    void scannedListKeysMoveTheHighlightedEntry();
    void keyAMovesOnlyTheHighlightedEntry_data();
    void keyAMovesOnlyTheHighlightedEntry();
    void keysWithCtrlOrAltMoveNothing_data();
    void keysWithCtrlOrAltMoveNothing();
    void lettersTakenByTheListDoNotSearch();
    void queuedKeysMoveOnlyWhatTheUserHighlighted_data();
    void queuedKeysMoveOnlyWhatTheUserHighlighted();
    void shortcutsWorkWhereverTheFocusIs_data();
    void shortcutsWorkWhereverTheFocusIs();
    void disabledMenuTakesItsShortcutsAlongButNotTheKeys_data();
    void disabledMenuTakesItsShortcutsAlongButNotTheKeys();
    void waitWindowStandsOverTheMainWindow();
    void waitWindowWithACountFollowsItAndCancelsOnce();
};

void EditingTest::doubleClickTicksAndUnticksTheWholeList_data() {
    QTest::addColumn<Side>("side");
    QTest::newRow("Left") << Side::Left;
    QTest::newRow("Right") << Side::Right;
    QTest::newRow("Scanned") << Side::Scanned;
}

void EditingTest::doubleClickTicksAndUnticksTheWholeList() {
    QFETCH(Side, side);
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    TCheckListBox* list = List(w, side);

    doubleClick(list);
    QCOMPARE(ticks(list), QList<bool>({true, true, true}));
    QVERIFY(listShowsModel(w, side));
    // The other sides are untouched.
    for (Side other : kAllSides) {
        if (other == side) continue;
        QCOMPARE(ticks(List(w, other)), QList<bool>({false, false, false}));
    }

    // A tick taken off by hand does not change the state: the next double click unticks all.
    list->setTicked(1, false);
    doubleClick(list);
    QCOMPARE(ticks(list), QList<bool>({false, false, false}));
    QVERIFY(listShowsModel(w, side));

    // Ticks set by hand are overruled the same way.
    list->setTicked(2, true);
    doubleClick(list);
    QCOMPARE(ticks(list), QList<bool>({true, true, true}));
    QVERIFY(listShowsModel(w, side));

    // Each side keeps its own state: the others' first double click still ticks them all.
    for (Side other : kAllSides) {
        if (other == side) continue;
        doubleClick(List(w, other));
        QCOMPARE(ticks(List(w, other)), QList<bool>({true, true, true}));
    }
}

void EditingTest::doubleClickOnAnEmptyListChangesNothing() {
    TempDir dir;
    Thead w(dir.dir());
    activate(w);
    // The Left side's state becomes "all ticked"; then Delete all empties it.
    w.program().Add(Side::Left, dir.file("a") + "/", "a");
    doubleClick(List(w, Side::Left));
    QCOMPARE(ticks(List(w, Side::Left)), QList<bool>({true}));
    {
        FakeMessageBox box;
        box.answers = {MsgAnswer::Yes};
        Action(w, "ren")->trigger();
    }
    QCOMPARE(List(w, Side::Left)->count(), 0);
    const std::string stored = QFile::exists(QString::fromStdString(dir.file("set.ini"))) ? dir.read("set.ini") : "<none>";

    for (Side side : kAllSides) doubleClick(List(w, side));
    QCOMPARE(QFile::exists(QString::fromStdString(dir.file("set.ini"))) ? dir.read("set.ini") : "<none>", stored);
    // No state moved: given an entry, the Left side's next double click unticks, the others' tick.
    for (Side side : kAllSides) {
        w.program().Add(side, dir.file("b") + "/", "b");
        doubleClick(List(w, side));
        QCOMPARE(ticks(List(w, side)), QList<bool>({side != Side::Left}));
    }
}

void EditingTest::selectAllLeavesTheScannedSideAlone() {
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    List(w, Side::Scanned)->setTicked(1, true);
    focusOn(List(w, Side::Right));

    press(List(w, Side::Right), Key::CtrlA);
    QCOMPARE(Action(w, "select")->text(), QString("Select none"));
    QCOMPARE(ticks(List(w, Side::Left)), QList<bool>({true, true, true}));
    QCOMPARE(ticks(List(w, Side::Right)), QList<bool>({true, true, true}));
    QCOMPARE(ticks(List(w, Side::Scanned)), QList<bool>({false, true, false}));
    for (Side side : kAllSides) QVERIFY(listShowsModel(w, side));

    press(List(w, Side::Right), Key::CtrlA);
    QCOMPARE(Action(w, "select")->text(), QString("Select all"));
    QCOMPARE(ticks(List(w, Side::Left)), QList<bool>({false, false, false}));
    QCOMPARE(ticks(List(w, Side::Right)), QList<bool>({false, false, false}));
    QCOMPARE(ticks(List(w, Side::Scanned)), QList<bool>({false, true, false}));
    for (Side side : kAllSides) QVERIFY(listShowsModel(w, side));
}

void EditingTest::deleteSelectedPaintsTheWaitWindowBeforeItWorks() {
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    const std::string before = lib.ini();
    List(w, Side::Left)->setTicked(1, true);
    List(w, Side::Scanned)->setTicked(0, true);
    WaitWatcher watcher(lib.dir.file("set.ini"));

    Action(w, "N6")->trigger();

    QVERIFY(watcher.paints > 0);
    QCOMPARE(watcher.iniAtFirstPaint, before);
    QVERIFY(w.findChildren<TWaitDlg*>().isEmpty());
    QCOMPARE(titles(List(w, Side::Left)), QStringList({"L0", "L2"}));
    QCOMPARE(titles(List(w, Side::Scanned)), QStringList({"S1", "S2"}));
    for (Side side : kAllSides) {
        QVERIFY(listShowsModel(w, side));
        QVERIFY(!ticks(List(w, side)).contains(true));
    }
    QVERIFY(!lib.hasPlaylist("L1"));
    QVERIFY(!lib.hasPlaylist("S0"));
    QVERIFY(lib.hasPlaylist("L0"));
    QVERIFY(lib.ini() != before);
}

void EditingTest::deleteSelectedWithNothingTickedKeepsTheTicks() {
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    const std::string before = lib.ini();
    List(w, Side::Right)->setCurrentRow(2);
    Action(w, "N6")->trigger();
    QCOMPARE(lib.ini(), before);
    QCOMPARE(List(w, Side::Right)->currentRow(), 2);  // the lists were not rebuilt
    for (Side side : kAllSides) QCOMPARE(List(w, side)->count(), 3);
    for (const char* name : {"L0", "L1", "L2", "R0", "R1", "R2", "S0", "S1", "S2"}) QVERIFY(lib.hasPlaylist(name));
}

namespace {

// A Scanned side of `n` entries, each with a playlist; every second one (from the first) ticked
// once shown.
struct BigScanned {
    TempDir dir;
    int n;
    explicit BigScanned(int count) : n(count) {
        std::string folders = "[Common]\r\n", titles = "[CommonTitles]\r\n";
        for (int i = 0; i < n; ++i) {
            const std::string name = "S" + std::to_string(i);
            dir.write(name + "/PlayList.m3u", "x.mp3\r\n");
            folders += "l" + std::to_string(i) + "=" + dir.dir() + name + "/\r\n";
            titles += "l" + std::to_string(i + 1) + "=" + name + "\r\n";
        }
        dir.write("set.ini", folders + titles);
    }
    void tickHalf(Thead& w) const {
        for (int i = 0; i < n; i += 2) List(w, Side::Scanned)->setTicked(i, true);
    }
    bool hasPlaylist(int i) const { return QFile::exists(QString::fromStdString(dir.dir() + "S" + std::to_string(i) + "/PlayList.m3u")); }
    // What set.ini holds once the ticked half has gone.
    std::string iniAfter() const {
        std::string folders = "[Common]\r\n", titles = "[CommonTitles]\r\n";
        for (int i = 1, k = 0; i < n; i += 2, ++k) {
            folders += "l" + std::to_string(k) + "=" + dir.dir() + "S" + std::to_string(i) + "/\r\n";
            titles += "l" + std::to_string(k + 1) + "=S" + std::to_string(i) + "\r\n";
        }
        return folders + titles;
    }
};

}  // namespace

// A Delete selected too long for one turn goes on in later turns: meanwhile the wait window is
// up and keeps the user's input (keys, shortcuts) away from every window, the wait cursor shows,
// and a second Delete selected does nothing; at the end the lists, set.ini and the playlists
// are what the command gives in one go.
void EditingTest::longDeleteSelectedGoesOnAcrossTurnsWithInputKeptAway() {
    BigScanned lib(600);
    Thead w(lib.dir.dir());
    activate(w);
    w.setDeleteSliceBudget(std::chrono::steady_clock::duration::zero());  // the shortest slices
    lib.tickHalf(w);
    const std::string before = lib.dir.read("set.ini");

    Action(w, "N6")->trigger();

    QList<TWaitDlg*> waits = w.findChildren<TWaitDlg*>();
    QCOMPARE(waits.size(), 1);
    QVERIFY(waits[0]->isVisible());
    QCOMPARE(waits[0]->windowModality(), Qt::ApplicationModal);
    QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    QCOMPARE(List(w, Side::Scanned)->count(), 600);
    QCOMPARE(lib.dir.read("set.ini"), before);
    QVERIFY(lib.hasPlaylist(0));
    // The main window keeps the focus behind the box where a window manager honours the box's
    // wish; there, shortcuts (F9: Create automatically, Ctrl+A: Select all) and keys (A moves
    // the highlighted Scanned entry) would reach it, as would a second Delete selected.
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(w.isActiveWindow());
    List(w, Side::Scanned)->setFocus();
    List(w, Side::Scanned)->setCurrentRow(1);
    QTest::keyClick(w.windowHandle(), Qt::Key_F9);
    QTest::keyClick(w.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.windowHandle(), Qt::Key_A);
    QVERIFY(!Action(w, "N9")->isChecked());
    QCOMPARE(Action(w, "select")->text(), QString("Select all"));
    Action(w, "N6")->trigger();
    QCOMPARE(w.findChildren<TWaitDlg*>().size(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(w.findChildren<TWaitDlg*>().isEmpty(), 20000);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!Action(w, "N9")->isChecked());
    QCOMPARE(Action(w, "select")->text(), QString("Select all"));
    QCOMPARE(List(w, Side::Scanned)->count(), 300);
    QVERIFY(listShowsModel(w, Side::Scanned));
    QVERIFY(!ticks(List(w, Side::Scanned)).contains(true));
    QCOMPARE(lib.dir.read("set.ini"), lib.iniAfter());
    for (int i = 0; i < lib.n; ++i) QVERIFY2(lib.hasPlaylist(i) == (i % 2 == 1), qPrintable(QString::number(i)));
}

// The window closed while a long Delete selected runs: the command ends first, so the catalogue
// saved at the close is the one it leaves.
void EditingTest::closingDuringALongDeleteSelectedFinishesItFirst() {
    BigScanned lib(600);
    {
        Thead w(lib.dir.dir());
        activate(w);
        w.setDeleteSliceBudget(std::chrono::steady_clock::duration::zero());
        lib.tickHalf(w);
        Action(w, "N6")->trigger();
        QCOMPARE(w.findChildren<TWaitDlg*>().size(), 1);
        QVERIFY(w.close());
        QVERIFY(w.findChildren<TWaitDlg*>().isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(List(w, Side::Scanned)->count(), 300);
    }
    // The window's own sections follow when it closes; nothing else may.
    const std::string ini = lib.dir.read("set.ini"), after = lib.iniAfter();
    QCOMPARE(ini.substr(0, after.size()), after);
    QVERIFY2(ini.size() == after.size() || ini[after.size()] == '[', ini.substr(after.size(), 40).c_str());
    for (int i = 0; i < lib.n; ++i) QVERIFY2(lib.hasPlaylist(i) == (i % 2 == 1), qPrintable(QString::number(i)));
}


// set.ini refuses the write part-way through a long Delete selected: the catalogue then holds
// what set.ini is going to hold (the write stays pending), and the lists must show that, row for
// row, not the old rows with the new titles under them.
void EditingTest::refusedDeleteSelectedShowsWhatSetIniWillHold() {
    BigScanned lib(600);
    FakeMessageBox box;
    Thead w(lib.dir.dir());
    activate(w);
    w.setDeleteSliceBudget(std::chrono::steady_clock::duration::zero());
    lib.tickHalf(w);
    const std::string before = lib.dir.read("set.ini");
    {
        // Every check passes and the document is edited; only the new file's bytes are refused,
        // whoever we are (root included): no file may grow past 1 KiB meanwhile.
        FileSizeLimit limit(1024);
        Action(w, "N6")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w.findChildren<TWaitDlg*>().isEmpty(), 20000);
    }

    QCOMPARE(box.shown.size(), std::size_t(1));
    QCOMPARE(lib.dir.read("set.ini"), before);
    QCOMPARE(w.entries(Side::Scanned).size(), std::size_t(300));
    for (Side side : kAllSides) QVERIFY(listShowsModel(w, side));
}

// The window's Delete selected asks the tag cache, as its scan does: an extended playlist the
// program wrote (remembered in the cache, its lines no longer what the tags give) goes with its
// entry; the same bytes where the cache remembers nothing are a hand-made list and stay.
void EditingTest::deleteSelectedKnowsTheProgramsOwnExtendedPlaylist() {
    TempDir dir;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const bool cacheWasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(dir.file("cache")));
    struct Restore {
        QByteArray old;
        bool wasSet;
        ~Restore() { wasSet ? qputenv("XDG_CACHE_HOME", old) : qunsetenv("XDG_CACHE_HOME"); }
    } restore{oldCache, cacheWasSet};

    // Tags as they were when the playlist was written; the file has none now.
    struct OldTags : TagSource {
        TrackInfo Track(const std::string&) override { return {215, "Nina Simone", "Feeling Good"}; }
    } oldTags;
    const std::string own = dir.dir() + "Own/", kept = dir.dir() + "Kept/";
    QVERIFY(QDir().mkpath(QString::fromStdString(own)));
    {
        TagCache cache(DefaultTagCacheFile());
        WritePlaylist(own, {"a.mp3"}, platform::Durability::Synced, PlaylistForm{false, false, true},
                      {&oldTags, &cache});
        if (cache.WrittenHash(own) == 0) QSKIP("this build's tag cache remembers nothing");
    }
    {
        TagCache again(DefaultTagCacheFile());
        if (again.WrittenHash(own) == 0) QSKIP("this build keeps no tag cache between runs");
    }
    const std::string bytes = dir.read("Own/PlayList.m3u");
    QVERIFY(bytes.find("Feeling Good") != std::string::npos);
    std::string theirs = bytes;
    theirs.replace(theirs.find(own), own.size(), kept);
    dir.write("Kept/PlayList.m3u", theirs);
    dir.write("set.ini", "[list2]\r\nl0=" + own + "\r\nl1=" + kept + "\r\n[edit1]\r\nl1=Own\r\nl2=Kept\r\n");

    Thead w(dir.dir());
    activate(w);
    QCOMPARE(List(w, Side::Left)->count(), 2);
    List(w, Side::Left)->setTicked(0, true);
    List(w, Side::Left)->setTicked(1, true);
    Action(w, "N6")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w.findChildren<TWaitDlg*>().isEmpty(), 20000);

    QCOMPARE(List(w, Side::Left)->count(), 0);
    QVERIFY(!QFile::exists(QString::fromStdString(own + "PlayList.m3u")));
    QCOMPARE(dir.read("Kept/PlayList.m3u"), theirs);
}

void EditingTest::deleteAllAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

void EditingTest::deleteAllAsksFirst() {
    QFETCH(bool, yes);
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    FakeMessageBox box;
    box.answers.push_back(yes ? MsgAnswer::Yes : MsgAnswer::No);
    const std::string before = lib.ini();
    focusOn(List(w, Side::Left));

    press(List(w, Side::Left), Key::ShiftDel);

    QCOMPARE(box.shown.size(), size_t(1));
    QCOMPARE(box.shown[0].text, QString("Are you sure to remove all?"));
    QVERIFY(box.shown[0].icon == MsgIcon::Question);
    QVERIFY(box.shown[0].buttons == MsgButtons::YesNo);
    const QStringList full{"L0", "L1", "L2"};
    QCOMPARE(titles(List(w, Side::Left)), yes ? QStringList() : full);
    QCOMPARE(titles(List(w, Side::Right)), yes ? QStringList() : QStringList({"R0", "R1", "R2"}));
    QCOMPARE(titles(List(w, Side::Scanned)), QStringList({"S0", "S1", "S2"}));
    QCOMPARE(w.entries(Side::Left).size(), yes ? 0u : 3u);
    if (yes) {
        const std::string scannedOnly = before.substr(before.find("[Common]"));
        QCOMPARE(lib.ini(), scannedOnly);
    } else {
        QCOMPARE(lib.ini(), before);
    }
    for (const char* name : {"L0", "L1", "L2", "R0", "R1", "R2", "S0", "S1", "S2"}) QVERIFY(lib.hasPlaylist(name));
}

void EditingTest::scannedListKeysMoveTheHighlightedEntry_data() {
    QTest::addColumn<int>("highlight");  // row of CLB3 highlighted, -1 for none
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("right");
    QTest::addColumn<QStringList>("scanned");
    const QStringList L{"L0", "L1", "L2"}, R{"R0", "R1", "R2"}, S{"S0", "S1", "S2"};
    QTest::newRow("A") << 1 << int(Qt::Key_A) << 0 << QStringList({"L0", "L1", "L2", "S1"}) << R
                       << QStringList({"S0", "S2"});
    QTest::newRow("Z") << 0 << int(Qt::Key_Z) << 0 << L << QStringList({"R0", "R1", "R2", "S0"})
                       << QStringList({"S1", "S2"});
    QTest::newRow("Shift+Z, Shift not looked at") << 2 << int(Qt::Key_Z) << int(Qt::ShiftModifier) << L
                                                  << QStringList({"R0", "R1", "R2", "S2"}) << QStringList({"S0", "S1"});
    QTest::newRow("A, nothing highlighted") << -1 << int(Qt::Key_A) << 0 << L << R << S;
    QTest::newRow("another key") << 1 << int(Qt::Key_B) << 0 << L << R << S;
}

void EditingTest::scannedListKeysMoveTheHighlightedEntry() {
    QFETCH(int, highlight);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, left);
    QFETCH(QStringList, right);
    QFETCH(QStringList, scanned);
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    focusOn(List(w, Side::Scanned));
    List(w, Side::Scanned)->clearSelection();
    if (highlight >= 0) {
        TCheckListBox* scanned = List(w, Side::Scanned);
        scanned->selectionModel()->select(scanned->model()->index(highlight, 0), QItemSelectionModel::Select);
    }
    const std::string before = lib.ini();

    QTest::keyClick(List(w, Side::Scanned), static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));

    QCOMPARE(titles(List(w, Side::Left)), left);
    QCOMPARE(titles(List(w, Side::Right)), right);
    QCOMPARE(titles(List(w, Side::Scanned)), scanned);
    for (Side side : kAllSides) QVERIFY(listShowsModel(w, side));
    QTRY_VERIFY(List(w, Side::Scanned)->hasFocus());
    if (titles(List(w, Side::Scanned)).size() == 3) {
        QCOMPARE(lib.ini(), before);
    } else {
        // The moved entry keeps its folder and its playlist, and the file holds what is shown.
        const std::string name = (left.size() == 4 ? left : right).last().toStdString();
        const Side to = left.size() == 4 ? Side::Left : Side::Right;
        QCOMPARE(w.entries(to).back().folder, lib.folder(name));
        QVERIFY(lib.hasPlaylist(name));
        TIniFile ini(lib.dir.file("set.ini"));
        QCOMPARE(ini.ReadString(to == Side::Left ? "list2" : "list3", "l3", ""), lib.folder(name));
        QCOMPARE(ini.ReadString(to == Side::Left ? "edit1" : "edit2", "l4", ""), name);
        std::vector<std::string> common;
        ini.ReadSectionValues("Common", common);
        QCOMPARE(common.size(), size_t(2));
    }
}

void EditingTest::keyAMovesOnlyTheHighlightedEntry_data() {
    QTest::addColumn<int>("highlight");
    QTest::addColumn<QList<bool>>("scannedTicksAfter");
    QTest::newRow("an unticked entry") << 1 << QList<bool>({true, true});
    QTest::newRow("a ticked entry") << 2 << QList<bool>({true, false});
}

// Every other entry of every side keeps its place, its tick and its playlist: a move is no
// Delete selected.
void EditingTest::keyAMovesOnlyTheHighlightedEntry() {
    QFETCH(int, highlight);
    QFETCH(QList<bool>, scannedTicksAfter);
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    List(w, Side::Left)->setTicked(0, true);
    List(w, Side::Right)->setTicked(1, true);
    List(w, Side::Scanned)->setTicked(0, true);
    List(w, Side::Scanned)->setTicked(2, true);
    focusOn(List(w, Side::Scanned));
    List(w, Side::Scanned)->setCurrentRow(highlight);
    const QString moved = QString("S%1").arg(highlight);

    QTest::keyClick(List(w, Side::Scanned), Qt::Key_A);

    QCOMPARE(titles(List(w, Side::Left)), QStringList({"L0", "L1", "L2", moved}));
    QCOMPARE(ticks(List(w, Side::Left)), QList<bool>({true, false, false, false}));
    QCOMPARE(titles(List(w, Side::Right)), QStringList({"R0", "R1", "R2"}));
    QCOMPARE(ticks(List(w, Side::Right)), QList<bool>({false, true, false}));
    QStringList scanned{"S0", "S1", "S2"};
    scanned.removeAll(moved);
    QCOMPARE(titles(List(w, Side::Scanned)), scanned);
    QCOMPARE(ticks(List(w, Side::Scanned)), scannedTicksAfter);
    for (Side side : kAllSides) QVERIFY(listShowsModel(w, side));
    for (const char* name : {"L0", "L1", "L2", "R0", "R1", "R2", "S0", "S1", "S2"}) QVERIFY(lib.hasPlaylist(name));
    TIniFile ini(lib.dir.file("set.ini"));
    Catalogue stored;
    stored.load(ini);
    for (Side side : kAllSides) {
        QCOMPARE(stored.count(side), w.entries(side).size());
        for (std::size_t i = 0; i < stored.count(side); ++i) {
            QCOMPARE(stored.entries(side)[i].folder, w.entries(side)[i].folder);
            QCOMPARE(stored.entries(side)[i].title, w.entries(side)[i].title);
        }
    }
}

void EditingTest::keysWithCtrlOrAltMoveNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier);
    QTest::newRow("Alt+A") << int(Qt::Key_A) << int(Qt::AltModifier);
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier);
    QTest::newRow("Alt+Z") << int(Qt::Key_Z) << int(Qt::AltModifier);
    QTest::newRow("Ctrl+Shift+A") << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::ShiftModifier);
}

// With the menu off, as during a scan, Ctrl+A no longer reaches Select all; it reaches the list,
// and must not arrive there as an A.
void EditingTest::keysWithCtrlOrAltMoveNothing() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    Menu(w, "N1")->menuAction()->setEnabled(false);
    for (QAction* a : Menu(w, "N1")->actions()) a->setEnabled(false);
    focusOn(List(w, Side::Scanned));
    List(w, Side::Scanned)->setCurrentRow(1);
    const std::string before = lib.ini();

    QTest::keyClick(List(w, Side::Scanned), static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));

    QCOMPARE(titles(List(w, Side::Left)), QStringList({"L0", "L1", "L2"}));
    QCOMPARE(titles(List(w, Side::Right)), QStringList({"R0", "R1", "R2"}));
    QCOMPARE(titles(List(w, Side::Scanned)), QStringList({"S0", "S1", "S2"}));
    QCOMPARE(lib.ini(), before);
}

// The list's type-ahead search would take an A or a Z as the first letter of a title and
// highlight it; the next A or Z would then move an entry the user never chose.
void EditingTest::lettersTakenByTheListDoNotSearch() {
    Library lib;
    lib.dir.write("set.ini", "[Common]\r\nl0=" + lib.folder("S0") + "\r\nl1=" + lib.folder("S1") + "\r\nl2=" +
                                 lib.folder("S2") + "\r\n[CommonTitles]\r\nl1=Bach\r\nl2=Anna\r\nl3=Zappa\r\n");
    Thead w(lib.dir.dir());
    activate(w);
    focusOn(List(w, Side::Scanned));
    List(w, Side::Scanned)->clearHighlight();

    for (Qt::Key key : {Qt::Key_A, Qt::Key_Z, Qt::Key_A}) {
        QTest::keyClick(List(w, Side::Scanned), key);
        QCOMPARE(List(w, Side::Scanned)->highlighted(), -1);
    }
    QCOMPARE(titles(List(w, Side::Scanned)), QStringList({"Bach", "Anna", "Zappa"}));
    QVERIFY(titles(List(w, Side::Left)).isEmpty());
    QVERIFY(titles(List(w, Side::Right)).isEmpty());

    // Other letters still search.
    QTest::keyClick(List(w, Side::Scanned), Qt::Key_B);
    QCOMPARE(List(w, Side::Scanned)->highlighted(), 0);
    QTest::keyClick(List(w, Side::Scanned), Qt::Key_A);
    QCOMPARE(titles(List(w, Side::Left)), QStringList({"Bach"}));
    QCOMPARE(List(w, Side::Scanned)->highlighted(), -1);
}

void EditingTest::queuedKeysMoveOnlyWhatTheUserHighlighted_data() {
    QTest::addColumn<bool>("queued");
    QTest::newRow("one after the other") << false;
    QTest::newRow("queued while the window was busy") << true;
}

// A pressed twice moves the highlighted entry once: after a move nothing counts as highlighted
// until the user highlights an entry.
void EditingTest::queuedKeysMoveOnlyWhatTheUserHighlighted() {
    QFETCH(bool, queued);
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    focusOn(List(w, Side::Scanned));
    List(w, Side::Scanned)->setCurrentRow(0);

    if (queued) {
        for (int n = 0; n < 2; ++n)
            QCoreApplication::postEvent(List(w, Side::Scanned), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        QCoreApplication::processEvents();
    } else {
        QTest::keyClick(List(w, Side::Scanned), Qt::Key_A);
        QTest::keyClick(List(w, Side::Scanned), Qt::Key_A);
    }

    QCOMPARE(titles(List(w, Side::Left)), QStringList({"L0", "L1", "L2", "S0"}));
    QCOMPARE(titles(List(w, Side::Scanned)), QStringList({"S1", "S2"}));
    QCOMPARE(List(w, Side::Scanned)->highlighted(), -1);
    QCOMPARE(w.entries(Side::Scanned).size(), 2u);

    // The entry the user highlights next is the one that moves.
    List(w, Side::Scanned)->setCurrentRow(1);
    QTest::keyClick(List(w, Side::Scanned), Qt::Key_Z);
    QCOMPARE(titles(List(w, Side::Right)), QStringList({"R0", "R1", "R2", "S2"}));
    QCOMPARE(titles(List(w, Side::Scanned)), QStringList({"S1"}));
}

void EditingTest::shortcutsWorkWhereverTheFocusIs_data() {
    QTest::addColumn<int>("focus");  // 0..2 the lists, 3 the PLAY button
    QTest::addColumn<Key>("key");
    const char* places[] = {"CLB1", "CLB2", "CLB3", "btnPlay"};
    for (int f = 0; f < 4; ++f) {
        QTest::addRow("Del in %s", places[f]) << f << Key::Del;
        QTest::addRow("Ctrl+A in %s", places[f]) << f << Key::CtrlA;
        QTest::addRow("Shift+Del in %s", places[f]) << f << Key::ShiftDel;
    }
}

void EditingTest::shortcutsWorkWhereverTheFocusIs() {
    QFETCH(int, focus);
    QFETCH(Key, key);
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    FakeMessageBox box;
    QWidget* const places[] = {List(w, Side::Left), List(w, Side::Right), List(w, Side::Scanned), Button(w, "btnPlay")};
    QWidget* target = places[focus];
    focusOn(target);
    // A highlighted scanned entry: were Ctrl+A to reach CLB3 as a plain A it would move.
    List(w, Side::Scanned)->setCurrentRow(0);
    List(w, Side::Right)->setTicked(0, true);

    press(target, key);

    switch (key) {
    case Key::Del:
        QCOMPARE(titles(List(w, Side::Right)), QStringList({"R1", "R2"}));
        QVERIFY(!lib.hasPlaylist("R0"));
        break;
    case Key::CtrlA:
        QCOMPARE(Action(w, "select")->text(), QString("Select none"));
        QCOMPARE(ticks(List(w, Side::Left)), QList<bool>({true, true, true}));
        break;
    case Key::ShiftDel:
        QCOMPARE(box.shown.size(), size_t(1));
        QCOMPARE(box.shown[0].text, QString("Are you sure to remove all?"));
        break;
    }
    QCOMPARE(titles(List(w, Side::Scanned)), QStringList({"S0", "S1", "S2"}));
    QCOMPARE(titles(List(w, Side::Left)), QStringList({"L0", "L1", "L2"}));
    if (key != Key::ShiftDel) QVERIFY(box.shown.empty());
}

void EditingTest::disabledMenuTakesItsShortcutsAlongButNotTheKeys_data() {
    QTest::addColumn<bool>("byMenuAction");
    QTest::newRow("menu disabled") << false;
    QTest::newRow("menu's action disabled") << true;
}

// While a scan runs the "Play List" menu is disabled with all of its shortcuts; the lists and the
// A and Z keys stay usable.
void EditingTest::disabledMenuTakesItsShortcutsAlongButNotTheKeys() {
    QFETCH(bool, byMenuAction);
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    FakeMessageBox box;
    if (byMenuAction) {
        Menu(w, "N1")->menuAction()->setEnabled(false);
    } else {
        Menu(w, "N1")->setEnabled(false);
    }
    List(w, Side::Left)->setTicked(0, true);
    focusOn(List(w, Side::Left));
    const std::string before = lib.ini();
    for (Key key : {Key::Del, Key::CtrlA, Key::ShiftDel}) press(List(w, Side::Left), key);
    QVERIFY(box.shown.empty());
    QCOMPARE(Action(w, "select")->text(), QString("Select all"));
    QCOMPARE(titles(List(w, Side::Left)), QStringList({"L0", "L1", "L2"}));
    QCOMPARE(lib.ini(), before);

    focusOn(List(w, Side::Scanned));
    List(w, Side::Scanned)->setCurrentRow(1);
    QTest::keyClick(List(w, Side::Scanned), Qt::Key_Z);
    QCOMPARE(titles(List(w, Side::Right)), QStringList({"R0", "R1", "R2", "S1"}));
    // The Left entry ticked before stays, ticked: a move deletes nothing else.
    QCOMPARE(titles(List(w, Side::Left)), QStringList({"L0", "L1", "L2"}));
    QCOMPARE(ticks(List(w, Side::Left)), QList<bool>({true, false, false}));
}

void EditingTest::waitWindowStandsOverTheMainWindow() {
    TempDir dir;
    Thead w(dir.dir());
    activate(w);
    WaitWatcher watcher(dir.file("set.ini"));
    {
        TWaitDlg wait(&w);
        // On the screen and painted by the time it exists, before any work could begin.
        QVERIFY(wait.isVisible());
        QVERIFY(watcher.paints > 0);
        QCOMPARE(wait.size(), QSize(271, 63));
        QVERIFY(wait.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(wait.isWindow());
        QCOMPARE(wait.parentWidget(), static_cast<QWidget*>(&w));
        QVERIFY(!wait.isModal());
        QVERIFY(qAbs((wait.frameGeometry().center() - w.frameGeometry().center()).manhattanLength()) <= 2);
        QCOMPARE(wait.Label1->text(), QString("Please wait..."));
        QCOMPARE(wait.Label1->pos(), QPoint(104, 24));
        QCOMPARE(wait.Bevel1->geometry(), QRect(8, 8, 257, 49));
        QCOMPARE(wait.palette().color(QPalette::Window), wait.palette().color(QPalette::Button));
        // It asks not to take the focus from the main window, which stays usable behind it.
        QVERIFY(wait.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(wait.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QVERIFY(w.isEnabled());
    }
    QVERIFY(w.findChildren<TWaitDlg*>().isEmpty());
    QTRY_VERIFY(w.isActiveWindow());
}

// The scan's box: the count beneath the text follows the work while the event loop runs, and
// Esc in the main window (which keeps the focus where the window manager honours the box's
// wish) cancels once; nothing is left listening for Esc once the box has gone.
void EditingTest::waitWindowWithACountFollowsItAndCancelsOnce() {
    TempDir dir;
    Thead w(dir.dir());
    activate(w);
    int count = 0, cancels = 0;
    {
        TWaitDlg wait(&w, [&] { return QStringLiteral("done: %1").arg(count); }, [&] { ++cancels; });
        QVERIFY(wait.isVisible());
        QVERIFY(wait.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(wait.parentWidget(), static_cast<QWidget*>(&w));
        QCOMPARE(wait.Label1->text(), QString("Please wait..."));
        QCOMPARE(wait.CountLabel->text(), QString("done: 0"));
        QVERIFY(wait.width() >= 271 && wait.height() > 63);
        QVERIFY(wait.Bevel1->geometry().contains(wait.CancelButton->geometry()));
        QVERIFY(qAbs((wait.frameGeometry().center() - w.frameGeometry().center()).manhattanLength()) <= 2);
        count = 7;
        QTRY_COMPARE(wait.CountLabel->text(), QString("done: 7"));
        activate(w);
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        QCOMPARE(cancels, 1);
        QVERIFY(!wait.CancelButton->isEnabled());
        QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        QTest::mouseClick(wait.CancelButton, Qt::LeftButton);
        QCOMPARE(cancels, 1);
    }
    activate(w);
    QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
    QCOMPARE(cancels, 1);
}

QTEST_MAIN(EditingTest)
#include "test_editing.moc"
