/*
 * Checks the main window Thead against a fresh TempDir: its defaults with no set.ini, what it
 * shows from a stored set.ini, where its controls stand, its menu and shortcuts, folder tooltips,
 * ticks reaching the entries, saving on every exit path, a failed save, and the full stop added to
 * error text. Each test builds its own TempDir and Thead, so no state carries from one test to the
 * next. Controls are reached through the Frame, List, Button, Action and Menu helpers by side or
 * object name. FakeMessageBox records each box the window shows, so the tests can read its text
 * and icon.
 */
#include "TempDir.h"
#include "kit/CheckListBox.h"
#include "kit/WinColor.h"
#include "kit/ErrorReport.h"
#include "app/main.h"
#include "gui/Fakes.h"
#include "gui/MainWindowControls.h"

#include <QAction>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

using namespace quavette;
using namespace quavette::testing;
using quavette::testing::FakeMessageBox;
using quavette::testing::TempDir;
using quavette::testing::UnusableConfigFolder;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithDefaultsWithoutSettings();
    void showsStoredSidesAndLook();
    void controlsStandWhereTheyBelong_data();
    void controlsStandWhereTheyBelong();
    void menuOffersEveryCommand();
    void altAndTheLetterOpenAMenu();
    void entriesNameTheirFoldersInTooltips();
    void ticksReachTheCatalogue();
    void exitPathsSaveTheFolderLists_data();
    void exitPathsSaveTheFolderLists();
    void failedSaveKeepsTheWindowOpen();
    void errorTextGetsItsFullStop_data();
    void errorTextGetsItsFullStop();
};

