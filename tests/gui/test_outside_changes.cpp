// set.ini changed by another program (quavette-scan, an editor) while the window is open: the
// window loads it again, and none of its commands writes the old lists back over the change.
#include "TempDir.h"
#include "app/main.h"
#include "catalogue/Catalogue.h"
#include "gui/Fakes.h"
#include "gui/MainWindowControls.h"
#include "settings/IniFile.h"

#include <QtTest>

using namespace quavette;
using namespace quavette::testing;

namespace {

// A Left side L0..L2 and a Scanned side S0..S2, each folder with its playlist.
struct Library {
    TempDir dir;
    Library() {
        for (const char* name : {"L0", "L1", "L2", "S0", "S1", "S2", "S3"})
            dir.write(std::string(name) + "/PlayList.m3u", "/music/x.mp3\r\n");
        dir.write("set.ini", ini({"L0", "L1", "L2"}, {"S0", "S1", "S2"}));
    }
    std::string folder(const std::string& name) const { return dir.dir() + name + "/"; }
    std::string ini(const QStringList& left, const QStringList& scanned) const {
        std::string text;
        auto side = [&](const char* folders, const char* titles, const QStringList& names) {
            text += std::string("[") + folders + "]\r\n";
            for (int i = 0; i < names.size(); ++i)
                text += "l" + std::to_string(i) + "=" + folder(names[i].toStdString()) + "\r\n";
            text += std::string("[") + titles + "]\r\n";
            for (int i = 0; i < names.size(); ++i) text += "l" + std::to_string(i + 1) + "=" + names[i].toStdString() + "\r\n";
        };
        side("list2", "edit1", left);
        side("Common", "CommonTitles", scanned);
        return text;
    }
    // What another program leaves: L2 gone from the Left side, S3 new on the Scanned side.
    void changeOutside() const { dir.write("set.ini", ini({"L0", "L1"}, {"S0", "S1", "S2", "S3"})); }
    // The titles of a side as set.ini holds them now.
    QStringList stored(Side side) const {
        TIniFile file(dir.file("set.ini"));
        Catalogue c;
        c.load(file);
        QStringList out;
        for (const Entry& e : c.entries(side)) {
            out << QString::fromStdString(e.title);
            if (e.folder != folder(e.title)) out.last() += QStringLiteral(" (folder %1)").arg(QString::fromStdString(e.folder));
        }
        return out;
    }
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

void activate(Thead& w) {
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

void highlight(TCheckListBox* list, int row) {
    list->setFocus();
    list->clearSelection();
    list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
}

enum class Command { KeyA, DeleteSelected, DeleteAll, Close };

}  // namespace

Q_DECLARE_METATYPE(Command)

class OutsideChangesTest : public QObject {
    Q_OBJECT
private slots:
    void commandsWriteOverNoOutsideChange_data();
    void commandsWriteOverNoOutsideChange();
    void listsFollowTheFileKeepingTicks();
    void theHighlightedEntryStaysHighlighted();
};

void OutsideChangesTest::commandsWriteOverNoOutsideChange_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("scanned");
    // Each command comes at once after the change, before the window has seen a notice of it:
    // it must look at the file itself.
    QTest::newRow("A on S1") << Command::KeyA << QStringList{"L0", "L1", "S1"} << QStringList{"S0", "S2", "S3"};
    QTest::newRow("Del with S0 ticked") << Command::DeleteSelected << QStringList{"L0", "L1"}
                                        << QStringList{"S1", "S2", "S3"};
    QTest::newRow("Delete all") << Command::DeleteAll << QStringList{} << QStringList{"S0", "S1", "S2", "S3"};
    QTest::newRow("Exit") << Command::Close << QStringList{"L0", "L1"} << QStringList{"S0", "S1", "S2", "S3"};
}

void OutsideChangesTest::commandsWriteOverNoOutsideChange() {
    QFETCH(Command, command);
    QFETCH(QStringList, left);
    QFETCH(QStringList, scanned);
    Library lib;
    FakeMessageBox box;
    box.answers = {MsgAnswer::Yes};
    Thead w(lib.dir.dir());
    activate(w);
    TCheckListBox* list = List(w, Side::Scanned);
    highlight(list, 1);
    list->setTicked(0, true);
    QCOMPARE(w.entries(Side::Scanned)[0].ticked, true);

    lib.changeOutside();
    switch (command) {
    case Command::KeyA: QTest::keyClick(list, Qt::Key_A); break;
    case Command::DeleteSelected: Action(w, "N6")->trigger(); break;
    case Command::DeleteAll: Action(w, "ren")->trigger(); break;
    case Command::Close: w.close(); break;
    }
    QTRY_COMPARE(lib.stored(Side::Left), left);
    QCOMPARE(lib.stored(Side::Scanned), scanned);
    if (command != Command::Close) {
        QCOMPARE(titles(List(w, Side::Left)), left);
        QCOMPARE(titles(list), scanned);
    }
}

// No command at all: the lists on screen follow the file, and a tick stays on its entry.
void OutsideChangesTest::listsFollowTheFileKeepingTicks() {
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    List(w, Side::Scanned)->setTicked(2, true);
    List(w, Side::Left)->setTicked(2, true);
    lib.changeOutside();
    QTRY_COMPARE(titles(List(w, Side::Scanned)), (QStringList{"S0", "S1", "S2", "S3"}));
    QCOMPARE(ticks(List(w, Side::Scanned)), (QList<bool>{false, false, true, false}));
    QCOMPARE(titles(List(w, Side::Left)), (QStringList{"L0", "L1"}));
    QCOMPARE(ticks(List(w, Side::Left)), (QList<bool>{false, false}));
    QCOMPARE(w.entries(Side::Scanned)[2].ticked, true);
}

// An entry picked just before the file changed stays picked where its folder now stands, so the
// A key that follows moves the entry the user chose; one whose folder went is picked no more.
void OutsideChangesTest::theHighlightedEntryStaysHighlighted() {
    Library lib;
    Thead w(lib.dir.dir());
    activate(w);
    highlight(List(w, Side::Scanned), 2);  // S2
    highlight(List(w, Side::Left), 2);     // L2
    lib.dir.write("set.ini", lib.ini({"L0", "L1"}, {"S2", "S0"}));
    QTRY_COMPARE(titles(List(w, Side::Scanned)), (QStringList{"S2", "S0"}));
    QCOMPARE(List(w, Side::Scanned)->highlighted(), 0);
    QCOMPARE(List(w, Side::Left)->highlighted(), -1);
}

QTEST_MAIN(OutsideChangesTest)
#include "test_outside_changes.moc"
