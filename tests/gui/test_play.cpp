/*
 * Tests the PLAY button of the main window. Each test writes a set.ini catalogue into a temporary
 * folder, builds the window and its tools through Running, and ticks entries through the on-screen
 * lists. It then clicks btnPlay and compares the (playlist, folder) pairs the opener receives with
 * what is expected. The cases cover the order entries are opened in, the choice between .m3u8 and
 * .m3u, the effect of the SelectNone and Minim option boxes on ticks and on the window, and the
 * single error message that names every playlist that failed to open.
 */
#include "TempDir.h"
#include "kit/CheckListBox.h"
#include "app/main.h"
#include "gui/Fakes.h"
#include "gui/MainWindowControls.h"
#include "windows/tool.h"

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace quavette;
using namespace quavette::testing;
using quavette::testing::FakeMessageBox;
using quavette::testing::RecordingOpener;
using quavette::testing::TempDir;
using Call = RecordingOpener::Call;

namespace {

// Three entries on each side: /l0/ /l1/ /l2/ on the left, /r0/ ... on the right, /s0/ ... scanned.
const char* const kCatalogue =
    "[list2]\r\nl0=/l0/\r\nl1=/l1/\r\nl2=/l2/\r\n[edit1]\r\nl1=L0\r\nl2=L1\r\nl3=L2\r\n"
    "[list3]\r\nl0=/r0/\r\nl1=/r1/\r\nl2=/r2/\r\n[edit2]\r\nl1=R0\r\nl2=R1\r\nl3=R2\r\n"
    "[Common]\r\nl0=/s0/\r\nl1=/s1/\r\nl2=/s2/\r\n[CommonTitles]\r\nl1=S0\r\nl2=S1\r\nl3=S2\r\n";

// The window is built before the tools, which take a pointer to it. The drive source returns an
// empty list and the start-up place is a file inside the test folder. The members are destroyed in
// reverse order, so the tools go before the window.
struct Running {
    explicit Running(const TempDir& dir) {
        head = std::make_unique<Thead>(dir.dir());
        tools = std::make_unique<TTools>(head.get(), head->program());
        head->program().SetDriveSource([] { return std::vector<std::string>{}; });
        head->program().SetStartUpPlace(dir.file("autostart"));
        head->setTools(tools.get());
    }
    // Ticks as the user puts them: in the lists, which pass them to the catalogue.
    void tick(Side side, int i) { List(head, side)->setTicked(i, true); }
    // Ticks are read from the window's catalogue entries, not from the lists, so a check shows
    // what the catalogue itself holds.
    std::vector<bool> ticks(Side side) const {
        std::vector<bool> out;
        for (const Entry& e : head->entries(side)) out.push_back(e.ticked);
        return out;
    }
    std::unique_ptr<Thead> head;
    std::unique_ptr<TTools> tools;
};

// The call expected for a folder whose playlist is PlayList.m3u. The folder already ends in a
// slash, so "/l0/" gives {"/l0/PlayList.m3u", "/l0/"}.
Call played(const std::string& folder) { return {folder + "PlayList.m3u", folder}; }

}  // namespace

class PlayTest : public QObject {
    Q_OBJECT
private slots:
    void opensTickedEntriesLeftRightScannedTopToBottom();
    void opensTheUtf8PlaylistWhereTheFolderHoldsIt();
    void optionsDecideTicksAndWindow_data();
    void optionsDecideTicksAndWindow();
    void everythingIsPlayedBeforeTicksAreCleared();
    void driveRootGivesItsOwnPlaylist();
    void readsTheOptionBoxesNotTheFile();
    void playlistsThatCannotBeOpenedAreNamedOnceAfterTheOthers();
};

void PlayTest::opensTheUtf8PlaylistWhereTheFolderHoldsIt() {
    TempDir dir;
    dir.write("A/PlayList.m3u8", "x");
    dir.write("B/PlayList.m3u", "x");
    dir.write("set.ini", "[list2]\r\nl0=" + dir.dir() + "A/\r\nl1=" + dir.dir() + "B/\r\n[edit1]\r\nl1=A\r\nl2=B\r\n");
    Running p(dir);
    RecordingOpener opener;
    p.tick(Side::Left, 0);
    p.tick(Side::Left, 1);
    Button(p.head, "btnPlay")->click();
    QCOMPARE(opener.calls, (std::vector<Call>{{dir.dir() + "A/PlayList.m3u8", dir.dir() + "A/"}, played(dir.dir() + "B/")}));
}