void MainWindowTest::startsWithDefaultsWithoutSettings() {
    TempDir dir;
    // Built over an empty folder, so every value below is a default.
    Thead w(dir.dir());
    QCOMPARE(w.windowTitle(), QString("Quavette v1.0"));
    QCOMPARE(Frame(w, Side::Left)->title(), QString("Left side"));
    QCOMPARE(Frame(w, Side::Right)->title(), QString("Right side"));
    QCOMPARE(Frame(w, Side::Scanned)->title(), QString("List of the scanned songs"));
    for (Side s : kAllSides) QCOMPARE(List(w, s)->count(), 0);
    QCOMPARE(List(w, Side::Left)->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(List(w, Side::Left)->palette().color(QPalette::Text), QColor(Qt::yellow));
    QCOMPARE(Frame(w, Side::Right)->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    QCOMPARE(w.centralWidget()->palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(Frame(w, Side::Left)->font().bold() && Frame(w, Side::Left)->font().underline());
    QVERIFY(List(w, Side::Left)->font().bold());
    QCOMPARE(List(w, Side::Left)->font().pointSize(), 8);
    QCOMPARE(Action(w, "select")->text(), QString("Select all"));
    // Starting up only reads settings: with nothing changed, no set.ini is created.
    QVERIFY(!QFile::exists(QString::fromStdString(dir.file("set.ini"))));
}

void MainWindowTest::showsStoredSidesAndLook() {
    TempDir dir;
    // Colours are stored as integers with red in the low byte: 255 is 0x0000FF, red; 65280 is
    // 0x00FF00, green; 16711680 is 0xFF0000, blue; 16777215 is white.
    dir.write("set.ini",
              "[list2]\r\nl0=/m/jazz/\r\nl1=/m/rock/\r\n[edit1]\r\nl1=Jazz\r\nl2=Rock\r\n"
              "[Common]\r\nl0=/m/s/\r\n[CommonTitles]\r\nl1=s\r\n"
              "[Options]\r\nCaptionLeft=My music\r\nLeftColor=255\r\nRightColor=65280\r\nBackColor=16711680\r\n"
              "FontHeightLeft=14\r\nFontColorRight=16777215\r\nFontLeft=DejaVu Serif\r\n");
    Thead w(dir.dir());
    QCOMPARE(List(w, Side::Left)->count(), 2);
    // Folder keys count from l0 and title keys from l1, so folder lN pairs with title lN+1:
    // l0=/m/jazz/ gets l1=Jazz.
    QCOMPARE(List(w, Side::Left)->title(0), QString("Jazz"));
    QCOMPARE(List(w, Side::Left)->title(1), QString("Rock"));
    // Loaded entries start unticked; ticks are not read from set.ini.
    QVERIFY(!List(w, Side::Left)->ticked(0) && !List(w, Side::Left)->ticked(1));
    QCOMPARE(w.entries(Side::Left)[1].folder, std::string("/m/rock/"));
    QCOMPARE(List(w, Side::Scanned)->title(0), QString("s"));
    QCOMPARE(Frame(w, Side::Left)->title(), QString("My music"));
    // CaptionLeft renames only the Left frame; the scanned frame keeps its fixed title.
    QCOMPARE(Frame(w, Side::Scanned)->title(), QString("List of the scanned songs"));
    QCOMPARE(List(w, Side::Left)->palette().color(QPalette::Base), QColor(Qt::red));
    // The Left colour also paints the scanned list.
    QCOMPARE(List(w, Side::Scanned)->palette().color(QPalette::Base), QColor(Qt::red));
    QCOMPARE(List(w, Side::Right)->palette().color(QPalette::Base), QColor(Qt::green));
    QCOMPARE(w.centralWidget()->palette().color(QPalette::Window), QColor(Qt::blue));
    // FontHeightLeft reaches the scanned list as well, while the Right list keeps the default of 8
    // points.
    QCOMPARE(List(w, Side::Scanned)->font().pointSize(), 14);
    QCOMPARE(Frame(w, Side::Left)->font().family(), QString("DejaVu Serif"));
    QVERIFY(Frame(w, Side::Left)->font().bold() && Frame(w, Side::Left)->font().underline());
    QCOMPARE(List(w, Side::Right)->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(List(w, Side::Right)->font().pointSize(), 8);
    // BackColor reads the list's colour back in the stored form, so red gives 255 again.
    QCOMPARE(BackColor(List(w, Side::Left)), 255);
}

void MainWindowTest::controlsStandWhereTheyBelong_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("GroupBox1") << "GroupBox1" << QRect(8, 0, 201, 369) << "Left side";
    // A list's geometry is relative to its own group box, not to the window.
    QTest::newRow("CLB1") << "CLB1" << QRect(8, 15, 185, 346) << "";
    QTest::newRow("GroupBox2") << "GroupBox2" << QRect(216, 0, 201, 369) << "Right side";
    QTest::newRow("CLB2") << "CLB2" << QRect(8, 16, 185, 345) << "";
    QTest::newRow("GroupBox3") << "GroupBox3" << QRect(424, 0, 201, 369) << "List of the scanned songs";
    QTest::newRow("CLB3") << "CLB3" << QRect(8, 16, 185, 345) << "";
    QTest::newRow("btnClose") << "btnClose" << QRect(8, 376, 161, 25) << "Exit";
    QTest::newRow("btnPlay") << "btnPlay" << QRect(176, 376, 243, 25) << "PLAY";
    QTest::newRow("btnScan") << "btnScan" << QRect(424, 376, 201, 25) << "Scan";
}

void MainWindowTest::controlsStandWhereTheyBelong() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    TempDir dir;
    Thead w(dir.dir());
    const std::map<QString, QWidget*> controls = {
        {"GroupBox1", Frame(w, Side::Left)}, {"CLB1", List(w, Side::Left)},       {"GroupBox2", Frame(w, Side::Right)},
        {"CLB2", List(w, Side::Right)},           {"GroupBox3", Frame(w, Side::Scanned)}, {"CLB3", List(w, Side::Scanned)},
        {"btnClose", Button(w, "btnClose")},   {"btnPlay", Button(w, "btnPlay")}, {"btnScan", Button(w, "btnScan")}};
    // at() throws on an unknown name, so a mistyped row fails instead of testing nothing.
    QWidget* c = controls.at(name);
    QCOMPARE(c->geometry(), geometry);
    if (auto* box = qobject_cast<QGroupBox*>(c)) QCOMPARE(box->title(), text);
    if (auto* button = qobject_cast<QPushButton*>(c)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->font().family(), QString("Comic Sans MS"));
        QVERIFY(button->font().bold());
        // Every button carries a picture beside its text.
        QVERIFY(!button->icon().isNull());
    }
    QCOMPARE(w.centralWidget()->width(), 423);
    QCOMPARE(w.centralWidget()->height(), 408);
}

void MainWindowTest::menuOffersEveryCommand() {
    TempDir dir;
    Thead w(dir.dir());
    const QList<QAction*> top = w.menuBar()->actions();
    QCOMPARE(top.size(), 3);
    // Each title has its Alt letter; what it reads is unchanged.
    QCOMPARE(top[0]->text(), QString("&Play List"));
    QCOMPARE(top[1]->text(), QString("&Options"));
    // Options is a plain command in the menu bar and opens no submenu.
    QVERIFY(top[1]->menu() == nullptr);
    QCOMPARE(top[2]->text(), QString("&Help"));
    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence key;
    };
    // Each item is checked for caption, shortcut and picture; About has an empty key sequence, so
    // it must have no shortcut at all.
    const Item items[] = {{Action(w, "newAction"), "Create", QKeySequence("Ctrl+N")},
                          {Action(w, "N9"), "Create automatically", QKeySequence("F9")},
                          {Action(w, "N6"), "Delete selected", QKeySequence("Del")},
                          {Action(w, "select"), "Select all", QKeySequence("Ctrl+A")},
                          {Action(w, "ren"), "Delete all", QKeySequence("Shift+Del")},
                          {Action(w, "Exit"), "Exit", QKeySequence("Ctrl+E")},
                          {Action(w, "About1"), "About...", QKeySequence()}};
    for (const Item& i : items) {
        QCOMPARE(i.action->text(), QString(i.caption));
        QCOMPARE(i.action->shortcut(), i.key);
        QVERIFY(!i.action->icon().isNull());
    }
    // N1 is the Play List menu; it holds six actions, which may include separators.
    QCOMPARE(Menu(w, "N1")->actions().size(), 6);
}

