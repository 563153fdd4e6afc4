/*
 * Tests the program's Settings window together with its main window, each test in a fresh
 * temporary folder that serves as the program folder, so set.ini and the autostart folder live
 * there. The Running helper builds both windows, gives them the test's drive list and start-up
 * folder, and shows the main window, which fills the Settings window from set.ini. Tests then
 * click, type or close, and check the widgets, the main window's frames and lists, the set.ini
 * keys read back through stored(), the autostart entry and the message boxes caught by
 * FakeMessageBox. Restart checks build a second Running on the same folder once the first is
 * destroyed.
 */
#include "TempDir.h"
#include "kit/CheckListBox.h"
#include "kit/FontLook.h"
#include "kit/WinColor.h"
#include "app/main.h"
#include "gui/Fakes.h"
#include "gui/MainWindowControls.h"
#include "platform/Autostart.h"
#include "platform/linux/AutostartXdg.h"
#include "platform/Platform.h"
#include "settings/FileKinds.h"
#include "settings/IniFile.h"
#include "windows/tool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeView>
#include <QtTest>
#include <filesystem>
#include <memory>

using namespace quavette;
using namespace quavette::testing;
using quavette::testing::FakeMessageBox;
using quavette::testing::TempDir;
using quavette::testing::UnusableConfigFolder;

namespace {

// The drive list most tests use. Its positions 0, 1 and 2 are what the Drive0, Drive1 and Drive2
// keys in set.ini refer to, so a stored Drive5 matches no drive here.
const std::vector<std::string> kDrives{"/", "/home", "/srv"};

// The main window and the Settings window as the program makes them, with the drive list and the
// start-up folder of the test, shown so the Settings window is filled.
struct Running {
    // exeDir chooses the program folder and defaults to the temporary folder, so set.ini is
    // written where stored() reads it. autostart defaults to the folder's "autostart" subfolder,
    // which is where entryFile() looks.
    explicit Running(const TempDir& dir, std::string exeDir = {}, std::vector<std::string> drives = kDrives,
                     std::string autostart = {}) {
        // The main window is built first because the Settings window is made with it as parent and
        // with its program object.
        head = std::make_unique<Thead>(exeDir.empty() ? dir.dir() : exeDir);
        tools = std::make_unique<TTools>(head.get(), head->program());
        // The lambda holds its own copy of drives, so the list stays valid after the constructor
        // returns.
        head->program().SetDriveSource([drives] { return drives; });
        head->program().SetStartUpPlace(autostart.empty() ? dir.file("autostart") : autostart);
        head->setTools(tools.get());
        // show() comes last, after the drive source, the start-up place and the tools are in
        // place, so the filling it triggers sees all of them.
        head->show();
    }
    // What closing the Settings window with its close box does.
    void closeSettings() {
        // The window is shown first, so the close acts on an open window, as the close box would.
        tools->show();
        tools->close();
    }
    // Members are destroyed in reverse order of declaration, so head must be declared before
    // tools; swapping the two would destroy the parent window before its child.
    std::unique_ptr<Thead> head;
    std::unique_ptr<TTools> tools;  // destroyed first: it is the main window's child
};

// Opens set.ini afresh on each call, so it reads what is on disk at that moment. It returns
// "<missing>" when the key is absent, which lets a test tell a key that was never written from one
// written as "0".
std::string stored(const TempDir& dir, const char* section, const std::string& key) {
    TIniFile ini(dir.file("set.ini"));
    return ini.ReadString(section, key, "<missing>");
}

// The desktop entry the program writes into the default start-up folder that Running sets.
std::string entryFile(const TempDir& dir) { return dir.file("autostart/Quavette.desktop"); }

// Collects the titles of a check list in row order, e.g. {"/", "/home", "/srv"} for the drive
// list.
QStringList titles(const TCheckListBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->title(i);
    return out;
}

QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// setCurrentIndex alone does not emit activated, the signal Qt sends only for a user's pick, so it
// is emitted here by hand to act like a real choice. A name the box lacks fails the check and
// leaves the box unchanged.
void pick(QComboBox* box, const char* name) {
    const int i = box->findText(QString::fromLatin1(name));
    QVERIFY2(i >= 0, name);
    box->setCurrentIndex(i);
    emit box->activated(i);
}

}  // namespace

// QtTest runs each private slot as one test. A slot ending in _data supplies the rows for the slot
// of the same name, which runs once per row.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void controlsStandWhereTheyBelong_data();
    void controlsStandWhereTheyBelong();
    void startsWithTheMainWindowsLook();
    void storedColourOutsideTheListShowsNoSelection();
    void typingACaptionRenamesTheFrameAndIsKept();
    void pickingAColourTakesEffectAndIsKept_data();
    void pickingAColourTakesEffectAndIsKept();
    void fontDialogOpensWithTheLastConfirmedFont();
    void fontDialogFirstOpensOnTheRightSidesOwnFont();
    void chosenFontIsKeptWithoutItsStyle();
    void fillingShowsTheStoredChoices();
    void fillingWritesNothingForUntouchedBoxes();
    void firstStartTicksTheKindsOfRecordedMusic();
    void everyKindBoxIsReadable();
    void playlistFormIsShownStoredAndChosen();
    void storedOptionsCountAsClicks();
    void failedRegistrationStillFillsDrivesAndFolders();
    void startUpWritesAndRemovesTheEntry();
    void refusedRegistrationKeepsTheTickAndTheStoredValue();
    void optionClicksWriteTheirKeys_data();
    void optionClicksWriteTheirKeys();
    void driveListClickWritesEveryDriveKey();
    void directoriesDisableTheDriveListKeepingTicks();
    void folderPickerShowsAndHides();
    void plusAddsTheTextUnchanged();
    void deleteRemovesTheSelectedFolder();
    void folderTreeShowsFoldersAndFillsEdit3();
    void closingStoresExactlyTheListedFolders();
    void storedTextThatIsNotUtf8SurvivesAClose();
    void restartShowsWhatWasSet();
    void refusedWriteOnCloseIsReported();
    void lineBreaksComeInAsSpaces();
};

