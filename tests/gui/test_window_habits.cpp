// Habits of a desktop program: the main window can be resized and maximised and comes back
// where it was left, and the folder window opens where the user last was, else at the music.
#include "TempDir.h"
#include "app/main.h"
#include "gui/MainWindowControls.h"
#include "settings/IniFile.h"
#include "windows/FolderControls.h"
#include "windows/path.h"
#include "windows/tool.h"

#include <QCheckBox>
#include <QtTest>
#include <memory>

using namespace quavette;
using namespace quavette::testing;
using quavette::testing::TempDir;

namespace {

// Points an environment variable elsewhere for one scope.
class Env {
public:
    // Whether the variable was set is kept apart from its old value so the destructor can unset it
    // instead of leaving it empty.
    Env(const char* name, const std::string& value) : name_(name), was_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~Env() {
        if (was_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // The pointed-to name must outlive the object; the tests pass literals.
    const char* name_;
    bool was_;
    QByteArray old_;
};

QSize clientSize(const Thead& w) { return w.centralWidget()->size(); }

// Resizes the window so its client area has the size.
void setClientSize(Thead& w, QSize size) {
    // The frame and menu around the client stay fixed: a 440x460 window with a 423x408 client
    // asked for 700x600 becomes 717x652.
    w.resize(w.size() + (size - clientSize(w)));
    QTRY_COMPARE(clientSize(w), size);
}

void toggleScanPanel(Thead& w) {
    Action(w, "N9")->trigger();
    // The toggle counts as done once Timer1 stops, allowed up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!Control<QTimer>(w, "Timer1")->isActive(), 20000);
}

}  // namespace

class WindowHabitsTest : public QObject {
    Q_OBJECT
private slots:
    void mainWindowCanBeResizedAndMaximised();
    void listsShareTheAddedRoom();
    void scanPanelOpensAndClosesFromTheCurrentWidth();
    void sizeAndPlaceComeBackAtTheNextStart();
    void maximisedComesBackMaximised();
    void folderWindowOpensAtTheMusicThenWhereTheUserLastWas();
};

void WindowHabitsTest::mainWindowCanBeResizedAndMaximised() {
    TempDir dir;
    Thead w(dir.dir());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(clientSize(w), QSize(423, 408));
    QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::MSWindowsFixedSizeDialogHint));
    // The limits must exceed the default client size so the window can grow, by more than 100
    // pixels down.
    QVERIFY(w.maximumWidth() > 423 && w.maximumHeight() > 408 + 100);
    setClientSize(w, QSize(700, 600));
}

void WindowHabitsTest::listsShareTheAddedRoom() {
    TempDir dir;
    Thead w(dir.dir());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // 300 pixels wider and 200 taller than the default 423x408.
    setClientSize(w, QSize(723, 608));
    // 300 more pixels across, shared by the two sides; 200 more down, for all of the lists.
    QCOMPARE(Frame(w, Side::Left)->geometry(), QRect(8, 0, 351, 569));
    // 8 + 351 + 7 pixels of gap puts the Right frame at 366.
    QCOMPARE(Frame(w, Side::Right)->geometry(), QRect(366, 0, 351, 569));
    QCOMPARE(List(w, Side::Left)->geometry(), QRect(8, 15, 335, 546));
    QCOMPARE(List(w, Side::Right)->geometry(), QRect(8, 16, 335, 545));
    QCOMPARE(Button(w, "btnClose")->geometry(), QRect(8, 576, 161, 25));
    // btnClose keeps its width and btnPlay takes the rest: 176 + 543 ends at 719.
    QCOMPARE(Button(w, "btnPlay")->geometry(), QRect(176, 576, 543, 25));
    toggleScanPanel(w);
    // The scanned list gets a third of the room, as wide as each side; the panel's width counts
    // the window's frame, as the design's did.
    const int frame = w.frameGeometry().width() - w.geometry().width();
    // The panel adds 366 pixels including the frame, so the client grows by 366 less the frame.
    QCOMPARE(clientSize(w), QSize(723 + 366 - frame, 608));
    // After the Right frame ends at 717, plus a 7 pixel gap.
    QCOMPARE(Frame(w, Side::Scanned)->geometry(), QRect(724, 0, 351, 569));
    QCOMPARE(List(w, Side::Scanned)->geometry(), QRect(8, 16, 335, 545));
    QCOMPARE(Button(w, "btnScan")->geometry(), QRect(724, 576, 351, 25));
    // Widened with the panel open: the three lists share it.
    setClientSize(w, QSize(1089 + 90 - frame, 608));
    for (Side side : kAllSides) QCOMPARE(Frame(w, side)->width(), 381);
    // The Scanned frame moves by the 60 pixels the two frames before it grew: 724 + 60.
    QCOMPARE(Frame(w, Side::Scanned)->x(), 784);
}

