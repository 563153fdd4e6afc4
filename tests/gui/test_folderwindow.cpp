/*
 * Tests the folder window that the main window's Create command opens: a drive box, a folder list,
 * a file list filtered by the kinds ticked in Settings, and an OK button that writes PlayList.m3u
 * and opens a name window. Each test builds a Running fixture on a temporary program folder, ticks
 * kinds, triggers newAction and finds the new TForm1 by comparing the main window's children
 * before and after. The window follows the process's current folder, as the last-left test shows,
 * so tests that open one hold a KeepCurrentFolder. Tests that expect a message hold a
 * FakeMessageBox and read what it recorded.
 */
#include "TempDir.h"
#include "kit/CheckListBox.h"
#include "kit/FontLook.h"
#include "kit/WinColor.h"
#include "app/main.h"
#include "finder/Finder.h"
#include "gui/Fakes.h"
#include "gui/MainWindowControls.h"
#include "gui/FolderTestSupport.h"
#include "platform/Platform.h"
#include "windows/FolderControls.h"
#include "windows/dlg.h"
#include "windows/path.h"
#include "windows/tool.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <filesystem>

using namespace quavette;
using namespace quavette::testing;
using quavette::testing::FakeMessageBox;
using quavette::testing::KeepCurrentFolder;
using quavette::testing::TempDir;
using quavette::testing::Texts;
namespace fs = std::filesystem;

namespace {

// The main window with a Settings window whose eight kind boxes the test ticks.
struct Running {
    // head is built on the temporary folder, and tools is parented to it and shares its program.
    // Any kind box the tools window left null gets a plain checkbox, so tick() and the tests'
    // index arrays never reach a null box.
    explicit Running(const TempDir& exe) : head(exe.dir()), tools(&head, head.program()) {
        QCheckBox** boxes[] = {&tools.MP3, &tools.WMA, &tools.WAV, &tools.MID,
                               &tools.MIDI, &tools.KAR, &tools.VOC, &tools.SND};
        for (QCheckBox** b : boxes)
            if (!*b) *b = new QCheckBox(&tools);
        head.setTools(&tools);
    }
    // Every box in KindBoxes is cleared first, so tick({}) leaves no kind ticked. An open window
    // sees the change only after a later Create refills the pattern list, as okStartsDisabled and
    // samePatternsAgain show.
    void tick(std::initializer_list<QCheckBox*> boxes) {
        for (QCheckBox* b : tools.KindBoxes) b->setChecked(false);
        for (QCheckBox* b : boxes) b->setChecked(true);
    }
    // Runs the Create command and gives the folder window it opened, if any.
    TForm1* create() {
        // The snapshot lets the one window made by this Create be told apart from earlier ones. It
        // gives null when Create refuses, such as when no kind is ticked.
        const auto before = head.findChildren<TForm1*>();
        Action(head, "newAction")->trigger();
        for (TForm1* f : head.findChildren<TForm1*>())
            if (!before.contains(f)) return f;
        return nullptr;
    }
    // The folder window moved to a folder and painted, as the user sees it.
    TForm1* createAt(const std::string& folder) {
        TForm1* f = create();
        if (!f) return nullptr;
        // The paint is what applies the kind mask and the stored look, so without it the file list
        // could still show the previous pattern.
        f->DirectoryListBox1->SetDirectory(folder);
        f->FormPaint();
        return f;
    }