void SettingsTest::controlsStandWhereTheyBelong_data() {
    // One row per control: its object name, where it must stand, its caption, and whether it is
    // shown when the window opens.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");  // an empty size: only the position is fixed
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");
    QTest::newRow("DriveList") << "DriveList" << QRect(8, 16, 129, 153) << "" << true;
    QTest::newRow("ColorBox1") << "ColorBox1" << QRect(5, 36, 145, 22) << "" << true;
    QTest::newRow("ColorBox2") << "ColorBox2" << QRect(5, 92, 145, 22) << "" << true;
    QTest::newRow("ColorBox3") << "ColorBox3" << QRect(5, 145, 145, 22) << "" << true;
    QTest::newRow("Label3") << "Label3" << QRect(8, 20, 0, 0) << "Background color" << true;
    QTest::newRow("Label1") << "Label1" << QRect(8, 24, 0, 0) << "Left side" << true;
    QTest::newRow("Label2") << "Label2" << QRect(8, 64, 0, 0) << "Right side" << true;
    QTest::newRow("Edit1") << "Edit1" << QRect(8, 40, 137, 21) << "Left side" << true;
    QTest::newRow("Edit2") << "Edit2" << QRect(8, 80, 137, 21) << "Right side" << true;
    QTest::newRow("Button1") << "Button1" << QRect(8, 112, 137, 25) << "Font of the left side" << true;
    QTest::newRow("Button2") << "Button2" << QRect(8, 144, 137, 25) << "Font of the right side" << true;
    QTest::newRow("Drives") << "Drives" << QRect(8, 24, 97, 17) << "Disk drives" << true;
    QTest::newRow("Direcs") << "Direcs" << QRect(8, 64, 97, 17) << "Directories" << true;
    QTest::newRow("btnAdd") << "btnAdd" << QRect(16, 88, 75, 25) << "Show" << true;
    QTest::newRow("btnDel") << "btnDel" << QRect(16, 120, 75, 25) << "Delete" << true;
    QTest::newRow("DirList") << "DirList" << QRect(112, 14, 345, 129) << "" << true;
    // Edit3, Button3 and STV form the folder picker, hidden until btnAdd shows it.
    QTest::newRow("Edit3") << "Edit3" << QRect(114, 50, 341, 21) << "" << false;
    QTest::newRow("Button3") << "Button3" << QRect(433, 52, 21, 20) << "+" << false;
    QTest::newRow("STV") << "STV" << QRect(112, 72, 344, 72) << "" << false;
    QTest::newRow("Minim") << "Minim" << QRect(8, 24, 0, 0) << "Minimize to the Taskbar" << true;
    QTest::newRow("SelectNone") << "SelectNone" << QRect(8, 56, 0, 0) << "Hide selection" << true;
    QTest::newRow("StartUp") << "StartUp" << QRect(8, 88, 0, 0) << "Add to StartUp" << true;
    // The check boxes for the file kinds stand in three columns of six; the x values 16, 88 and
    // 160 start the columns.
    QTest::newRow("MP3") << "MP3" << QRect(16, 22, 0, 0) << "MP3" << true;
    QTest::newRow("WMA") << "WMA" << QRect(16, 43, 0, 0) << "WMA" << true;
    QTest::newRow("WAV") << "WAV" << QRect(16, 65, 0, 0) << "WAV" << true;
    QTest::newRow("MID") << "MID" << QRect(16, 88, 0, 0) << "MID" << true;
    QTest::newRow("MIDI") << "MIDI" << QRect(16, 109, 0, 0) << "MIDI" << true;
    QTest::newRow("KAR") << "KAR" << QRect(16, 130, 0, 0) << "KAR" << true;
    QTest::newRow("VOC") << "VOC" << QRect(88, 22, 0, 0) << "VOC" << true;
    QTest::newRow("SND") << "SND" << QRect(88, 43, 0, 0) << "SND" << true;
    QTest::newRow("FLAC") << "FLAC" << QRect(88, 65, 0, 0) << "FLAC" << true;
    QTest::newRow("OGG") << "OGG" << QRect(88, 88, 0, 0) << "OGG" << true;
    QTest::newRow("OGA") << "OGA" << QRect(88, 109, 0, 0) << "OGA" << true;
    QTest::newRow("OPUS") << "OPUS" << QRect(88, 130, 0, 0) << "OPUS" << true;
    QTest::newRow("M4A") << "M4A" << QRect(160, 22, 0, 0) << "M4A" << true;
    QTest::newRow("AAC") << "AAC" << QRect(160, 43, 0, 0) << "AAC" << true;
    QTest::newRow("AIF") << "AIF" << QRect(160, 65, 0, 0) << "AIF" << true;
    QTest::newRow("AIFF") << "AIFF" << QRect(160, 88, 0, 0) << "AIFF" << true;
    QTest::newRow("APE") << "APE" << QRect(160, 109, 0, 0) << "APE" << true;
    QTest::newRow("WV") << "WV" << QRect(160, 130, 0, 0) << "WV" << true;
}

void SettingsTest::controlsStandWhereTheyBelong() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, visible);
    TempDir dir;
    Running p(dir);
    TTools& t = *p.tools;
    // The title and size are checked in every row as well, as are the default states at the end.
    QCOMPARE(t.windowTitle(), QString("Settings"));
    QCOMPARE(t.size(), QSize(478, 613));
    std::map<QString, QWidget*> controls = {
        {"DriveList", t.DriveList}, {"ColorBox1", t.ColorBox1}, {"ColorBox2", t.ColorBox2},
        {"ColorBox3", t.ColorBox3}, {"Label3", t.Label3},       {"Label1", t.Label1},
        {"Label2", t.Label2},       {"Edit1", t.Edit1},         {"Edit2", t.Edit2},
        {"Button1", t.Button1},     {"Button2", t.Button2},     {"Drives", t.Drives},
        {"Direcs", t.Direcs},       {"btnAdd", t.btnAdd},       {"btnDel", t.btnDel},
        {"DirList", t.DirList},     {"Edit3", t.Edit3},         {"Button3", t.Button3},
        {"STV", t.STV},             {"Minim", t.Minim},         {"SelectNone", t.SelectNone},
        {"StartUp", t.StartUp},     {"MP3", t.MP3},             {"WMA", t.WMA},
        {"WAV", t.WAV},             {"MID", t.MID},             {"MIDI", t.MIDI},
        {"KAR", t.KAR},             {"VOC", t.VOC},             {"SND", t.SND}};
    // The first eight kinds have named members in the map above. The rest are reached only through
    // KindBoxes, keyed by their kFileKinds name, with the length passed explicitly rather than
    // relying on a terminator.
    for (std::size_t i = 8; i < kFileKinds.size(); ++i)
        controls[QString::fromLatin1(kFileKinds[i].name.data(), static_cast<qsizetype>(kFileKinds[i].name.size()))] =
            t.KindBoxes[i];
    // at() throws if a data row names a control that is missing from the map, so a misspelt row
    // fails loudly.
    QWidget* w = controls.at(name);
    if (geometry.size().isEmpty())
        QCOMPARE(w->pos(), geometry.topLeft());
    else
        QCOMPARE(w->geometry(), geometry);
    // Only the cast that matches the widget's class runs; for the lists and combo boxes none does,
    // so their empty text column is not checked.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), text);
    if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->text(), text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) QCOMPARE(e->text(), text);
    QCOMPARE(w->isVisibleTo(&t), visible);
    // Defaults after filling: Disk drives is chosen, so the drive list and Delete are enabled, and
    // the picker's "+" uses a 12-point font.
    QVERIFY(t.Drives->isChecked());
    QVERIFY(t.btnDel->isEnabled() && t.DriveList->isEnabled());
    QCOMPARE(t.Button3->font().pointSize(), 12);
    QCOMPARE(t.DirList->selectionMode(), QAbstractItemView::SingleSelection);
}