void PlayTest::opensTickedEntriesLeftRightScannedTopToBottom() {
    TempDir dir;
    dir.write("set.ini", kCatalogue);
    Running p(dir);
    RecordingOpener opener;
    // Ticked in an order of their own; played in the catalogue's.
    p.tick(Side::Scanned, 2);
    p.tick(Side::Left, 2);
    p.tick(Side::Right, 1);
    p.tick(Side::Left, 0);
    p.tick(Side::Scanned, 0);
    Button(p.head, "btnPlay")->click();
    // Left comes first, then Right, then Scanned, each from top to bottom: l0, l2, r1, s0, s2. The
    // order the ticks were set in plays no part.
    QCOMPARE(opener.calls,
             (std::vector<Call>{played("/l0/"), played("/l2/"), played("/r1/"), played("/s0/"), played("/s2/")}));
}

// Each row sets the two option boxes and whether anything is ticked. The two rows with nothing
// ticked check that no playlist is opened and that minimising still follows the Minim box.
void PlayTest::optionsDecideTicksAndWindow_data() {
    QTest::addColumn<bool>("selectNone");
    QTest::addColumn<bool>("minim");
    QTest::addColumn<bool>("anyTicked");
    QTest::newRow("both off") << false << false << true;
    QTest::newRow("hide selection") << true << false << true;
    QTest::newRow("minimise") << false << true << true;
    QTest::newRow("both") << true << true << true;
    QTest::newRow("nothing ticked, minimise") << false << true << false;
    QTest::newRow("nothing ticked, both") << true << true << false;
}

void PlayTest::optionsDecideTicksAndWindow() {
    QFETCH(bool, selectNone);
    QFETCH(bool, minim);
    QFETCH(bool, anyTicked);
    TempDir dir;
    dir.write("set.ini", kCatalogue);
    Running p(dir);
    p.head->show();
    RecordingOpener opener;
    p.tools->SelectNone->setChecked(selectNone);
    p.tools->Minim->setChecked(minim);
    if (anyTicked) {
        p.tick(Side::Left, 1);
        p.tick(Side::Right, 0);
        p.tick(Side::Scanned, 2);
    }
    Button(p.head, "btnPlay")->click();
    QCOMPARE(opener.calls.size(), std::size_t(anyTicked ? 3 : 0));
    // Ticks survive only when something was played and SelectNone is off. In "both off", Left 1,
    // Right 0 and Scanned 2 stay ticked; in every other row all ticks end up false.
    const bool keep = anyTicked && !selectNone;
    QCOMPARE(p.ticks(Side::Left), (std::vector<bool>{false, keep, false}));
    QCOMPARE(p.ticks(Side::Right), (std::vector<bool>{keep, false, false}));
    QCOMPARE(p.ticks(Side::Scanned), (std::vector<bool>{false, false, keep}));
    // The lists show what the catalogue holds.
    QCOMPARE(List(p.head, Side::Left)->ticked(1), keep);
    QCOMPARE(List(p.head, Side::Scanned)->ticked(2), keep);
    // The window is minimised exactly when Minim is checked, even when nothing was ticked and
    // nothing was opened.
    QCOMPARE(p.head->isMinimized(), minim);
}