    // head is declared before tools, so it is built first and can be handed to tools as its
    // parent.
    Thead head;
    TTools tools;
};

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data feeds its rows, one run per
// row, to the slot of the same name through QFETCH.
class FolderWindowTest : public QObject {
    Q_OBJECT
private slots:
    void noKindTickedShowsTheMessageAndNoWindow();
    void windowStandsAsDesigned();
    void controlsStandWhereTheyBelong_data();
    void controlsStandWhereTheyBelong();
    void theLabelShowsItsWholeText_data();
    void theLabelShowsItsWholeText();
    void maskFollowsTheTickedKinds_data();
    void maskFollowsTheTickedKinds();
    void eachCreateOpensAFreshWindow();
    void okStartsDisabledAndFollowsTheListedFiles();
    void okWritesThePlaylistInListOrderAndOpensTheNameWindow();
    void okTwiceOnOneFolderReplacesThePlaylist();
    void aFolderNamedAfterItsFirstFileKeepsItsOwnPath();
    void folderItemsStayOutOfThePlaylist();
    void aFailedWriteIsReportedAndTheWindowStays();
    void theWindowIsOwnedByTheMainWindow();
    void enterIsOkAndEscapeCloses_data();
    void enterIsOkAndEscapeCloses();
    void enterOnTheFolderListOpensTheFolder();
    void paintAppliesTheStoredLook();
    void aRealPaintReadsTheLookAndTheMask();
    void samePatternsAgainDoNotReRead();
    void aNewWindowOpensWhereTheLastWasLeft();
    void theRootFolderGivesTheRootAsNewDir();
    void theWholeWayFromCreateToAStoredEntry();
};

// With nothing ticked, Create shows exactly one error box with a single OK button and leaves no
// TForm1 behind.
void FolderWindowTest::noKindTickedShowsTheMessageAndNoWindow() {
    TempDir exe;
    FakeMessageBox box;
    Running p(exe);
    p.tick({});
    QVERIFY(p.create() == nullptr);
    QCOMPARE(box.shown.size(), std::size_t{1});
    QCOMPARE(box.shown[0].text, QString::fromUtf8("Выберите типы файлов для поиска!"));
    QCOMPARE(box.shown[0].icon, MsgIcon::Error);
    QCOMPARE(box.shown[0].buttons, MsgButtons::Ok);
    QVERIFY(p.head.findChildren<TForm1*>().isEmpty());
}

// The window is not modal, so the main window stays enabled while it is open. The disabled text
// colour must differ from black so that a disabled OK looks disabled.
void FolderWindowTest::windowStandsAsDesigned() {
    KeepCurrentFolder keep;
    TempDir exe;
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.create();
    QVERIFY(f);
    QVERIFY(f->isVisible());
    QVERIFY(f->isWindow());
    QVERIFY(!f->isModal());
    QCOMPARE(f->windowTitle(), QString("Select directory"));
    QCOMPARE(f->size(), QSize(485, 249));
    QCOMPARE(f->Label1->text(), QString("Specify a directory, in which the musical files are settle down"));
    QVERIFY(f->Label1->font().bold());
    QCOMPARE(f->BitBtn1->text(), QString("OK"));
    QVERIFY(f->BitBtn1->font().bold());
    QVERIFY(!f->BitBtn1->icon().isNull());
    QCOMPARE(f->BitBtn1->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
    QVERIFY(f->BitBtn1->palette().color(QPalette::Disabled, QPalette::ButtonText) != QColor(Qt::black));
    QVERIFY(p.head.isEnabled());
}

// Each row pairs a control name with its rectangle in the 485 by 249 design.
void FolderWindowTest::controlsStandWhereTheyBelong_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("DriveComboBox1") << "DriveComboBox1" << QRect(8, 24, 225, 19);
    QTest::newRow("DirectoryListBox1") << "DirectoryListBox1" << QRect(8, 48, 229, 193);
    QTest::newRow("FileListBox1") << "FileListBox1" << QRect(248, 24, 229, 185);
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(248, 216, 229, 25);
}

void FolderWindowTest::controlsStandWhereTheyBelong() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    KeepCurrentFolder keep;
    TempDir exe;
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.create();
    // The names array is parallel to controls. A row whose name matched no entry would compare
    // nothing and pass.
    const QWidget* controls[] = {f->DriveComboBox1, f->DirectoryListBox1, f->FileListBox1, f->BitBtn1};
    const char* names[] = {"DriveComboBox1", "DirectoryListBox1", "FileListBox1", "BitBtn1"};
    for (std::size_t i = 0; i < 4; ++i)
        if (name == names[i]) QCOMPARE(controls[i]->geometry(), geometry);
}