void SettingsTest::startsWithTheMainWindowsLook() {
    TempDir dir;
    // Only CaptionRight and two colours are stored. LeftColor=255 must show as "Red" in ColorBox2,
    // RightColor as "Button face" in ColorBox3, and the absent BackColor as "Black" in ColorBox1.
    dir.write("set.ini", "[Options]\r\nCaptionRight=Party\r\nLeftColor=255\r\nRightColor=-16777201\r\n");
    Running p(dir);
    QCOMPARE(p.tools->Edit1->text(), QString("Left side"));
    QCOMPARE(p.tools->Edit2->text(), QString("Party"));
    // Label4 and Label5 repeat the captions, so they follow the stored right caption "Party" and
    // the default left one.
    QCOMPARE(p.tools->Label4->text(), QString("BackColor \"Left side\""));
    QCOMPARE(p.tools->Label5->text(), QString("BackColor \"Party\""));
    QCOMPARE(p.tools->ColorBox1->currentText(), QString("Black"));
    QCOMPARE(p.tools->ColorBox2->currentText(), QString("Red"));
    QCOMPARE(p.tools->ColorBox3->currentText(), QString("Button face"));
    // Every entry has its swatch.
    QCOMPARE(p.tools->ColorBox1->count(), static_cast<int>(NamedColors().size()));
    for (int i = 0; i < p.tools->ColorBox1->count(); ++i) QVERIFY(!p.tools->ColorBox1->itemIcon(i).isNull());
    QCOMPARE(p.tools->ColorBox1->findText("Money green") >= 0, true);
    // The user reads plain names, never a programmer's identifier such as "clBlack".
    for (int i = 0; i < p.tools->ColorBox1->count(); ++i) {
        const QString name = p.tools->ColorBox1->itemText(i);
        // The pattern [a-z][A-Z] catches camel-case identifiers, and the "cl" prefix catches the
        // other form of identifier named above.
        QVERIFY2(!name.startsWith("cl") && !name.contains(QRegularExpression("[a-z][A-Z]")), qPrintable(name));
    }
}

void SettingsTest::storedColourOutsideTheListShowsNoSelection() {
    TempDir dir;
    // A background colour that matches none of the named entries.
    dir.write("set.ini", "[Options]\r\nBackColor=1193046\r\n");
    Running p(dir);
    // With no match the box shows no entry at all rather than a wrong one.
    QCOMPARE(p.tools->ColorBox1->currentIndex(), -1);
    // Closing without a pick keeps the colour as it was stored.
    p.closeSettings();
    QCOMPARE(stored(dir, "Options", "BackColor"), std::string("1193046"));
}

void SettingsTest::typingACaptionRenamesTheFrameAndIsKept() {
    TempDir dir;
    {
        Running p(dir);
        p.tools->show();
        // Select-all then Backspace empties the caption, and the frame's title must follow at
        // once, before the window is closed.
        p.tools->Edit1->selectAll();
        QTest::keyClick(p.tools->Edit1, Qt::Key_Backspace);
        QCOMPARE(Frame(p.head, Side::Left)->title(), QString());
        QString typed;
        // One key per loop pass, checking that the title follows after each keystroke: "J", "Ja",
        // "Jaz", "Jazz".
        for (QChar c : QString("Jazz")) {
            QTest::keyClicks(p.tools->Edit1, QString(c));
            typed += c;
            QCOMPARE(Frame(p.head, Side::Left)->title(), typed);
        }
        QCOMPARE(p.tools->Label4->text(), QString("BackColor \"Jazz\""));
        // setText sends no key events, yet the right frame is renamed too, so the renaming follows
        // any change of the text, not only typing.
        p.tools->Edit2->setText("Rock");
        QCOMPARE(Frame(p.head, Side::Right)->title(), QString("Rock"));
        // The close stores the captions; leaving the block destroys the windows before set.ini is
        // read.
        p.tools->close();
    }
    QCOMPARE(stored(dir, "Options", "CaptionLeft"), std::string("Jazz"));
    // A second start on the same folder shows both captions, the right one included although only
    // CaptionLeft is checked in the file.
    Running again(dir);
    QCOMPARE(Frame(again.head, Side::Left)->title(), QString("Jazz"));
    QCOMPARE(Frame(again.head, Side::Right)->title(), QString("Rock"));
    QCOMPARE(again.tools->Edit1->text(), QString("Jazz"));
}

void SettingsTest::pickingAColourTakesEffectAndIsKept_data() {
    // ColorBox1 colours the main window, ColorBox2 the left side, ColorBox3 the right side. key is
    // the set.ini key each box writes.
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("key");
    QTest::newRow("window") << 1 << "BackColor";
    QTest::newRow("left") << 2 << "LeftColor";
    QTest::newRow("right") << 3 << "RightColor";
}