void WindowHabitsTest::scanPanelOpensAndClosesFromTheCurrentWidth() {
    TempDir dir;
    Thead w(dir.dir());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (int width : {423, 500, 623}) {
        setClientSize(w, QSize(width, 408));
        toggleScanPanel(w);
        QVERIFY(clientSize(w).width() > width + 200);
        QVERIFY(!Button(w, "btnScan")->visibleRegion().isEmpty());
        toggleScanPanel(w);
        // Closing must return to exactly the width it opened from, not the default.
        QCOMPARE(clientSize(w).width(), width);
        QVERIFY(Button(w, "btnScan")->visibleRegion().isEmpty());
    }
}

void WindowHabitsTest::sizeAndPlaceComeBackAtTheNextStart() {
    TempDir dir;
    QPoint at;
    {
        Thead w(dir.dir());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        setClientSize(w, QSize(640, 500));
        w.move(w.pos() + QPoint(-30, 20));
        at = w.geometry().topLeft();
        toggleScanPanel(w);  // the size kept is the one without the panel
        w.close();
    }
    TIniFile ini(dir.file("set.ini"));
    // Width and Height hold the client size without the panel.
    QCOMPARE(ini.ReadInteger("Window", "Width", 0), 640);
    QCOMPARE(ini.ReadInteger("Window", "Height", 0), 500);
    Thead again(dir.dir());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(clientSize(again), QSize(640, 500));
    QCOMPARE(again.geometry().topLeft(), at);
    // Two sides share what 21 pixels of margins leave: (640 - 21) / 2 = 309, as 723 gave 351.
    QCOMPARE(Frame(again, Side::Left)->width(), (640 - 21) / 2);
}

void WindowHabitsTest::maximisedComesBackMaximised() {
    TempDir dir;
    {
        Thead w(dir.dir());
        w.showMaximized();
        QTRY_VERIFY(w.isMaximized());
        w.close();
    }
    Thead again(dir.dir());
    again.show();
    QTRY_VERIFY(again.isMaximized());
}

void WindowHabitsTest::folderWindowOpensAtTheMusicThenWhereTheUserLastWas() {
    TempDir dir;
    dir.write("home/Musik/a.mp3", "x");
    dir.write("home/other/b.mp3", "x");
    // The XDG user folders file names Musik under $HOME as the music folder.
    dir.write("config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    const std::string home = dir.file("home");
    Env homeEnv("HOME", home);
    Env config("XDG_CONFIG_HOME", dir.file("config"));
    Thead head(dir.dir());
    TTools tools(&head, head.program());
    // No drives and a start-up place inside the test folder keep the machine's own out of it.
    head.program().SetDriveSource([] { return std::vector<std::string>{}; });
    head.program().SetStartUpPlace(dir.file("autostart"));
    head.setTools(&tools);
    head.show();
    tools.MP3->setChecked(true);

    Action(head, "newAction")->trigger();
    TForm1* first = head.findChild<TForm1*>();
    QVERIFY(first);
    QCOMPARE(first->DirectoryListBox1->Directory(), home + "/Musik");
    first->DirectoryListBox1->SetDirectory(home + "/other");
    first->close();
    // The closed window must be gone before the next opens, so the second findChild cannot find
    // the first.
    QTRY_VERIFY(head.findChild<TForm1*>() == nullptr);

    Action(head, "newAction")->trigger();
    TForm1* second = head.findChild<TForm1*>();
    QVERIFY(second);
    QCOMPARE(second->DirectoryListBox1->Directory(), home + "/other");
    second->close();
}

QTEST_MAIN(WindowHabitsTest)
#include "test_window_habits.moc"