// The rows sit around the design's 8 points, one well above it and one below.
void FolderWindowTest::theLabelShowsItsWholeText_data() {
    QTest::addColumn<int>("points");
    QTest::newRow("design size") << 8;
    QTest::newRow("a large font") << 14;
    QTest::newRow("a tiny font") << 5;
}

void FolderWindowTest::theLabelShowsItsWholeText() {
    QFETCH(int, points);
    KeepCurrentFolder keep;
    TempDir exe;
    // set.ini is written with CRLF line ends and only the left font height, so everything else
    // keeps its default.
    exe.write("set.ini", "[Options]\r\nFontHeightLeft=" + std::to_string(points) + "\r\n");
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.create();
    f->FormPaint();
    const QRect r = f->Label1->geometry();
    const QFontMetrics fm(f->Label1->font());
    // The label must fit its text but need not be wider than the window. At 14 points the text may
    // be wider than 485, and then a width of 485 is enough.
    QVERIFY(r.width() >= std::min(485, fm.horizontalAdvance(f->Label1->text())));
    QVERIFY(r.height() >= fm.height());
    QVERIFY(r.left() >= 0 && r.right() < 485);
    QCOMPARE(r.top(), 6);
    // The design rectangle is 348 by 13 at (69, 6), so its centre x is (69 + 416) / 2 = 242.
    // Centring is only checked when the label is narrower than 485 - 138 = 347, where there is
    // room on both sides.
    QVERIFY(r.width() >= 348 && r.height() >= 13);
    // Around the design's centre, unless the window's edge is in the way.
    if (r.width() < 485 - 2 * 69) QVERIFY(std::abs(r.center().x() - QRect(69, 6, 348, 13).center().x()) <= 1);
}

// ticked holds indexes into the boxes array, in the kind order MP3, WMA, WAV, MID, MIDI, KAR, VOC,
// SND. The mask keeps that order whatever the tick order, so {7, 2} gives "*.wav;*.snd". The MID
// row shows that *.mid does not pick up e.midi.
void FolderWindowTest::maskFollowsTheTickedKinds_data() {
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("only MP3") << QList<int>{0} << "*.mp3" << QStringList{"a.mp3"};
    QTest::newRow("WAV and SND, in kind order") << QList<int>{7, 2} << "*.wav;*.snd" << QStringList{"c.wav", "h.snd"};
    QTest::newRow("MID but not MIDI") << QList<int>{3} << "*.mid" << QStringList{"d.mid"};
    QTest::newRow("all eight") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << "*.mp3;*.wma;*.wav;*.mid;*.midi;*.kar;*.voc;*.snd"
                               << QStringList{"a.mp3", "b.wma", "c.wav", "d.mid", "e.midi", "f.kar", "g.voc", "h.snd"};
}

void FolderWindowTest::maskFollowsTheTickedKinds() {
    QFETCH(QList<int>, ticked);
    QFETCH(QString, mask);
    QFETCH(QStringList, listed);
    KeepCurrentFolder keep;
    TempDir exe, music;
    // One file per kind, plus z.txt, which no mask may list.
    for (const char* n : {"a.mp3", "b.wma", "c.wav", "d.mid", "e.midi", "f.kar", "g.voc", "h.snd", "z.txt"})
        music.write(n, "x");
    Running p(exe);
    QCheckBox* boxes[] = {p.tools.MP3, p.tools.WMA, p.tools.WAV, p.tools.MID,
                          p.tools.MIDI, p.tools.KAR, p.tools.VOC, p.tools.SND};
    // All boxes are cleared, then only the row's indexes are set directly.
    p.tick({});
    for (int i : ticked) boxes[i]->setChecked(true);
    TForm1* f = p.createAt(music.path().string());
    QVERIFY(f);
    QCOMPARE(QString::fromStdString(f->FileListBox1->Mask()), mask);
    QCOMPARE(Texts(*f->FileListBox1), listed);
}