void SettingsTest::pickingAColourTakesEffectAndIsKept() {
    QFETCH(int, box);
    QFETCH(QString, key);
    TempDir dir;
    // The widgets each box must repaint. The left colour also covers the Scanned list, which goes
    // with the left side.
    auto painted = [box](const Running& p) {
        std::vector<QWidget*> ws;
        if (box == 1) ws = {p.head->centralWidget()};
        if (box == 2) ws = {List(p.head, Side::Left), List(p.head, Side::Scanned)};
        if (box == 3) ws = {List(p.head, Side::Right)};
        return ws;
    };
    auto shown = [](QWidget* w) {
        // Lists are scroll areas and paint their contents with the Base role; other widgets show
        // the Window role.
        return w->palette().color(qobject_cast<QAbstractScrollArea*>(w) ? QPalette::Base : QPalette::Window);
    };
    {
        Running p(dir);
        QComboBox* boxes[] = {nullptr, p.tools->ColorBox1, p.tools->ColorBox2, p.tools->ColorBox3};
        pick(boxes[box], "Red");
        for (QWidget* w : painted(p)) QCOMPARE(shown(w), QColor(Qt::red));
        // The others keep their black.
        for (QWidget* w : {p.head->centralWidget(), static_cast<QWidget*>(List(p.head, Side::Left)), static_cast<QWidget*>(List(p.head, Side::Right))})
            if (std::find(painted(p).begin(), painted(p).end(), w) == painted(p).end()) QCOMPARE(shown(w), QColor(Qt::black));
        p.closeSettings();
    }
    // "Red" is stored as 255, the same value that showed as "Red" when read back in
    // startsWithTheMainWindowsLook.
    QCOMPARE(stored(dir, "Options", key.toStdString()), std::string("255"));
    Running again(dir);
    for (QWidget* w : painted(again)) QCOMPARE(shown(w), QColor(Qt::red));
    QComboBox* boxes[] = {nullptr, again.tools->ColorBox1, again.tools->ColorBox2, again.tools->ColorBox3};
    // After the restart the box shows the stored colour again, so a value from the list comes back
    // selected.
    QCOMPARE(boxes[box]->currentText(), QString("Red"));
}

void SettingsTest::fontDialogOpensWithTheLastConfirmedFont() {
    TempDir dir;
    dir.write("set.ini", "[Options]\r\nFontLeft=DejaVu Sans\r\nFontHeightLeft=12\r\nFontColorLeft=65280\r\n"
                         "FontRight=DejaVu Serif\r\nFontHeightRight=10\r\nFontColorRight=255\r\n");
    Running p(dir);
    // Each opening of the dialog is recorded with the font and colour it was handed. The prompt
    // then returns next and the colour 0x0000FF, and confirm stands in for OK or Cancel.
    std::vector<std::pair<QFont, std::int32_t>> opened;
    QFont next;
    bool confirm = true;
    p.tools->FontDialog1->Prompt = [&](QFont& f, std::int32_t& color) {
        opened.emplace_back(f, color);
        f = next;
        color = 0x0000FF;
        return confirm;
    };
    // Nothing confirmed yet: the dialog opens on the side's own font and colour, so a plain OK
    // changes nothing (the dialog's black used to hide the titles on the default black lists).
    next = QFont("DejaVu Serif", 14);
    next.setItalic(true);
    confirm = false;
    // Button1 is the left side's font button. This first opening is cancelled, so nothing may
    // change.
    p.tools->Button1->click();
    QCOMPARE(opened.size(), std::size_t(1));
    QCOMPARE(opened[0].first.family(), QString("DejaVu Sans"));
    QCOMPARE(opened[0].first.pointSize(), 12);
    QCOMPARE(opened[0].second, 65280);
    // A cancel confirms nothing: the next opening is still on the side's own font.
    confirm = true;
    // Now confirmed: the left side takes next (DejaVu Serif, 14, italic) and 0x0000FF.
    p.tools->Button1->click();
    QCOMPARE(opened.size(), std::size_t(2));
    QCOMPARE(opened[1].first.family(), QString("DejaVu Sans"));
    QCOMPARE(opened[1].second, 65280);
    // The left choice reaches four widgets: the Left and Scanned frames and lists.
    for (QWidget* w : {static_cast<QWidget*>(Frame(p.head, Side::Left)), static_cast<QWidget*>(List(p.head, Side::Left)),
                       static_cast<QWidget*>(Frame(p.head, Side::Scanned)), static_cast<QWidget*>(List(p.head, Side::Scanned))}) {
        QCOMPARE(w->font().pointSize(), 14);
        QVERIFY(w->font().italic());
        QCOMPARE(FontOf(w).color, 0x0000FF);
    }
    // The right side keeps its stored 10 points.
    QCOMPARE(List(p.head, Side::Right)->font().pointSize(), 10);

    // Once confirmed, the right side's button opens with what the left one confirmed, not with
    // the right font.
    next = QFont("DejaVu Sans", 11);
    confirm = false;
    p.tools->Button2->click();
    QCOMPARE(opened.size(), std::size_t(3));
    // The right button opens on the font the left side confirmed, 14 points and 0x0000FF, not on
    // the right side's stored 10.
    QCOMPARE(opened[2].first.pointSize(), 14);
    QCOMPARE(opened[2].second, 0x0000FF);
    QCOMPARE(List(p.head, Side::Right)->font().pointSize(), 10);  // cancelled
    // A cancelled dialog leaves the last confirmed font in place.
    confirm = true;
    p.tools->Button2->click();
    // Still 14: the cancelled third opening did not change what the dialog opens with.
    QCOMPARE(opened[3].first.pointSize(), 14);
    // Only the right frame and list take the confirmed 11 points; the left side keeps 14.
    QCOMPARE(List(p.head, Side::Right)->font().pointSize(), 11);
    QCOMPARE(Frame(p.head, Side::Right)->font().pointSize(), 11);
    QCOMPARE(List(p.head, Side::Left)->font().pointSize(), 14);
}