void MainWindowTest::altAndTheLetterOpenAMenu() {
    TempDir dir;
    Thead w(dir.dir());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The window must be active, or the Alt key would not reach its menu bar.
    QTest::keyClick(&w, Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(Menu(w, "Help1")->isVisible());
    QVERIFY(!Menu(w, "N1")->isVisible());
    // Help is closed first, so the later check sees only the menu that Alt+P opened.
    Menu(w, "Help1")->close();
    QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
    QTRY_VERIFY(Menu(w, "N1")->isVisible());
    Menu(w, "N1")->close();
}

void MainWindowTest::entriesNameTheirFoldersInTooltips() {
    TempDir dir;
    // Both Left entries are titled CD1, so only their tooltips tell them apart.
    dir.write("set.ini",
              "[list2]\r\nl0=/m/Tosca/CD1/\r\nl1=/m/Aida/CD1/\r\n[edit1]\r\nl1=CD1\r\nl2=CD1\r\n"
              "[list3]\r\nl0=/m/pop/\r\n[edit2]\r\nl1=Pop\r\n"
              "[Common]\r\nl0=/m/s/\r\n[CommonTitles]\r\nl1=s\r\n");
    Thead w(dir.dir());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(List(w, Side::Left)->toolTipLines(0), QStringList{"/m/Tosca/CD1/"});
    QCOMPARE(List(w, Side::Left)->toolTipLines(1), QStringList{"/m/Aida/CD1/"});
    QCOMPARE(List(w, Side::Right)->toolTipLines(0), QStringList{"/m/pop/"});
    QCOMPARE(List(w, Side::Scanned)->toolTipLines(0), QStringList{"/m/s/"});
    // An entry added later names its own folder too.
    w.program().Add(Side::Left, "/m/Otello/CD1/", "CD1");
    // The entry's tooltip is set when it is added at run time, not only when set.ini is loaded.
    QCOMPARE(List(w, Side::Left)->toolTipLines(2), QStringList{"/m/Otello/CD1/"});
}

void MainWindowTest::ticksReachTheCatalogue() {
    TempDir dir;
    // Right-side folders with no edit2 section: entries without stored titles still load.
    dir.write("set.ini", "[list3]\r\nl0=/a/\r\nl1=/b/\r\n");
    Thead w(dir.dir());
    // Ticking in the list changes only that entry in the catalogue, at once, and unticking clears
    // it again.
    List(w, Side::Right)->setTicked(1, true);
    QVERIFY(!w.entries(Side::Right)[0].ticked);
    QVERIFY(w.entries(Side::Right)[1].ticked);
    List(w, Side::Right)->setTicked(1, false);
    QVERIFY(!w.entries(Side::Right)[1].ticked);
}

void MainWindowTest::exitPathsSaveTheFolderLists_data() {
    QTest::addColumn<int>("path");
    QTest::newRow("Exit button") << 0;
    QTest::newRow("Ctrl+E") << 1;
    QTest::newRow("close box") << 2;
}

void MainWindowTest::exitPathsSaveTheFolderLists() {
    QFETCH(int, path);
    TempDir dir;
    dir.write("set.ini", "[list2]\r\nl0=/a/\r\nl1=/b/\r\nl2=/c/\r\n[edit1]\r\nl1=A\r\n[Common]\r\nl0=/s/\r\n");
    Thead w(dir.dir());
    // The spy is attached before any exit path runs, so exactly one closed signal is counted.
    QSignalSpy closed(&w, &Thead::closed);
    w.program().Add(Side::Right, "/r/", "R");
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Each path must lead to the same save: the Exit button, Ctrl+E, or a plain close.
    if (path == 0) QTest::mouseClick(Button(w, "btnClose"), Qt::LeftButton);
    if (path == 1) QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    if (path == 2) w.close();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!w.isVisible());
    // The existing sections are written back in their order, with the new Right folder added as
    // [list3]; the title R is not in the expected file.
    QCOMPARE(QString::fromStdString(dir.read("set.ini")),
             QString("[list2]\r\nl0=/a/\r\nl1=/b/\r\nl2=/c/\r\n[edit1]\r\nl1=A\r\n[Common]\r\nl0=/s/\r\n"
                     "[list3]\r\nl0=/r/\r\n"));
}