// A second Create opens a second window and leaves the first one open and visible.
void FolderWindowTest::eachCreateOpensAFreshWindow() {
    KeepCurrentFolder keep;
    TempDir exe;
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* first = p.create();
    TForm1* second = p.create();
    QVERIFY(first && second && first != second);
    QVERIFY(first->isVisible() && second->isVisible());
}

// OK is enabled only while the file list holds at least one matching file.
void FolderWindowTest::okStartsDisabledAndFollowsTheListedFiles() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("Album/01.mp3", "x");
    fs::create_directories(music.file("Empty"));
    music.write("Texts/read.txt", "x");
    Running p(exe);
    p.tick({p.tools.MP3});
    // Opening on a folder without music: OK is off from the start.
    platform::SetCurrentDir(music.file("Empty"));
    TForm1* f = p.create();
    f->FormPaint();
    QVERIFY(!f->BitBtn1->isEnabled());

    f->DirectoryListBox1->SetDirectory(music.file("Album"));
    QVERIFY(f->BitBtn1->isEnabled());
    f->DirectoryListBox1->SetDirectory(music.file("Texts"));
    QVERIFY(!f->BitBtn1->isEnabled());
    f->DirectoryListBox1->SetDirectory(music.file("Album"));
    QVERIFY(f->BitBtn1->isEnabled());
    // Ticking another kind only matters once the window paints again.
    p.tick({p.tools.WAV});
    p.create()->close();
    f->FormPaint();
    QVERIFY(!f->BitBtn1->isEnabled());
}

// Owned windows stay above their owner and go down with it: on X the owner is named in the
// window's transient hint, which Qt sets for dialogs.
void FolderWindowTest::theWindowIsOwnedByTheMainWindow() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("Album/a.mp3", "x");
    Running p(exe);
    // The main window must be shown and exposed so that it has a native window to name as the
    // transient parent.
    p.head.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.head));
    p.tick({p.tools.MP3});
    TForm1* f = p.createAt(music.file("Album"));
    QVERIFY(f);
    QCOMPARE(f->windowType(), Qt::Dialog);
    QCOMPARE(f->parentWidget(), &p.head);
    QVERIFY(f->windowHandle());
    QCOMPARE(f->windowHandle()->transientParent(), p.head.windowHandle());
    // A minimise box of its own, and no maximise box on a window of fixed size.
    QVERIFY(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(f->windowFlags() & Qt::WindowMaximizeButtonHint));

    // OK opens the name window as a dialog child of the folder window, so it is owned in the same
    // way one level down.
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    Tbot* bot = f->NameWindow();
    QVERIFY(bot);
    QCOMPARE(bot->windowType(), Qt::Dialog);
    QCOMPARE(bot->parentWidget(), f);
    QVERIFY(bot->windowHandle());
    QCOMPARE(bot->windowHandle()->transientParent(), f->windowHandle());
    QVERIFY(!(bot->windowFlags() & Qt::WindowMaximizeButtonHint));
}

// Each row sends one key to either the file list or OK and states whether OK ran and whether the
// window ended up closed.
void FolderWindowTest::enterIsOkAndEscapeCloses_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("onFileList");  // else on the OK button
    QTest::addColumn<bool>("ok");          // a playlist written and a name window opened
    QTest::addColumn<bool>("closed");
    QTest::newRow("Enter on the file list") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << true << true;
    QTest::newRow("Enter on OK") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true << true;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true << false << true;
    // Control held with Enter neither writes a playlist nor closes the window.
    QTest::newRow("Ctrl+Enter is no OK") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << false << false;
}