void SettingsTest::fontDialogFirstOpensOnTheRightSidesOwnFont() {
    TempDir dir;
    // Only the right side's font is stored, and nothing is confirmed yet.
    dir.write("set.ini", "[Options]\r\nFontRight=DejaVu Serif\r\nFontHeightRight=10\r\nFontColorRight=255\r\n");
    Running p(dir);
    QFont shown;
    std::int32_t shownColor = 0;
    // The prompt confirms without changing the font or colour it was handed, as a plain OK would.
    p.tools->FontDialog1->Prompt = [&](QFont& f, std::int32_t& color) {
        shown = f;
        shownColor = color;
        return true;
    };
    p.tools->Button2->click();
    QCOMPARE(shown.family(), QString("DejaVu Serif"));
    QCOMPARE(shown.pointSize(), 10);
    QCOMPARE(shownColor, 255);
    // A plain OK keeps the side as it was.
    QCOMPARE(FontOf(List(p.head, Side::Right)).color, 255);
    // The stored colour 255 is applied as the text colour of the right list, which is red.
    QCOMPARE(List(p.head, Side::Right)->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(FontOf(Frame(p.head, Side::Right)).name, std::string("DejaVu Serif"));
}

void SettingsTest::chosenFontIsKeptWithoutItsStyle() {
    TempDir dir;
    {
        Running p(dir);
        // The dialog returns an italic DejaVu Serif at 14 points with the colour 0x00FF00, and
        // confirms.
        p.tools->FontDialog1->Prompt = [](QFont& f, std::int32_t& color) {
            f = QFont("DejaVu Serif", 14);
            f.setItalic(true);
            color = 0x00FF00;
            return true;
        };
        p.tools->Button1->click();
        p.closeSettings();
    }
    // Name, height and colour are stored, but no style; the right side, never touched, is still
    // written with its height 8 by the close.
    QCOMPARE(stored(dir, "Options", "FontHeightLeft"), std::string("14"));
    QCOMPARE(stored(dir, "Options", "FontLeft"), std::string("DejaVu Serif"));
    QCOMPARE(stored(dir, "Options", "FontColorLeft"), std::string("65280"));
    // The untouched right side is stored too, with the height of 8 it started with.
    QCOMPARE(stored(dir, "Options", "FontHeightRight"), std::string("8"));
    Running again(dir);
    QCOMPARE(List(again.head, Side::Left)->font().pointSize(), 14);
    QCOMPARE(List(again.head, Side::Scanned)->font().pointSize(), 14);
    // The italic is not stored, and the lists keep their own bold style, so the restart shows bold
    // and not italic.
    QVERIFY(!List(again.head, Side::Left)->font().italic());
    QVERIFY(List(again.head, Side::Left)->font().bold());
    // 65280 is the stored form of 0x00FF00 and comes back as green text.
    QCOMPARE(List(again.head, Side::Left)->palette().color(QPalette::Text), QColor(Qt::green));
}

void SettingsTest::fillingShowsTheStoredChoices() {
    TempDir dir;
    dir.write("set.ini",
              "[Options]\r\nMP3=1\r\nWMA=0\r\nMIDI=1\r\nSND=1\r\nDrive1=1\r\nDrive5=1\r\n"
              "[Dirs]\r\nDir0=/music/a\r\nDir1=/with=equals\r\nDir2=/caf\xe9\r\n");
    Running p(dir);
    // The kinds this set.ini has no key for (those added later) stay unticked.
    QCOMPARE(p.tools->KindTicks(), (FileKindTicks{true, false, false, false, true, false, false, true}));
    QCOMPARE(titles(p.tools->DriveList), (QStringList{"/", "/home", "/srv"}));
    QCOMPARE(p.tools->DriveTicks(), (std::vector<bool>{false, true, false}));
    QCOMPARE(p.tools->DriveRoots(), kDrives);
    QCOMPARE(p.tools->DirList->count(), 3);
    QCOMPARE(p.tools->DirList->item(1)->text(), QString("/with=equals"));
    QCOMPARE(p.tools->DirFolders(), (std::vector<std::string>{"/music/a", "/with=equals", "/caf\xe9"}));
    QVERIFY(!p.tools->Minim->isChecked() && !p.tools->SelectNone->isChecked() && !p.tools->StartUp->isChecked());
    QVERIFY(p.tools->Drives->isChecked());
}

void SettingsTest::fillingWritesNothingForUntouchedBoxes() {
    TempDir dir;
    // The file is compared byte for byte after filling, so even "Minim=0" must not be rewritten in
    // another form.
    const std::string text = "[Options]\r\nMP3=1\r\nMinim=0\r\nDrive2=1\r\n";
    dir.write("set.ini", text);
    Running p(dir);
    // Drive2 refers to the third drive, /srv.
    QVERIFY(p.tools->DriveTicks()[2]);
    // Drive ticks put in from the file are no clicks, and unticked options are not written.
    QCOMPARE(dir.read("set.ini"), text);
    // StartUp is not set, so filling must not create an entry in the start-up folder.
    QVERIFY(!std::filesystem::exists(entryFile(dir)));
}

void SettingsTest::firstStartTicksTheKindsOfRecordedMusic() {
    TempDir dir;
    Running p(dir);
    const FileKindTicks ticks = p.tools->KindTicks();
    for (std::size_t i = 0; i < kFileKinds.size(); ++i) {
        // With no set.ini, every kind is ticked except positions 3 to 7, e.g. MP3 at 0 ticked and
        // KAR at 5 unticked.
        const bool score = i >= 3 && i <= 7;  // MID, MIDI, KAR, VOC, SND
        QVERIFY2(ticks[i] == !score, kFileKinds[i].name.data());
    }
    // Shown, not stored: the first close of the window stores them.
    QVERIFY(!std::filesystem::exists(dir.file("set.ini")));
}

void SettingsTest::everyKindBoxIsReadable() {
    TempDir dir;
    Running p(dir);
    TTools& t = *p.tools;
    t.show();
    // Sizes and positions are final only once the window is shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    for (std::size_t i = 0; i < kFileKinds.size(); ++i) {
        QCheckBox* box = t.KindBoxes[i];
        QVERIFY(box);
        QCOMPARE(box->text(), QString::fromLatin1(kFileKinds[i].name.data(),
                                                  static_cast<qsizetype>(kFileKinds[i].name.size())));
        QVERIFY(box->isVisible());
        // Its whole caption shows, inside its group, and no other box covers any of it.
        QVERIFY2(box->width() >= box->sizeHint().width(), kFileKinds[i].name.data());
        QVERIFY2(box->parentWidget()->contentsRect().contains(box->geometry()), kFileKinds[i].name.data());
        // Comparing each box with the ones before it checks every pair exactly once.
        for (std::size_t j = 0; j < i; ++j)
            QVERIFY2(!box->geometry().intersects(t.KindBoxes[j]->geometry()), kFileKinds[i].name.data());
    }
    // Read down the columns in kind order: each box stands below the one before, or at the
    // top of the next column to its right.
    for (std::size_t i = 1; i < kFileKinds.size(); ++i) {
        const QPoint a = t.KindBoxes[i - 1]->pos(), b = t.KindBoxes[i]->pos();
        // Either the same x and a lower position, or a new column further right that starts
        // higher, e.g. WV at (160, 130) follows AIF... only by the second rule when moving from
        // OPUS at (88, 130) to M4A at (160, 22).
        QVERIFY2((b.x() == a.x() && b.y() > a.y()) || (b.x() > a.x() && b.y() < a.y()), kFileKinds[i].name.data());
    }
}

