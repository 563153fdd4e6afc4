/*
 * Checks the name window Tbot, which a folder window opens to turn a folder into a Left or Right
 * entry of the main window Thead. The flow is: build Thead over a TempDir, open a Tbot for a
 * folder, choose a side with SpeedButton1 (Left) or SpeedButton2 (Right), then confirm with
 * BitBtn1 (OK), Enter or the close box. An entry goes into Thead's entries, the side's list and
 * set.ini, where list2/edit1 hold the Left side and list3/edit2 the Right. The tests cover the
 * proposed title, layout, side choice, storing, closing without OK, failed writes, two windows at
 * once, unchanged bytes and the stored look. Section reads set.ini again on every call, so each
 * check sees what is on disk.
 */
#include "TempDir.h"
#include "kit/CheckListBox.h"
#include "kit/FontLook.h"
#include "kit/WinColor.h"
#include "app/main.h"
#include "gui/Fakes.h"
#include "gui/MainWindowControls.h"
#include "settings/IniFile.h"
#include "windows/dlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

using namespace quavette;
using namespace quavette::testing;
using quavette::testing::FakeMessageBox;
using quavette::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A Left side of two entries and a Right side of one, as set.ini holds them.
const char* const kTwoLeftOneRight =
    "[list2]\r\nl0=/music/Jazz/\r\nl1=/music/Rock/\r\n[edit1]\r\nl1=Jazz\r\nl2=Rock\r\n"
    "[list3]\r\nl0=/music/Pop/\r\n[edit2]\r\nl1=Pop\r\n";

// A fresh TIniFile is opened on each call, so the lines reflect the file as written so far, as
// key=value in file order.
std::vector<std::string> Section(const TempDir& exe, const char* section) {
    TIniFile ini(exe.file("set.ini"));
    std::vector<std::string> lines;
    ini.ReadSectionValues(section, lines);
    return lines;
}

// Opens a name window for a folder, as the folder window's OK does.
Tbot* NameWindowFor(Thead& head, const std::string& folder) {
    // Returns a raw pointer; tests that look at the window after OK or close hold it in a
    // QPointer, since the window may be gone by then.
    return new Tbot(&head, head.program(), std::make_unique<NameEntry>(head.program(), folder));
}

QStringList Titles(const TCheckListBox* list) {
    QStringList out;
    // Titles come in list order, which is the order of the side's entries.
    for (int i = 0; i < list->count(); ++i) out << list->title(i);
    return out;
}

}  // namespace

class NameWindowTest : public QObject {
    Q_OBJECT
private slots:
    void proposedTitle_data();
    void proposedTitle();
    void windowStandsAsDesigned();
    void choosingASideEnablesOkAndDisablesBothSides_data();
    void choosingASideEnablesOkAndDisablesBothSides();
    void okStoresTheWorkedExample();
    void okOnTheRightStoresBothFolderLists();
    void anEntryMadeHereIsThereAfterARestart();
    void anEmptyTitleIsStoredEmpty();
    void aPastedLineBreakBecomesASpace();
    void closingBeforeChoosingStoresNothing();
    void closingAfterChoosingCountsAsOk();
    void enterInTheTitleFieldIsOk();
    void escapeClosesAsTheCloseBoxDoes();
    void aFailedWriteKeepsTheWindowAndASecondOkAddsNothingTwice();
    void theTitleGoesUnderTheEntrysOwnKey();
    void twoNameWindowsKeepTheirOwnFolderAndSide();
    void anUntouchedTitleKeepsItsBytes();
    void tooltipsFollowTheSideCaptions();
    void paintAppliesTheStoredLook();
};

void NameWindowTest::proposedTitle_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("title");
    QTest::newRow("an album") << "/music/Album/" << "Album";
    QTest::newRow("a drive's root") << "/media/usb/" << "usb";
    // The root has no last folder name, so the proposal is empty.
    QTest::newRow("the root") << "/" << "";
    QTest::newRow("11 levels deep") << "/1/2/3/4/5/6/7/8/9/10/11/" << "11";
    // Beyond 11 levels the proposal keeps every level from the eleventh on, joined by '/': 12
    // levels give "11/12", 13 give "11/12/13".
    QTest::newRow("12 levels deep") << "/1/2/3/4/5/6/7/8/9/10/11/12/" << "11/12";
    QTest::newRow("13 levels deep") << "/1/2/3/4/5/6/7/8/9/10/11/12/13/" << "11/12/13";
    // The trailing separator is optional; the last name is proposed either way.
    QTest::newRow("no trailing separator") << "/music/Album" << "Album";
}