void FolderWindowTest::enterIsOkAndEscapeCloses() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, onFileList);
    QFETCH(bool, ok);
    QFETCH(bool, closed);
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("Album/a.mp3", "x");
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.createAt(music.file("Album"));
    QVERIFY(f->BitBtn1->isEnabled());
    // The key goes to the focused-looking target directly; the window decides what Enter or Escape
    // means there.
    QWidget* target = onFileList ? static_cast<QWidget*>(f->FileListBox1) : f->BitBtn1;
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // One flag covers both effects: OK both writes PlayList.m3u into the shown folder and opens
    // the name window.
    QCOMPARE(fs::exists(music.file("Album/PlayList.m3u")), ok);
    QCOMPARE(f->NameWindow() != nullptr, ok);
    QCOMPARE(f->isVisible(), !closed);
}

// Enter on a folder item opens that folder in both lists, not OK.
void FolderWindowTest::enterOnTheFolderListOpensTheFolder() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("Album/a.mp3", "x");
    music.write("Album/Live/b.mp3", "x");
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.createAt(music.file("Album"));
    QList<QListWidgetItem*> live = f->DirectoryListBox1->findItems("Live", Qt::MatchExactly);
    QCOMPARE(live.size(), 1);
    f->DirectoryListBox1->setCurrentItem(live.first());
    QTest::keyClick(f->DirectoryListBox1, Qt::Key_Return);
    QCOMPARE(f->FileListBox1->Directory(), music.file("Album/Live"));
    // The folder opened; no playlist was written on the way.
    QVERIFY(!fs::exists(music.file("Album/PlayList.m3u")));
    QVERIFY(f->isVisible());
    QVERIFY(!f->NameWindow());
}

// The list sorts without regard to case, so "C.mp3" comes after "b.mp3", and cover.jpg is filtered
// out. The playlist follows that list order. Each line is the folder path, a slash and the name,
// ended by CRLF. After OK the folder window hides, and the name window proposes the folder's last
// part, "Album".
void FolderWindowTest::okWritesThePlaylistInListOrderAndOpensTheNameWindow() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("Album/b.mp3", "x");
    music.write("Album/a.wav", "x");
    music.write("Album/C.mp3", "x");
    music.write("Album/cover.jpg", "x");
    Running p(exe);
    p.tick({p.tools.MP3, p.tools.WAV});
    TForm1* f = p.createAt(music.file("Album"));
    QCOMPARE(Texts(*f->FileListBox1), (QStringList{"a.wav", "b.mp3", "C.mp3"}));
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);

    const std::string dir = music.file("Album") + "/";
    QCOMPARE(f->NameWindow()->Folder(), dir);
    QCOMPARE(music.read("Album/PlayList.m3u"), dir + "a.wav\r\n" + dir + "b.mp3\r\n" + dir + "C.mp3\r\n");
    QVERIFY(!f->isVisible());
    Tbot* bot = f->NameWindow();
    QVERIFY(bot);
    QVERIFY(bot->isVisible());
    QCOMPARE(bot->parentWidget(), f);
    QCOMPARE(bot->Edit1->text(), QString("Album"));
}

// A second OK on the same folder rewrites the file rather than appending, so once a.mp3 is removed
// only b.mp3 remains.
void FolderWindowTest::okTwiceOnOneFolderReplacesThePlaylist() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("a.mp3", "x");
    music.write("b.mp3", "x");
    Running p(exe);
    p.tick({p.tools.MP3});
    p.createAt(music.path().string())->BitBtn1Click();
    QCOMPARE(music.read("PlayList.m3u"), music.dir() + "a.mp3\r\n" + music.dir() + "b.mp3\r\n");
    fs::remove(music.file("a.mp3"));
    p.createAt(music.path().string())->BitBtn1Click();
    QCOMPARE(music.read("PlayList.m3u"), music.dir() + "b.mp3\r\n");
}