void SettingsTest::playlistFormIsShownStoredAndChosen() {
    TempDir dir;
    {
        Running p(dir);
        TTools& t = *p.tools;
        // The form of the first versions until chosen otherwise.
        QVERIFY(t.PathsAbsolute->isChecked() && !t.PathsRelative->isChecked());
        QVERIFY(t.TextSystem->isChecked() && !t.TextUtf8->isChecked());
        QVERIFY(!t.Extended->isChecked());
        QCOMPARE(t.Form(), PlaylistForm{});
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        // Every choice readable whole inside its group, none over another.
        const QWidget* choices[] = {t.PathsAbsolute, t.PathsRelative, t.TextSystem, t.TextUtf8, t.Extended};
        for (const QWidget* w : choices) {
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
            QVERIFY2(w->parentWidget()->contentsRect().contains(w->geometry()), qPrintable(w->objectName()));
            // The groups themselves must lie inside the window, not only the buttons inside their
            // groups.
            QVERIFY2(t.rect().contains(w->parentWidget()->geometry()), qPrintable(w->objectName()));
            for (const QWidget* other : choices)
                if (other != w) QVERIFY2(!w->geometry().intersects(other->geometry()), qPrintable(w->objectName()));
        }
        // The two pairs exclude within themselves only.
        t.PathsRelative->click();
        t.TextUtf8->click();
        QVERIFY(t.PathsRelative->isChecked() && t.TextUtf8->isChecked() && !t.PathsAbsolute->isChecked());
        t.Extended->click();
        // All three options are now set in the form the window reports.
        QCOMPARE(t.Form(), (PlaylistForm{true, true, true}));
        p.closeSettings();
    }
    QCOMPARE(stored(dir, "Options", "PlaylistRelative"), std::string("1"));
    QCOMPARE(stored(dir, "Options", "PlaylistUtf8"), std::string("1"));
    QCOMPARE(stored(dir, "Options", "PlaylistExtended"), std::string("1"));
    Running again(dir);
    QCOMPARE(again.tools->Form(), (PlaylistForm{true, true, true}));
    QVERIFY(again.tools->TextUtf8->isChecked() && !again.tools->TextSystem->isChecked());
}

void SettingsTest::storedOptionsCountAsClicks() {
    TempDir dir;
    // The entry from an older place of the program is renewed with the current path.
    platform::RegisterAutostart(dir.file("autostart"), "Quavette", "/old/place/quavette");
    // With these keys stored, filling must act as if the boxes were clicked: the start-up entry is
    // rewritten for the current executable.
    dir.write("set.ini", "[Options]\r\nMinim=1\r\nSelNone=1\r\nStartUp=1\r\n");
    Running p(dir);
    QVERIFY(p.tools->Minim->isChecked() && p.tools->SelectNone->isChecked() && p.tools->StartUp->isChecked());
    const std::string entry = dir.read("autostart/Quavette.desktop");
    // Exec must name the current executable, quoted for a desktop entry, on a line of its own.
    QVERIFY2(entry.find("Exec=" + platform::ExecQuoted(platform::ExecutablePath()) + "\n") != std::string::npos,
             entry.c_str());
    // The older entry had no TryExec; the renewed one has, so the session ignores it once the
    // program is gone.
    QVERIFY2(entry.find("\nTryExec=" + platform::DesktopString(platform::ExecutablePath()) + "\n") != std::string::npos,
             entry.c_str());
    // Acting on the stored values writes them back unchanged.
    QCOMPARE(stored(dir, "Options", "StartUp"), std::string("1"));
    QCOMPARE(stored(dir, "Options", "Minim"), std::string("1"));
}

void SettingsTest::failedRegistrationStillFillsDrivesAndFolders() {
    TempDir dir;
    // A plain file named blocker stands where the start-up folder's parent must be, so the entry
    // cannot be written.
    dir.write("blocker", "a file where the autostart folder should be");
    dir.write("set.ini", "[Options]\r\nStartUp=1\r\nDrive0=1\r\n[Dirs]\r\nDir0=/music\r\nDir1=/more\r\n");
    FakeMessageBox box;
    {
        Running p(dir, {}, kDrives, dir.file("blocker/autostart"));
        // Exactly one error box, and the filling goes on: the tick stays, the main window is
        // shown, and the drives and folders are filled.
        QCOMPARE(box.shown.size(), std::size_t(1));
        QCOMPARE(box.shown[0].text, QString("Failed to set data for 'Quavette'"));
        QCOMPARE(box.shown[0].icon, MsgIcon::Error);
        QVERIFY(p.tools->StartUp->isChecked());
        QVERIFY(p.head->isVisible());
        // Drive0=1 ticks the first drive, "/".
        QCOMPARE(p.tools->DriveTicks(), (std::vector<bool>{true, false, false}));
        QCOMPARE(texts(p.tools->DirList), (QStringList{"/music", "/more"}));
        p.closeSettings();
    }
    // Nothing stored was lost by the close.
    QCOMPARE(stored(dir, "Dirs", "Dir1"), std::string("/more"));
    QCOMPARE(stored(dir, "Options", "Drive0"), std::string("1"));
}

void SettingsTest::startUpWritesAndRemovesTheEntry() {
    TempDir dir;
    FakeMessageBox box;
    Running p(dir);
    p.tools->show();
    // The click lands at x = 8, on the check box's indicator, as a user's click on the box would.
    QTest::mouseClick(p.tools->StartUp, Qt::LeftButton, {}, QPoint(8, p.tools->StartUp->height() / 2));
    QVERIFY(p.tools->StartUp->isChecked());
    QVERIFY(std::filesystem::exists(entryFile(dir)));
    const std::string entry = dir.read("autostart/Quavette.desktop");
    QVERIFY(entry.find("\nType=Application\n") != std::string::npos);
    // Exec must name the current executable, quoted as in the entry that
    // storedOptionsCountAsClicks checks.
    QVERIFY(entry.find("Exec=" + platform::ExecQuoted(platform::ExecutablePath()) + "\n") != std::string::npos);
    QCOMPARE(stored(dir, "Options", "StartUp"), std::string("1"));

    // Unticking removes the entry and stores "0".
    p.tools->StartUp->click();
    QVERIFY(!std::filesystem::exists(entryFile(dir)));
    QCOMPARE(stored(dir, "Options", "StartUp"), std::string("0"));
    // Unticking when there is no entry is no error.
    p.tools->StartUp->setChecked(true);
    p.tools->StartUp->click();
    QCOMPARE(stored(dir, "Options", "StartUp"), std::string("0"));
    // Neither the removal of a missing entry nor the other steps may bring up a message box.
    QVERIFY(box.shown.empty());
}

void SettingsTest::refusedRegistrationKeepsTheTickAndTheStoredValue() {
    TempDir dir;
    dir.write("blocker", "x");
    dir.write("set.ini", "[Options]\r\nStartUp=0\r\n");
    FakeMessageBox box;
    // Here the start-up place itself is a plain file, so writing the entry fails.
    Running p(dir, {}, kDrives, dir.file("blocker"));
    p.tools->StartUp->click();
    QCOMPARE(box.shown.size(), std::size_t(1));
    QCOMPARE(box.shown[0].text, QString("Failed to set data for 'Quavette'"));
    // After the failure the box stays ticked while set.ini keeps StartUp=0, so the window and the
    // file disagree after a refusal.
    QVERIFY(p.tools->StartUp->isChecked());
    QCOMPARE(stored(dir, "Options", "StartUp"), std::string("0"));
}