void MainWindowTest::failedSaveKeepsTheWindowOpen() {
    TempDir dir;
    dir.write("notafolder", "x");
    FakeMessageBox box;
    // The executable directory is a regular file: nothing can be written beneath it. Nor in the
    // user's configuration folder, where the settings then go: the same file stands in its way.
    UnusableConfigFolder config(dir.file("notafolder"));
    // The executable folder given to the window lies under a regular file, so no set.ini can be
    // made there.
    Thead w(dir.file("notafolder") + "/");
    w.program().Add(Side::Left, "/a/", "A");
    w.show();
    QSignalSpy closed(&w, &Thead::closed);
    w.close();
    // A failed save refuses the close: the window stays shown and no closed signal is sent.
    QVERIFY(w.isVisible());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(box.shown.size(), size_t(1));
    // The message names the fallback path in the configuration folder, ending with the added full
    // stop.
    QCOMPARE(box.shown[0].text, QString::fromStdString("Unable to write to " + dir.file("notafolder") + "/quavette/set.ini."));
    QVERIFY(box.shown[0].icon == MsgIcon::Error);
}

void MainWindowTest::errorTextGetsItsFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A full stop is added after letters, digits, a colon or a closing bracket.
    QTest::newRow("letter") << "Disk full" << "Disk full.";
    QTest::newRow("digit") << "Error 5" << "Error 5.";
    QTest::newRow("colon") << "Cannot open:" << "Cannot open:.";
    QTest::newRow("bracket") << "name [x]" << "name [x].";
    // It is not added after a full stop, a single quote, a double quote or a closing parenthesis,
    // and empty text stays empty.
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("quotation mark") << "Failed to set data for 'Quavette'" << "Failed to set data for 'Quavette'";
    QTest::newRow("double quote") << "bad \"x\"" << "bad \"x\"";
    QTest::newRow("parenthesis") << "bad (x)" << "bad (x)";
    QTest::newRow("empty") << "" << "";
}

void MainWindowTest::errorTextGetsItsFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    TempDir dir;
    Thead w(dir.dir());
    FakeMessageBox box;
    // An exception escaping a handler connected the program's way reaches the error box, and
    // the program goes on.
    QPushButton trigger(&w);
    // Guarded wraps the handler so that its exception becomes an error box; click() then returns
    // normally.
    QObject::connect(&trigger, &QPushButton::clicked, &w,
                     Guarded([message] { throw std::runtime_error(message.toStdString()); }));
    trigger.click();
    QCOMPARE(box.shown.size(), size_t(1));
    QCOMPARE(box.shown[0].text, shown);
    QVERIFY(box.shown[0].icon == MsgIcon::Error);
}

QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