// The folder's name begins with its only file's name. Folder() and the proposed title must still
// come from the whole folder path, giving "a.mp3 songs".
void FolderWindowTest::aFolderNamedAfterItsFirstFileKeepsItsOwnPath() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("a.mp3 songs/a.mp3", "x");
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.createAt(music.file("a.mp3 songs"));
    f->BitBtn1Click();
    QCOMPARE(f->NameWindow()->Folder(), music.file("a.mp3 songs") + "/");
    QCOMPARE(music.read("a.mp3 songs/PlayList.m3u"), music.file("a.mp3 songs") + "/a.mp3\r\n");
    QCOMPARE(f->NameWindow()->Edit1->text(), QString("a.mp3 songs"));
}

// Subfolders whose names fit the mask show in the file list in brackets, such as "[box.mp3]". They
// neither enable OK nor go into the playlist.
void FolderWindowTest::folderItemsStayOutOfThePlaylist() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("odd/live.mp3/inside.mp3", "x");
    music.write("odd/x.mp3", "x");
    fs::create_directories(music.file("onlyfolders/box.mp3"));
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.createAt(music.file("onlyfolders"));
    QCOMPARE(Texts(*f->FileListBox1), QStringList{"[box.mp3]"});
    QVERIFY(!f->BitBtn1->isEnabled());  // a folder alone is nothing to play
    f->DirectoryListBox1->SetDirectory(music.file("odd"));
    QCOMPARE(Texts(*f->FileListBox1), (QStringList{"[live.mp3]", "x.mp3"}));
    f->BitBtn1Click();
    QCOMPARE(music.read("odd/PlayList.m3u"), music.file("odd") + "/x.mp3\r\n");
}

// A directory sits where PlayList.m3u goes, so the write fails. The error names the full path and
// the system's reason, the window stays, and no name window is made.
void FolderWindowTest::aFailedWriteIsReportedAndTheWindowStays() {
    KeepCurrentFolder keep;
    FakeMessageBox box;
    TempDir exe, music;
    music.write("a.mp3", "x");
    music.write("PlayList.m3u/keep.txt", "x");  // a folder stands where the playlist goes
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.createAt(music.path().string());
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QCOMPARE(box.shown.size(), std::size_t{1});
    QCOMPARE(box.shown[0].icon, MsgIcon::Error);
    QCOMPARE(box.shown[0].text,
             QString::fromStdString("Cannot write \"" + music.file("PlayList.m3u") + "\": Is a directory."));
    QVERIFY(f->isVisible());
    QVERIFY(f->NameWindow() == nullptr);
    QVERIFY(f->findChildren<Tbot*>().isEmpty());

    // The user clears the way and tries again from the same window.
    fs::remove_all(music.file("PlayList.m3u"));
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    // The count is still one, so the retry raised no second message. It wrote the file and opened
    // the name window.
    QCOMPARE(box.shown.size(), std::size_t{1});
    QCOMPARE(music.read("PlayList.m3u"), music.dir() + "a.mp3\r\n");
    QVERIFY(f->NameWindow() != nullptr);
}