void SettingsTest::optionClicksWriteTheirKeys_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::newRow("Minim") << "Minim" << "Minim";
    QTest::newRow("SelectNone") << "SelectNone" << "SelNone";
}

void SettingsTest::optionClicksWriteTheirKeys() {
    QFETCH(QString, box);
    QFETCH(QString, key);
    TempDir dir;
    Running p(dir);
    QCheckBox* b = box == "Minim" ? p.tools->Minim : p.tools->SelectNone;
    // Nothing is written by filling alone, so the key starts missing.
    QCOMPARE(stored(dir, "Options", key.toStdString()), std::string("<missing>"));
    // Each click writes its key at once, without a close: first "1", then "0".
    b->click();
    QCOMPARE(stored(dir, "Options", key.toStdString()), std::string("1"));
    b->click();
    QCOMPARE(stored(dir, "Options", key.toStdString()), std::string("0"));
    // Neither the other option nor anything of the window is written by the click.
    QCOMPARE(stored(dir, "Options", "MP3"), std::string("<missing>"));
}

void SettingsTest::driveListClickWritesEveryDriveKey() {
    TempDir dir;
    dir.write("set.ini", "[Options]\r\nDrive0=1\r\n");
    Running p(dir);
    p.tools->show();
    TCheckListBox* list = p.tools->DriveList;
    // The rectangle of the third row, so the click can be aimed inside its tick box.
    const QRect row = list->visualRect(list->model()->index(2, 0));
    // A click on the tick box of the third drive.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 10, row.center().y()));
    QVERIFY(list->ticked(2));
    QCOMPARE(stored(dir, "Options", "Drive0"), std::string("1"));
    // Every drive is written on one click, so Drive1 appears as "0" although set.ini had no Drive1
    // key.
    QCOMPARE(stored(dir, "Options", "Drive1"), std::string("0"));
    QCOMPARE(stored(dir, "Options", "Drive2"), std::string("1"));
}

void SettingsTest::directoriesDisableTheDriveListKeepingTicks() {
    TempDir dir;
    dir.write("set.ini", "[Options]\r\nDrive1=1\r\n");
    Running p(dir);
    // Directories turns the drive list off, and Disk drives turns it back on.
    p.tools->Direcs->click();
    QVERIFY(!p.tools->DriveList->isEnabled());
    p.tools->Drives->click();
    QVERIFY(p.tools->DriveList->isEnabled());
    // Disabling the list leaves its ticks as they were: only Drive1 is ticked.
    QCOMPARE(p.tools->DriveTicks(), (std::vector<bool>{false, true, false}));
}

void SettingsTest::folderPickerShowsAndHides() {
    TempDir dir;
    Running p(dir);
    TTools& t = *p.tools;
    // Two rounds make sure the button toggles repeatedly rather than only once.
    for (int round = 0; round < 2; ++round) {
        t.btnAdd->click();
        QCOMPARE(t.btnAdd->text(), QString("Hide"));
        QVERIFY(t.STV->isVisibleTo(&t) && t.Edit3->isVisibleTo(&t) && t.Button3->isVisibleTo(&t));
        // While the picker is shown, the Delete button is disabled; it is enabled again when the
        // picker hides.
        QVERIFY(!t.btnDel->isEnabled());
        t.btnAdd->click();
        QCOMPARE(t.btnAdd->text(), QString("Show"));
        QVERIFY(!t.STV->isVisibleTo(&t) && !t.Edit3->isVisibleTo(&t) && !t.Button3->isVisibleTo(&t));
        QVERIFY(t.btnDel->isEnabled());
    }
}

void SettingsTest::plusAddsTheTextUnchanged() {
    TempDir dir;
    Running p(dir);
    TTools& t = *p.tools;
    t.btnAdd->click();
    // Edit3 is still empty here, and the empty text is added as it is.
    t.Button3->click();  // empty
    t.Edit3->setText("  /not/there  ");
    t.Button3->click();
    t.Button3->click();  // the same again
    // Button3 adds the text exactly as typed: no trimming, no check that the folder exists, and no
    // removal of duplicates.
    QCOMPARE(texts(t.DirList), (QStringList{"", "  /not/there  ", "  /not/there  "}));
    QCOMPARE(t.DirFolders(), (std::vector<std::string>{"", "  /not/there  ", "  /not/there  "}));
}

void SettingsTest::deleteRemovesTheSelectedFolder() {
    TempDir dir;
    dir.write("set.ini", "[Dirs]\r\nDir0=/a\r\nDir1=/b\r\nDir2=/c\r\n");
    Running p(dir);
    TTools& t = *p.tools;
    // With no selection, Delete does nothing.
    t.btnDel->click();  // nothing selected
    QCOMPARE(t.DirList->count(), 3);
    t.DirList->item(1)->setSelected(true);
    t.btnDel->click();
    QCOMPARE(texts(t.DirList), (QStringList{"/a", "/c"}));
    // The Del key works while the picker is shown and the button is disabled.
    t.btnAdd->click();
    QVERIFY(!t.btnDel->isEnabled());
    t.DirList->clearSelection();
    t.DirList->item(0)->setSelected(true);
    // The Del key on the list deletes the selected folder even while the Delete button is
    // disabled.
    QTest::keyClick(t.DirList, Qt::Key_Delete);
    QCOMPARE(texts(t.DirList), (QStringList{"/c"}));
}

void SettingsTest::folderTreeShowsFoldersAndFillsEdit3() {
    TempDir dir;
    // Writing the files also creates the music and album folders; live is made separately, so
    // music holds two folders and one file.
    dir.write("music/album/01.mp3", "x");
    dir.write("music/notes.txt", "x");
    std::filesystem::create_directories(dir.path() / "music" / "live");
    Running p(dir);
    TTools& t = *p.tools;
    auto* model = qobject_cast<QFileSystemModel*>(t.STV->model());
    QVERIFY(model);
    const QString music = QString::fromStdString(dir.file("music"));
    // The tree is a QFileSystemModel, which loads folder contents in the background; fetchMore
    // starts loading and QTRY_COMPARE waits for the rows to arrive.
    const QModelIndex parent = model->index(music);
    QVERIFY(parent.isValid());
    model->fetchMore(parent);
    // Only folders are listed, so notes.txt does not count.
    QTRY_COMPARE(model->rowCount(parent), 2);  // album and live, no files
    QStringList names;
    for (int r = 0; r < model->rowCount(parent); ++r) names << model->fileName(model->index(r, 0, parent));
    // Sorted first, since the order in which the model lists rows is not fixed.
    names.sort();
    QCOMPARE(names, (QStringList{"album", "live"}));
    // The tree starts at the file system root.
    QCOMPARE(model->filePath(model->index(0, 0, QModelIndex())), QString("/"));

    t.btnAdd->click();
    // Choosing a folder in the tree puts its full path into Edit3, and "+" adds that path.
    t.STV->setCurrentIndex(model->index(music + "/album"));
    QCOMPARE(t.Edit3->text(), music + "/album");
    t.Button3->click();
    QCOMPARE(t.DirFolders(), (std::vector<std::string>{dir.file("music/album")}));
    // Clearing the selection empties Edit3 again.
    t.STV->clearSelection();
    QCOMPARE(t.Edit3->text(), QString());
}