void NameWindowTest::proposedTitle() {
    QFETCH(QString, folder);
    QFETCH(QString, title);
    QCOMPARE(QString::fromStdString(ProposedTitle(folder.toStdString())), title);
}

void NameWindowTest::windowStandsAsDesigned() {
    TempDir exe;
    Thead head(exe.dir());
    Tbot* bot = NameWindowFor(head, "/music/Album/");
    QVERIFY(bot->isVisible());
    QVERIFY(bot->isWindow());
    QCOMPARE(bot->windowTitle(), QString("Specify name"));
    QCOMPARE(bot->size(), QSize(186, 96));
    QCOMPARE(bot->Edit1->text(), QString("Album"));
    QCOMPARE(bot->StaticText1->text(), QString("Specify playlist name"));
    const QRect label = bot->StaticText1->geometry();
    // The label need not match its designed rect exactly, but it must cover that rect's centre,
    // about (93, 24), be wide enough for its text, and fit across the 186-pixel window.
    QVERIFY(label.contains(QRect(32, 16, 123, 17).center()));
    QVERIFY(label.width() >= QFontMetrics(bot->StaticText1->font()).horizontalAdvance(bot->StaticText1->text()));
    QVERIFY(label.left() >= 0 && label.right() < 186);
    QCOMPARE(bot->Edit1->geometry(), QRect(32, 40, 121, 21));
    QCOMPARE(bot->SpeedButton1->geometry(), QRect(24, 72, 23, 22));
    QCOMPARE(bot->BitBtn1->geometry(), QRect(56, 72, 81, 17));
    QCOMPARE(bot->SpeedButton2->geometry(), QRect(144, 72, 23, 22));
    QCOMPARE(bot->BitBtn1->text(), QString("OK"));
    QCOMPARE(bot->BitBtn1->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::red));
    // Only the active OK text is red; disabled, it uses another colour.
    QVERIFY(bot->BitBtn1->palette().color(QPalette::Disabled, QPalette::ButtonText) != QColor(Qt::red));
    QCOMPARE(bot->Edit1->palette().color(QPalette::Text), QColor(128, 0, 128));
    QVERIFY(bot->Edit1->font().bold());
    QVERIFY(bot->Edit1->maxLength() >= 27164228);
    QVERIFY(!bot->SpeedButton1->icon().isNull() && !bot->SpeedButton2->icon().isNull());
    // OK starts disabled and both side buttons enabled; no side is chosen yet.
    QVERIFY(!bot->BitBtn1->isEnabled());
    QVERIFY(bot->SpeedButton1->isEnabled() && bot->SpeedButton2->isEnabled());
    QVERIFY(!bot->LeftChosen() && !bot->RightChosen());
}

void NameWindowTest::choosingASideEnablesOkAndDisablesBothSides_data() {
    QTest::addColumn<bool>("left");
    QTest::newRow("Left") << true;
    QTest::newRow("Right") << false;
}

void NameWindowTest::choosingASideEnablesOkAndDisablesBothSides() {
    QFETCH(bool, left);
    TempDir exe;
    Thead head(exe.dir());
    Tbot* bot = NameWindowFor(head, "/music/Album/");
    QTest::mouseClick(left ? bot->SpeedButton1 : bot->SpeedButton2, Qt::LeftButton);
    QVERIFY(bot->BitBtn1->isEnabled());
    QVERIFY(!bot->SpeedButton1->isEnabled());
    QVERIFY(!bot->SpeedButton2->isEnabled());
    QCOMPARE(bot->LeftChosen(), left);
    QCOMPARE(bot->RightChosen(), !left);
    // Nothing is added before OK.
    QCOMPARE(head.entries(Side::Left).size() + head.entries(Side::Right).size(), std::size_t{0});
}