// Colours are stored as numbers with red in the low byte: 255 shows as red, 16711680 as blue,
// 32768 as (0, 128, 0) and 8421504 as grey. The left font and colour go to the drive box, the
// folder list and the label. The right ones go to the file list, and BackColor goes to the window.
void FolderWindowTest::paintAppliesTheStoredLook() {
    KeepCurrentFolder keep;
    TempDir exe;
    exe.write("set.ini",
              "[Options]\r\nFontLeft=DejaVu Serif\r\nFontHeightLeft=12\r\nFontColorLeft=255\r\nFontCharsetLeft=204\r\n"
              "FontRight=DejaVu Sans Mono\r\nFontHeightRight=10\r\nFontColorRight=16777215\r\nFontCharsetRight=0\r\n"
              "BackColor=8421504\r\nLeftColor=16711680\r\nRightColor=32768\r\n");
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.create();
    f->FormPaint();
    for (QWidget* w : {static_cast<QWidget*>(f->DriveComboBox1), static_cast<QWidget*>(f->DirectoryListBox1)}) {
        QCOMPARE(w->font().family(), QString("DejaVu Serif"));
        QCOMPARE(w->font().pointSize(), 12);
        // FontOf and BackColor return the stored numbers, which a Qt font or palette alone would
        // not keep.
        QCOMPARE(FontOf(w).color, 255);
        QCOMPARE(FontOf(w).charset, 204);
        QCOMPARE(BackColor(w), 16711680);
    }
    QCOMPARE(f->DirectoryListBox1->palette().color(QPalette::Base), QColor(Qt::blue));
    QCOMPARE(f->DirectoryListBox1->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(f->DriveComboBox1->palette().color(QPalette::Button), QColor(Qt::blue));
    QCOMPARE(f->DriveComboBox1->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(f->Label1->font().family(), QString("DejaVu Serif"));
    QCOMPARE(f->Label1->font().pointSize(), 12);
    QCOMPARE(FontOf(f->Label1).charset, 204);
    QCOMPARE(f->Label1->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    QVERIFY(f->Label1->font().bold());
    QCOMPARE(f->FileListBox1->font().family(), QString("DejaVu Sans Mono"));
    QCOMPARE(f->FileListBox1->font().pointSize(), 10);
    QCOMPARE(FontOf(f->FileListBox1).charset, 0);
    QCOMPARE(f->FileListBox1->palette().color(QPalette::Text), QColor(Qt::white));
    QCOMPARE(f->FileListBox1->palette().color(QPalette::Base), QColor(0, 128, 0));
    QCOMPARE(f->palette().color(QPalette::Window), QColor(128, 128, 128));
}

// A real paint event, not a direct FormPaint call, must apply the mask and the look. Without
// set.ini the window background is black.
void FolderWindowTest::aRealPaintReadsTheLookAndTheMask() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("a.mp3", "x");
    music.write("b.wav", "x");
    Running p(exe);
    p.tick({p.tools.WAV});
    TForm1* f = p.create();
    f->DirectoryListBox1->SetDirectory(music.path().string());
    QVERIFY(QTest::qWaitForWindowExposed(f));
    f->repaint();
    QCOMPARE(f->FileListBox1->Mask(), std::string("*.wav"));
    QCOMPARE(Texts(*f->FileListBox1), QStringList{"b.wav"});
    QCOMPARE(f->palette().color(QPalette::Window), QColor(Qt::black));
    // Another program's change, as the main window notices it.
    exe.write("set.ini", "[Options]\r\nBackColor=255\r\nRightColor=65535\r\n");
    QVERIFY(p.head.catchUpWithDisk());
    f->repaint();
    QCOMPARE(f->palette().color(QPalette::Window), QColor(Qt::red));
    QCOMPARE(f->FileListBox1->palette().color(QPalette::Base), QColor(Qt::yellow));
}

// While the pattern list is unchanged, a paint does not re-read the folder, so b.mp3, written
// later, stays unlisted.
void FolderWindowTest::samePatternsAgainDoNotReRead() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("a.mp3", "x");
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.createAt(music.path().string());
    QCOMPARE(Texts(*f->FileListBox1), QStringList{"a.mp3"});
    music.write("b.mp3", "x");
    f->FormPaint();
    QCOMPARE(Texts(*f->FileListBox1), QStringList{"a.mp3"});
    // The next Create command refills the pattern list; the next paint re-reads.
    p.tick({p.tools.MP3, p.tools.WAV});
    p.create()->close();
    f->FormPaint();
    QCOMPARE(f->FileListBox1->Mask(), std::string("*.mp3;*.wav"));
    QCOMPARE(Texts(*f->FileListBox1), (QStringList{"a.mp3", "b.mp3"}));
    // So does a scan, which fills the same list of the finder.
    music.write("c.wav", "x");
    // The scan is given one empty folder.
    fs::create_directory(exe.file("empty"));
    p.tick({p.tools.WAV});
    {
        // The box lives only for the scan. QTRY_COMPARE polls until the completion message
        // appears, so the scan may finish later through the event loop.
        FakeMessageBox box;
        p.tools.Direcs->setChecked(true);
        p.tools.DirList->addItem(QString::fromStdString(exe.file("empty")));
        Button(p.head, "btnScan")->click();
        QTRY_COMPARE(box.shown.size(), std::size_t{1});
        QCOMPARE(box.shown[0].text, QString("Searching complete!"));
    }
    // With only WAV ticked at the scan, the refilled list gives *.wav, and the paint re-reads to
    // show c.wav alone.
    f->FormPaint();
    QCOMPARE(Texts(*f->FileListBox1), QStringList{"c.wav"});
}

void FolderWindowTest::aNewWindowOpensWhereTheLastWasLeft() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    fs::create_directories(music.file("Rock/Live"));
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* first = p.createAt(music.file("Rock"));
    // Rock has one subfolder, so the item just past the path levels is "Live".
    first->DirectoryListBox1->OpenItem(first->DirectoryListBox1->LevelCount());  // "Live"
    first->close();
    // Closing the first window leaves the current folder at Rock/Live, and the next window opens
    // there in both lists.
    TForm1* second = p.create();
    QCOMPARE(second->DirectoryListBox1->Directory(), music.file("Rock/Live"));
    QCOMPARE(second->FileListBox1->Directory(), music.file("Rock/Live"));
    QCOMPARE(platform::CurrentDir(), music.file("Rock/Live"));
}