void SettingsTest::closingStoresExactlyTheListedFolders() {
    TempDir dir;
    dir.write("set.ini", "[Dirs]\r\nDir0=/a\r\nDir1=/b\r\nDir2=/c\r\nDir3=/d\r\nDir4=/e\r\n");
    Running p(dir);
    // Deleting the first row three times removes /a, /b and /c, leaving /d and /e.
    for (int i = 0; i < 3; ++i) {
        p.tools->DirList->item(0)->setSelected(true);
        p.tools->btnDel->click();
    }
    p.closeSettings();
    TIniFile ini(dir.file("set.ini"));
    std::vector<std::string> lines;
    ini.ReadSectionValues("Dirs", lines);
    // The close numbers the remaining folders from Dir0 again, and Dir2 to Dir4 are gone, so no
    // stale entries remain.
    QCOMPARE(lines, (std::vector<std::string>{"Dir0=/d", "Dir1=/e"}));
}

void SettingsTest::storedTextThatIsNotUtf8SurvivesAClose() {
    TempDir dir;
    // Bytes that are not valid UTF-8, in an option and in a folder.
    dir.write("set.ini", "[Options]\r\nCaptionLeft=Caf\xe9\r\n[Dirs]\r\nDir0=/m\xfcsic\r\n");
    {
        Running p(dir);
        p.closeSettings();
    }
    // A close with no changes writes both values back byte for byte.
    QCOMPARE(stored(dir, "Options", "CaptionLeft"), std::string("Caf\xe9"));
    QCOMPARE(stored(dir, "Dirs", "Dir0"), std::string("/m\xfcsic"));
}

void SettingsTest::restartShowsWhatWasSet() {
    TempDir dir;
    {
        Running p(dir);
        TTools& t = *p.tools;
        // setChecked sends no click, yet the ticks are stored, so the close writes what the boxes
        // show.
        t.MP3->setChecked(true);
        t.KAR->setChecked(true);
        t.DriveList->setTicked(0, true);
        t.Edit2->setText("Chill");
        pick(t.ColorBox3, "Navy");
        t.btnAdd->click();
        t.Edit3->setText("/srv/music");
        t.Button3->click();
        // Minim is written at the click; Direcs only changes the scan location, which is not
        // stored.
        t.Minim->click();
        t.Direcs->click();
        p.closeSettings();
        // The close hides the Settings window.
        QVERIFY(!t.isVisible());
    }
    Running again(dir);
    TTools& t = *again.tools;
    // MP3 is ticked at a first start anyway, so only KAR at position 5 differs from the
    // first-start ticks.
    FileKindTicks kinds = FirstStartKinds();
    kinds[5] = true;  // KAR
    QCOMPARE(t.KindTicks(), kinds);
    QCOMPARE(t.DriveTicks(), (std::vector<bool>{true, false, false}));
    QCOMPARE(Frame(again.head, Side::Right)->title(), QString("Chill"));
    QCOMPARE(t.ColorBox3->currentText(), QString("Navy"));
    QCOMPARE(texts(t.DirList), (QStringList{"/srv/music"}));
    QVERIFY(t.Minim->isChecked());
    // The scan location is not stored: every start begins with Disk drives.
    QVERIFY(t.Drives->isChecked() && t.DriveList->isEnabled());
}

void SettingsTest::refusedWriteOnCloseIsReported() {
    TempDir dir;
    // The program folder does not exist, so set.ini cannot be written there.
    const std::string missing = dir.file("gone") + "/";  // no such folder: set.ini cannot be written
    // Nor in the user's configuration folder, where the settings then go: a file is in its way.
    dir.write("plain", "x");
    // The configuration folder is directed to a plain file, so the fallback write fails as well.
    UnusableConfigFolder config(dir.file("plain"));
    FakeMessageBox box;
    Running p(dir, missing);
    p.tools->show();
    p.tools->MP3->setChecked(true);
    p.tools->close();
    // A failed write does not keep the window open.
    QVERIFY(!p.tools->isVisible());
    QCOMPARE(box.shown.size(), std::size_t(1));
    // The message names the fallback path in the configuration folder, not the program folder.
    QCOMPARE(box.shown[0].text, QString::fromStdString("Unable to write to " + dir.file("plain") + "/quavette/set.ini."));
}

// A caption or a folder is one set.ini value: a pasted line break (or one in a folder's name)
// must not keep the window from storing, nor cut the stored folder list short.
void SettingsTest::lineBreaksComeInAsSpaces() {
    TempDir dir;
    FakeMessageBox box;
    {
        Running p(dir);
        TTools& t = *p.tools;
        t.show();
        t.Edit1->selectAll();
        // insert() puts the line break into the text, as a paste would.
        t.Edit1->insert("My\nmusic");
        QCOMPARE(Frame(p.head, Side::Left)->title(), QString("My music"));
        t.btnAdd->click();
        // "\r\n" becomes two spaces, one for each character, as the list shows.
        t.Edit3->setText("/a\r\nb");
        t.Button3->click();
        t.Edit3->setText("/after");
        t.Button3->click();
        QCOMPARE(texts(t.DirList), (QStringList{"/a  b", "/after"}));
        t.close();
    }
    // No message box: the captions and folders, line breaks replaced, could all be stored.
    QCOMPARE(box.shown.size(), std::size_t(0));
    QCOMPARE(stored(dir, "Options", "CaptionLeft"), std::string("My music"));
    // Dir1 holds the second folder, so the line break did not cut the list short.
    QCOMPARE(stored(dir, "Dirs", "Dir1"), std::string("/after"));
}

// QTEST_MAIN provides main(), which creates the application object the widgets need and runs every
// test slot. The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