void NameWindowTest::okStoresTheWorkedExample() {
    TempDir exe;
    exe.write("set.ini", kTwoLeftOneRight);
    Thead head(exe.dir());
    // QPointer turns null if OK deletes the window, so the final check covers both closing and
    // deleting.
    QPointer<Tbot> bot = NameWindowFor(head, "/music/Album/");
    QTest::mouseClick(bot->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(bot->BitBtn1, Qt::LeftButton);

    const auto& left = head.entries(Side::Left);
    QCOMPARE(left.size(), std::size_t{3});
    QCOMPARE(left[2].folder, std::string("/music/Album/"));
    QCOMPARE(left[2].title, std::string("Album"));
    QCOMPARE(Titles(List(head, Side::Left)), (QStringList{"Jazz", "Rock", "Album"}));
    QVERIFY(!List(head, Side::Left)->ticked(2));
    // The new folder takes l2 in list2, counted from 0, while its title takes l3 in edit1, counted
    // from 1.
    QCOMPARE(Section(exe, "list2"), (std::vector<std::string>{"l0=/music/Jazz/", "l1=/music/Rock/", "l2=/music/Album/"}));
    QCOMPARE(Section(exe, "list3"), std::vector<std::string>{"l0=/music/Pop/"});
    QCOMPARE(Section(exe, "edit1"), (std::vector<std::string>{"l1=Jazz", "l2=Rock", "l3=Album"}));
    QCOMPARE(Section(exe, "edit2"), std::vector<std::string>{"l1=Pop"});
    QVERIFY(bot.isNull() || !bot->isVisible());
}

void NameWindowTest::okOnTheRightStoresBothFolderLists() {
    TempDir exe;
    exe.write("set.ini", kTwoLeftOneRight);
    Thead head(exe.dir());
    Tbot* bot = NameWindowFor(head, "/music/Blues/");
    bot->Edit1->setText("Slow blues");
    QTest::mouseClick(bot->SpeedButton2, Qt::LeftButton);
    QTest::mouseClick(bot->BitBtn1, Qt::LeftButton);
    QCOMPARE(Titles(List(head, Side::Right)), (QStringList{"Pop", "Slow blues"}));
    QCOMPARE(head.entries(Side::Right).size(), std::size_t{2});
    // An OK on the Right writes list3 with the new folder and writes list2 back unchanged.
    QCOMPARE(Section(exe, "list3"), (std::vector<std::string>{"l0=/music/Pop/", "l1=/music/Blues/"}));
    QCOMPARE(Section(exe, "list2"), (std::vector<std::string>{"l0=/music/Jazz/", "l1=/music/Rock/"}));
    QCOMPARE(Section(exe, "edit2"), (std::vector<std::string>{"l1=Pop", "l2=Slow blues"}));
    QCOMPARE(Section(exe, "edit1"), (std::vector<std::string>{"l1=Jazz", "l2=Rock"}));
}

void NameWindowTest::anEntryMadeHereIsThereAfterARestart() {
    TempDir exe;
    {
        Thead head(exe.dir());
        Tbot* left = NameWindowFor(head, "/music/A/");
        // Calling the click handlers directly runs the same steps as the mouse clicks, without
        // showing the window.
        left->SpeedButton1Click();
        left->BitBtn1Click();
        Tbot* right = NameWindowFor(head, "/music/B/");
        right->Edit1->setText("Bee");
        right->SpeedButton2Click();
        right->BitBtn1Click();
        // Closing the window saves; the scope then destroys it before a second window reads the
        // same folder.
        head.close();
    }
    Thead again(exe.dir());
    QCOMPARE(Titles(List(again, Side::Left)), QStringList{"A"});
    QCOMPARE(Titles(List(again, Side::Right)), QStringList{"Bee"});
    QCOMPARE(again.entries(Side::Left)[0].folder, std::string("/music/A/"));
    QCOMPARE(again.entries(Side::Right)[0].folder, std::string("/music/B/"));
}

void NameWindowTest::anEmptyTitleIsStoredEmpty() {
    TempDir exe;
    Thead head(exe.dir());
    Tbot* bot = NameWindowFor(head, "/music/Album/");
    bot->Edit1->clear();
    bot->SpeedButton1Click();
    bot->BitBtn1Click();
    // An empty title is written as a bare "l1=", and on reading back it still makes one entry with
    // an empty title.
    QCOMPARE(Section(exe, "edit1"), std::vector<std::string>{"l1="});
    QCOMPARE(Titles(List(head, Side::Left)), QStringList{""});
    Thead again(exe.dir());
    QCOMPARE(Titles(List(again, Side::Left)), QStringList{""});
    QCOMPARE(again.entries(Side::Left).size(), std::size_t{1});
}

// A title is one set.ini value: a pasted line break could not be stored.
void NameWindowTest::aPastedLineBreakBecomesASpace() {
    TempDir exe;
    FakeMessageBox box;
    Thead head(exe.dir());
    Tbot* bot = NameWindowFor(head, "/music/Album/");
    bot->Edit1->selectAll();
    // The insert replaces the selected proposal, so the field holds "Best\r\nof".
    bot->Edit1->insert("Best\r\nof");
    bot->SpeedButton1Click();
    bot->BitBtn1->click();
    QCOMPARE(box.shown.size(), std::size_t(0));
    // The \r and the \n each become a space, which gives two spaces and no error box.
    QCOMPARE(Section(exe, "edit1"), std::vector<std::string>{"l1=Best  of"});
    QCOMPARE(Titles(List(head, Side::Left)), QStringList{"Best  of"});
}

void NameWindowTest::closingBeforeChoosingStoresNothing() {
    TempDir exe;
    Thead head(exe.dir());
    QPointer<Tbot> bot = NameWindowFor(head, "/music/Album/");
    // With no side chosen, close() succeeds, adds nothing and creates no set.ini.
    QVERIFY(bot->close());
    QCOMPARE(head.entries(Side::Left).size() + head.entries(Side::Right).size(), std::size_t{0});
    QVERIFY(!fs::exists(exe.file("set.ini")));
}

void NameWindowTest::enterInTheTitleFieldIsOk() {
    TempDir exe;
    exe.write("set.ini", kTwoLeftOneRight);
    Thead head(exe.dir());
    QPointer<Tbot> bot = NameWindowFor(head, "/music/Album/");
    bot->Edit1->setText("Mine");
    // No side yet: OK is off, and so is Enter.
    QTest::keyClick(bot->Edit1, Qt::Key_Return);
    QVERIFY(bot->isVisible());
    QCOMPARE(head.entries(Side::Left).size(), std::size_t{2});
    QTest::mouseClick(bot->SpeedButton1, Qt::LeftButton);
    QTest::keyClick(bot->Edit1, Qt::Key_Return);
    // Once a side is chosen, Return confirms with the edited title "Mine".
    QVERIFY(!bot || !bot->isVisible());
    QCOMPARE(Titles(List(head, Side::Left)), (QStringList{"Jazz", "Rock", "Mine"}));
    QCOMPARE(Section(exe, "edit1"), (std::vector<std::string>{"l1=Jazz", "l2=Rock", "l3=Mine"}));
}

void NameWindowTest::escapeClosesAsTheCloseBoxDoes() {
    TempDir exe;
    Thead head(exe.dir());
    QPointer<Tbot> bot = NameWindowFor(head, "/music/Album/");
    // Escape with no side chosen leaves nothing behind, as the close box does.
    QTest::keyClick(bot->Edit1, Qt::Key_Escape);
    QVERIFY(!bot || !bot->isVisible());
    QCOMPARE(head.entries(Side::Left).size() + head.entries(Side::Right).size(), std::size_t{0});
    QVERIFY(!fs::exists(exe.file("set.ini")));
}

void NameWindowTest::closingAfterChoosingCountsAsOk() {
    TempDir exe;
    exe.write("set.ini", kTwoLeftOneRight);
    Thead head(exe.dir());
    Tbot* bot = NameWindowFor(head, "/music/Album/");
    bot->Edit1->setText("Mine");
    QTest::mouseClick(bot->SpeedButton1, Qt::LeftButton);
    // Once a side is chosen, the close box stores the entry with the edited title, as OK would.
    QVERIFY(bot->close());
    QCOMPARE(head.entries(Side::Left).size(), std::size_t{3});
    QCOMPARE(List(head, Side::Left)->count(), 3);
    QCOMPARE(Titles(List(head, Side::Left)), (QStringList{"Jazz", "Rock", "Mine"}));
    QCOMPARE(Section(exe, "list2"), (std::vector<std::string>{"l0=/music/Jazz/", "l1=/music/Rock/", "l2=/music/Album/"}));
    // The other entries keep their titles.
    QCOMPARE(Section(exe, "edit1"), (std::vector<std::string>{"l1=Jazz", "l2=Rock", "l3=Mine"}));
}

void NameWindowTest::aFailedWriteKeepsTheWindowAndASecondOkAddsNothingTwice() {
    FakeMessageBox box;
    TempDir exe;
    Thead head(exe.dir());
    // A directory in place of set.ini makes every write fail.
    fs::create_directory(exe.file("set.ini"));  // the settings file cannot be written
    Tbot* bot = NameWindowFor(head, "/music/Album/");
    QTest::mouseClick(bot->SpeedButton1, Qt::LeftButton);
    QTest::mouseClick(bot->BitBtn1, Qt::LeftButton);
    QCOMPARE(box.shown.size(), std::size_t{1});
    QCOMPARE(box.shown[0].text, QString::fromStdString("Unable to write to " + exe.file("set.ini") + "."));
    QVERIFY(bot->isVisible());
    // The entry is already in the catalogue and list, though the file write failed and the window
    // stays open.
    QCOMPARE(head.entries(Side::Left).size(), std::size_t{1});
    QCOMPARE(List(head, Side::Left)->count(), 1);

    // Again while it still fails: still one entry; the close box fails the same way.
    QTest::mouseClick(bot->BitBtn1, Qt::LeftButton);
    QVERIFY(!bot->close());
    QCOMPARE(box.shown.size(), std::size_t{3});
    // Repeating the failed OK updates the same entry instead of adding a second one.
    QCOMPARE(head.entries(Side::Left).size(), std::size_t{1});
    QCOMPARE(List(head, Side::Left)->count(), 1);

    fs::remove(exe.file("set.ini"));
    bot->Edit1->setText("Album (live)");
    // With the way clear, OK succeeds without a new box, and the edited title replaces the held
    // entry's title.
    QTest::mouseClick(bot->BitBtn1, Qt::LeftButton);
    QCOMPARE(box.shown.size(), std::size_t{3});
    QVERIFY(!bot->isVisible());
    QCOMPARE(head.entries(Side::Left).size(), std::size_t{1});
    QCOMPARE(Titles(List(head, Side::Left)), QStringList{"Album (live)"});
    QCOMPARE(Section(exe, "list2"), std::vector<std::string>{"l0=/music/Album/"});
    QCOMPARE(Section(exe, "edit1"), std::vector<std::string>{"l1=Album (live)"});
}

void NameWindowTest::theTitleGoesUnderTheEntrysOwnKey() {
    FakeMessageBox box;
    TempDir exe;
    exe.write("set.ini", kTwoLeftOneRight);
    Thead head(exe.dir());
    Tbot* bot = NameWindowFor(head, "/music/Album/");
    bot->SpeedButton1Click();
    // OK fails, and meanwhile another command puts one more entry on the Left side.
    fs::rename(exe.file("set.ini"), exe.file("saved.ini"));
    fs::create_directory(exe.file("set.ini"));
    QTest::mouseClick(bot->BitBtn1, Qt::LeftButton);
    QCOMPARE(box.shown.size(), std::size_t{1});
    fs::remove(exe.file("set.ini"));
    fs::rename(exe.file("saved.ini"), exe.file("set.ini"));
    // Another entry is added while the first waits, and its title is written straight to the file
    // under l4.
    head.program().Add(Side::Left, "/music/Other/", "Other");
    {
        TIniFile ini(exe.file("set.ini"));
        ini.WriteString("edit1", "l4", "Other");
        ini.Release();
    }

    // The retry writes Album's title under l3, the key of its own place, not the next free key; l3
    // is appended, so it comes after l4 in the file.
    QTest::mouseClick(bot->BitBtn1, Qt::LeftButton);
    QCOMPARE(Section(exe, "list2"), (std::vector<std::string>{"l0=/music/Jazz/", "l1=/music/Rock/", "l2=/music/Album/",
                                                              "l3=/music/Other/"}));
    QCOMPARE(Section(exe, "edit1"), (std::vector<std::string>{"l1=Jazz", "l2=Rock", "l4=Other", "l3=Album"}));
    // Album keeps the place it got at the first OK, ahead of the later Other.
    QCOMPARE(Titles(List(head, Side::Left)), (QStringList{"Jazz", "Rock", "Album", "Other"}));
}

void NameWindowTest::twoNameWindowsKeepTheirOwnFolderAndSide() {
    TempDir exe;
    Thead head(exe.dir());
    Tbot* first = NameWindowFor(head, "/music/First/");
    Tbot* second = NameWindowFor(head, "/music/Second/");
    // The two windows are used in turn, and each keeps its own folder and side.
    first->SpeedButton1Click();
    second->SpeedButton2Click();
    first->BitBtn1Click();
    second->BitBtn1Click();
    QCOMPARE(head.entries(Side::Left).size(), std::size_t{1});
    QCOMPARE(head.entries(Side::Left)[0].folder, std::string("/music/First/"));
    QCOMPARE(head.entries(Side::Right)[0].folder, std::string("/music/Second/"));
    QCOMPARE(Section(exe, "edit1"), std::vector<std::string>{"l1=First"});
    QCOMPARE(Section(exe, "edit2"), std::vector<std::string>{"l1=Second"});
}

void NameWindowTest::anUntouchedTitleKeepsItsBytes() {
    TempDir exe;
    Thead head(exe.dir());
    // The folder name holds the single byte 0xE9; with the field left untouched, the title keeps
    // that byte as it is.
    Tbot* bot = NameWindowFor(head, "/music/caf\xE9/");  // Latin-1, not UTF-8
    bot->SpeedButton1Click();
    bot->BitBtn1Click();
    QCOMPARE(head.entries(Side::Left)[0].title, std::string("caf\xE9"));
    QCOMPARE(Section(exe, "edit1"), std::vector<std::string>{"l1=caf\xE9"});
    QCOMPARE(Section(exe, "list2"), std::vector<std::string>{"l0=/music/caf\xE9/"});
}

void NameWindowTest::tooltipsFollowTheSideCaptions() {
    TempDir exe;
    exe.write("set.ini", "[Options]\r\nCaptionLeft=Favourites\r\n");
    Thead head(exe.dir());
    Tbot* bot = NameWindowFor(head, "/music/Album/");
    // FormPaint sets the side buttons' tooltips from the side captions: the stored Left caption,
    // and the default Right one.
    bot->FormPaint();
    QCOMPARE(bot->SpeedButton1->toolTip(), QString("Favourites"));
    QCOMPARE(bot->SpeedButton2->toolTip(), QString("Right side"));
    // The caption edited in the Settings window.
    head.program().SetCaption(Side::Right, "Party");
    // repaint() paints only a shown window, so the window must be exposed before the new caption
    // can reach the tooltip.
    QVERIFY(QTest::qWaitForWindowExposed(bot));
    bot->repaint();
    QCOMPARE(bot->SpeedButton2->toolTip(), QString("Party"));
    QCOMPARE(Frame(head, Side::Right)->title(), QString("Party"));
}

void NameWindowTest::paintAppliesTheStoredLook() {
    TempDir exe;
    Thead head(exe.dir());
    Tbot* bot = NameWindowFor(head, "/music/Album/");
    // With no set.ini the window uses the default look: a black background and yellow label text.
    bot->FormPaint();
    QCOMPARE(bot->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(bot->StaticText1->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    exe.write("set.ini",
              "[Options]\r\nBackColor=8388608\r\nFontLeft=DejaVu Serif\r\nFontHeightLeft=11\r\nFontCharsetLeft=0\r\n"
              "FontCharsetRight=204\r\nFontColorLeft=255\r\nFontRight=DejaVu Sans Mono\r\nFontHeightRight=14\r\n");
    // Another program's change, as the main window notices it.
    QVERIFY(head.catchUpWithDisk());
    bot->FormPaint();
    // BackColor 8388608 is 0x800000; with red in the low byte that is blue 128, i.e. (0, 0, 128).
    QCOMPARE(bot->palette().color(QPalette::Window), QColor(0, 0, 128));
    // The label takes the Left font's family and size from the reloaded settings.
    QCOMPARE(bot->StaticText1->font().family(), QString("DejaVu Serif"));
    QCOMPARE(bot->StaticText1->font().pointSize(), 11);
    QVERIFY(bot->StaticText1->font().bold());
    QCOMPARE(FontOf(bot->StaticText1).charset, 204);
    QCOMPARE(bot->StaticText1->palette().color(QPalette::WindowText), QColor(Qt::yellow));
}

QTEST_MAIN(NameWindowTest)
#include "test_namewindow.moc"