// At the root, the path has one level, the drive box and file list show "/", and no title is
// proposed because "/" has no last part to name.
void FolderWindowTest::theRootFolderGivesTheRootAsNewDir() {
    // The root itself is not written to by a test; what it would hand over and write is.
    KeepCurrentFolder keep;
    TempDir exe;
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.createAt("/");
    QCOMPARE(f->DirectoryListBox1->LevelCount(), 1);
    QCOMPARE(f->FileListBox1->Directory(), std::string("/"));
    QCOMPARE(f->DriveComboBox1->Drive(), std::string("/"));
    QCOMPARE(ProposedTitle("/"), std::string());
}

// QPointer turns null once its object is deleted. Posting and running DeferredDelete events makes
// any deleteLater take effect before the checks.
void FolderWindowTest::theWholeWayFromCreateToAStoredEntry() {
    KeepCurrentFolder keep;
    TempDir exe, music;
    music.write("Jazz/take five.mp3", "x");
    Running p(exe);
    p.tick({p.tools.MP3});
    TForm1* f = p.createAt(music.file("Jazz"));
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QPointer<Tbot> bot = f->NameWindow();
    QPointer<TForm1> form = f;
    QTest::mouseClick(bot->SpeedButton2, Qt::LeftButton);
    QTest::mouseClick(bot->BitBtn1, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(bot.isNull());
    QVERIFY(form.isNull());
    // The stored entry appears in the right list with the folder's name as title and the folder
    // path ending in a slash.
    QCOMPARE(List(p.head, Side::Right)->count(), 1);
    QCOMPARE(List(p.head, Side::Right)->title(0), QString("Jazz"));
    QCOMPARE(p.head.entries(Side::Right)[0].folder, music.file("Jazz") + "/");
    // A fresh main window on the same program folder shows the same entry, so the entry was
    // written to disk and not just held in memory.
    Thead again(exe.dir());
    QCOMPARE(List(again, Side::Right)->count(), 1);
    QCOMPARE(List(again, Side::Right)->title(0), QString("Jazz"));
    QCOMPARE(again.entries(Side::Right)[0].folder, music.file("Jazz") + "/");
}

// QTEST_MAIN supplies main() and the application object. The moc include is needed because
// Q_OBJECT classes are declared in this .cpp.
QTEST_MAIN(FolderWindowTest)
#include "test_folderwindow.moc"