void PlayTest::everythingIsPlayedBeforeTicksAreCleared() {
    TempDir dir;
    dir.write("set.ini", kCatalogue);
    Running p(dir);
    p.tools->SelectNone->setChecked(true);
    // The opener looks at the ticks at the moment of each call.
    struct Watching final : platform::IOpener {
        Running* p;
        std::vector<std::size_t> tickedAtCall;
        bool Open(const std::string&, const std::string&) override {
            std::size_t n = 0;
            for (Side s : kAllSides)
                for (const Entry& e : p->head->entries(s)) n += e.ticked;
            tickedAtCall.push_back(n);
            return true;
        }
    } watching;
    // The watcher needs the Running object to reach the entries it counts.
    watching.p = &p;
    SetOpener(&watching);
    for (Side s : kAllSides)
        for (int i = 0; i < 3; ++i) p.tick(s, i);
    Button(p.head, "btnPlay")->click();
    // The opener is cleared before the local watcher goes out of scope, so no later call can reach
    // it.
    SetOpener(nullptr);
    // All nine entries are ticked, so nine calls each seeing nine ticks proves the ticks are
    // cleared only after the last playlist has been opened.
    QCOMPARE(watching.tickedAtCall, std::vector<std::size_t>(9, 9));
    for (Side s : kAllSides) QCOMPARE(p.ticks(s), std::vector<bool>(3, false));
}

void PlayTest::driveRootGivesItsOwnPlaylist() {
    TempDir dir;
    dir.write("set.ini", "[list3]\r\nl0=/\r\n[edit2]\r\nl1=Everything\r\n");
    Running p(dir);
    RecordingOpener opener;
    p.tick(Side::Right, 0);
    Button(p.head, "btnPlay")->click();
    // A drive root "/" gives "/PlayList.m3u" with the folder "/", with no doubled slash.
    QCOMPARE(opener.calls, (std::vector<Call>{{"/PlayList.m3u", "/"}}));
}

void PlayTest::readsTheOptionBoxesNotTheFile() {
    TempDir dir;
    // Stored options the user has just taken off in the Settings window.
    dir.write("set.ini", std::string(kCatalogue) + "[Options]\r\nSelNone=1\r\nMinim=1\r\n");
    Running p(dir);
    // The stored options come up as checked boxes. The two clicks then uncheck them, and the play
    // that follows must obey the boxes: the tick stays and the window is not minimised.
    QVERIFY(p.tools->SelectNone->isChecked() && p.tools->Minim->isChecked());
    p.tools->SelectNone->click();
    p.tools->Minim->click();
    RecordingOpener opener;
    p.tick(Side::Left, 0);
    Button(p.head, "btnPlay")->click();
    QCOMPARE(p.ticks(Side::Left), (std::vector<bool>{true, false, false}));
    QVERIFY(!p.head->isMinimized());
}

// Two ticked playlists are gone: every ticked one is tried, and one message after the last
// names the two, in the order they were tried.
void PlayTest::playlistsThatCannotBeOpenedAreNamedOnceAfterTheOthers() {
    TempDir dir;
    dir.write("set.ini", kCatalogue);
    Running p(dir);
    RecordingOpener opener;
    // Paths listed in gone are the ones the recording opener treats as failing to open.
    opener.gone = {"/l1/PlayList.m3u", "/s0/PlayList.m3u"};
    FakeMessageBox box;
    std::size_t callsAtMessage = 0;
    // The call count is recorded when the message appears. A value of 3 shows the message came
    // only after every ticked playlist had been tried.
    box.onShow = [&](const FakeMessageBox::Shown&) { callsAtMessage = opener.calls.size(); };
    p.tick(Side::Scanned, 0);
    p.tick(Side::Left, 1);
    p.tick(Side::Right, 2);
    Button(p.head, "btnPlay")->click();
    // Scanned 0 was ticked first, yet it is tried last, after Left and Right, so the message lists
    // /l1/ before /s0/.
    QCOMPARE(opener.calls, (std::vector<Call>{played("/l1/"), played("/r2/"), played("/s0/")}));
    QCOMPARE(box.shown.size(), std::size_t(1));
    QCOMPARE(callsAtMessage, std::size_t(3));
    QCOMPARE(box.shown[0].icon, MsgIcon::Error);
    QCOMPARE(box.shown[0].text, QStringLiteral("These playlists could not be opened:\n/l1/PlayList.m3u\n/s0/PlayList.m3u"));

    // All of them there: no message.
    opener.gone.clear();
    Button(p.head, "btnPlay")->click();
    QCOMPARE(box.shown.size(), std::size_t(1));
}

QTEST_MAIN(PlayTest)
#include "test_play.moc"
