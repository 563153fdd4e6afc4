#include "kit/CheckListBox.h"
#include "kit/FontLook.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include <set>

using namespace quavette;

class CheckListBoxTest : public QObject {
    Q_OBJECT
private slots:
    void titlesAddedBetweenTwoPaintsAreShown();
    void aLongTitleIsCutOffInsideTheList_data();
    void aLongTitleIsCutOffInsideTheList();
    void tooltipShowsTheFolderAndACutOffTitle();
    void tooltipTakesFoldersAsPlainText();
    void scrollBarsKeepTheirOwnColours();
    void focusOutlineStandsOutFromTheList_data();
    void focusOutlineStandsOutFromTheList();
    void aClickOnTheBoxTicksItsRowAndSaysWhich();
    void typingATitlesStartHighlightsIt();
    void rowsKeepTheirTicksAndDataWhenOneGoes();
    void titlesStayRightThroughManyEdits();
    void rowsFromASourceAskOnlyForTheRowsShown();
    void rowsFromASourceFollowTheirOwnersEdits();
};

namespace {
// Whether any pixel of the row holds the text colour.
bool rowShowsText(const QImage& image, int top, int height, const QColor& text) {
    for (int y = top; y < top + height && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == text) return true;
    return false;
}

const QString kLong = QStringLiteral("The Complete Studio Recordings of the Whole Band, Disc Two (Remastered)");

// A list as the main window shows a side: yellow titles on black, 185 pixels wide.
void giveSideLook(TCheckListBox& list) {
    StoredFont font;
    font.color = 0x00FFFF;  // yellow
    ApplyFont(&list, font);
    QPalette pal = list.palette();
    pal.setColor(QPalette::Base, Qt::black);
    list.setPalette(pal);
    list.resize(185, 345);
}

// Pixels close to yellow: the arrows are drawn half transparent over the button face.
bool yellowish(const QColor& c) { return c.red() > 150 && c.green() > 150 && c.blue() < 110; }
}  // namespace

// During a scan a title is added for every folder found, often more than once between two
// paints of the list: every paint must show the titles added so far, not an empty list
// waiting for a layout that the next addition puts off again.
void CheckListBoxTest::titlesAddedBetweenTwoPaintsAreShown() {
    TCheckListBox list;
    QPalette pal = list.palette();
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, Qt::yellow);
    list.setPalette(pal);
    list.resize(185, 345);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.addTitle(QStringLiteral("First album"));
    QCoreApplication::processEvents();
    list.addTitle(QStringLiteral("Second album"));
    // Painted before the event loop gets round to anything else.
    const QImage shown = list.viewport()->grab().toImage();
    const int rowHeight = list.sizeHintForRow(0);
    QVERIFY(rowHeight > 0);
    QVERIFY(rowShowsText(shown, 0, rowHeight, Qt::yellow));
    QVERIFY(rowShowsText(shown, rowHeight, rowHeight, Qt::yellow));
}

void CheckListBoxTest::aLongTitleIsCutOffInsideTheList_data() {
    QTest::addColumn<int>("longAt");
    // The first row's width used to set every row's: a long first title made the whole list
    // scroll sideways, a long later one was cut off.
    QTest::newRow("first") << 0;
    QTest::newRow("later") << 1;
}

void CheckListBoxTest::aLongTitleIsCutOffInsideTheList() {
    QFETCH(int, longAt);
    TCheckListBox list;
    giveSideLook(list);
    for (int i = 0; i < 3; ++i) list.addTitle(i == longAt ? kLong : QStringLiteral("CD%1").arg(i));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCoreApplication::processEvents();
    QCOMPARE(list.horizontalScrollBar()->maximum(), 0);
    QVERIFY(!list.horizontalScrollBar()->isVisible());
    for (int i = 0; i < list.count(); ++i) {
        const QRect row = list.visualRect(list.model()->index(i, 0));
        QVERIFY2(row.left() >= 0 && row.right() < list.viewport()->width(), qPrintable(QString::number(i)));
    }
    // The cut-off title is the one whose tooltip repeats it whole.
    QCOMPARE(list.toolTipLines(longAt), QStringList{kLong});
    QCOMPARE(list.toolTipLines(longAt == 0 ? 1 : 0), QStringList());
}

void CheckListBoxTest::tooltipShowsTheFolderAndACutOffTitle() {
    TCheckListBox list;
    giveSideLook(list);
    const QStringList folders{"/music/Opera/Tosca/CD1/", "/music/Opera/Tosca/CD2/", "/music/Long/"};
    list.addTitle(QStringLiteral("CD1"));
    list.addTitle(QStringLiteral("CD1"));
    list.addTitle(kLong);
    list.setFolderSource([&](int row) { return folders.value(row); });
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.toolTipLines(0), QStringList{folders[0]});
    QCOMPARE(list.toolTipLines(1), QStringList{folders[1]});
    QCOMPARE(list.toolTipLines(2), (QStringList{kLong, folders[2]}));
    QCOMPARE(list.toolTipLines(3), QStringList());

    // The pointer resting on the second entry shows its folder.
    const QPoint at = list.visualRect(list.model()->index(1, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(folders[1]), qPrintable(QToolTip::text()));
    QVERIFY(!QToolTip::text().contains(folders[0]));
    QToolTip::hideText();
}

void CheckListBoxTest::tooltipTakesFoldersAsPlainText() {
    TCheckListBox list;
    list.addTitle(QStringLiteral("Live"));
    list.setFolderSource([](int) { return QStringLiteral("/music/<b>Live</b> & more/"); });
    list.resize(185, 345);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QPoint at = list.visualRect(list.model()->index(0, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QStringLiteral("/music/&lt;b&gt;Live&lt;/b&gt; &amp; more/")),
             qPrintable(QToolTip::text()));
    QToolTip::hideText();
}

void CheckListBoxTest::scrollBarsKeepTheirOwnColours() {
    TCheckListBox list;
    for (int i = 0; i < 100; ++i) list.addTitle(QStringLiteral("Album %1").arg(i));
    // The colours come after the list is made, as set.ini's are applied.
    giveSideLook(list);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QScrollBar* bar = list.verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
    const QImage shown = bar->grab().toImage();
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            QVERIFY2(!yellowish(shown.pixelColor(x, y)), qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
}

void CheckListBoxTest::focusOutlineStandsOutFromTheList_data() {
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("selected");
    QTest::newRow("yellow on black") << QColor(Qt::black) << QColor(Qt::yellow) << false;
    QTest::newRow("black on white") << QColor(Qt::white) << QColor(Qt::black) << false;
    QTest::newRow("yellow on navy") << QColor(0, 0, 128) << QColor(Qt::yellow) << false;
    QTest::newRow("selected") << QColor(Qt::black) << QColor(Qt::yellow) << true;
}

void CheckListBoxTest::focusOutlineStandsOutFromTheList() {
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(bool, selected);
    TCheckListBox list;
    list.addTitle(QStringLiteral("Album"));
    QPalette pal = list.palette();
    pal.setColor(QPalette::Base, base);
    pal.setColor(QPalette::Text, text);
    list.setPalette(pal);
    list.resize(185, 60);

    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.widget = &list;
    option.rect = QRect(0, 0, 185, 18);
    option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    if (selected) option.state |= QStyle::State_Selected;
    QImage image(185, 18, QImage::Format_RGB32);
    image.fill(base);
    {
        QPainter painter(&image);
        list.itemDelegate()->paint(&painter, option, list.model()->index(0, 0));
    }
    // Along the row's lower edge (clear of the title and the tick box) the outline shows, in a
    // colour far from what lies under it.
    const QColor under = selected ? option.palette.color(QPalette::Highlight) : base;
    int outlinePixels = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, image.height() - 1);
        const int distance = std::abs(c.lightness() - under.lightness());
        if (distance > 100) ++outlinePixels;
    }
    QVERIFY2(outlinePixels > image.width() / 4, qPrintable(QString::number(outlinePixels)));
}

void CheckListBoxTest::aClickOnTheBoxTicksItsRowAndSaysWhich() {
    TCheckListBox list;
    giveSideLook(list);
    list.setTitles({"Jazz", "Rock", "Soul"}, {0, 0, 1});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy ticks(&list, &TCheckListBox::tickChanged);
    QSignalSpy doubles(&list, &TCheckListBox::dblClick);
    const QRect row = list.visualRect(list.model()->index(1, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(row.left() + 10, row.center().y()));
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(ticks.at(0).at(0).toInt(), 1);
    QCOMPARE((QList<bool>{list.ticked(0), list.ticked(1), list.ticked(2)}), (QList<bool>{false, true, true}));
    // A click on the title itself highlights the row and leaves its tick.
    const QPoint onTitle(row.right() - 20, row.center().y());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, onTitle);
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(list.highlighted(), 1);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, onTitle);
    QCOMPARE(doubles.count(), 1);
    QVERIFY(list.ticked(1));
    // Ticks the program sets say so too, once per change.
    list.setTicked(2, false);
    list.setTicked(2, false);
    QCOMPARE(ticks.count(), 2);
    QCOMPARE(ticks.at(1).at(0).toInt(), 2);
}

void CheckListBoxTest::typingATitlesStartHighlightsIt() {
    TCheckListBox list;
    list.setTitles({"Jazz", "Rock", "Reggae", "Soul"});
    list.resize(185, 345);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    QTest::keyClicks(&list, "re");
    QCOMPARE(list.currentRow(), 2);
    QCOMPARE(list.highlighted(), 2);
    list.clearHighlight();
    QCOMPARE(list.highlighted(), -1);
}

void CheckListBoxTest::rowsKeepTheirTicksAndDataWhenOneGoes() {
    TCheckListBox list;
    list.setTitles({"a", "b", "c"}, {0, 1});
    list.setRowData(2, QByteArray("/c/"));
    list.addTitle("d");
    list.removeRow(0);
    QCOMPARE(list.count(), 3);
    QCOMPARE((QStringList{list.title(0), list.title(1), list.title(2)}), (QStringList{"b", "c", "d"}));
    QCOMPARE((QList<bool>{list.ticked(0), list.ticked(1), list.ticked(2)}), (QList<bool>{true, false, false}));
    QCOMPARE(list.rowData(1).toByteArray(), QByteArray("/c/"));
    QVERIFY(!list.rowData(2).isValid());
    list.setTitle(1, "C");
    QCOMPARE(list.model()->index(1, 0).data().toString(), QString("C"));
    list.clear();
    QCOMPARE(list.count(), 0);
}

// Titles replaced and rows removed, enough for the list to tidy up what it keeps of them more
// than once: every row still shows its own title, tick and data.
void CheckListBoxTest::titlesStayRightThroughManyEdits() {
    TCheckListBox list;
    QStringList expected;
    QList<bool> ticks;
    for (int i = 0; i < 300; ++i) {
        expected << QStringLiteral("Album number %1 of the box").arg(i);
        ticks << (i % 4 == 0);
    }
    std::vector<char> given;
    for (bool t : ticks) given.push_back(t ? 1 : 0);
    list.setTitles(static_cast<int>(expected.size()), [&](int row) { return expected[row]; }, given);
    list.setRowData(7, 7);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < expected.size(); ++i) {
            expected[i] = QStringLiteral("Retitled %1 in round %2").arg(i).arg(round);
            list.setTitle(i, expected[i]);
        }
        // Rows after the one with data, then the first row: the data moves up with its row.
        for (int i = static_cast<int>(expected.size()) - 1; i > 7; i -= 5) {
            list.removeRow(i);
            expected.removeAt(i);
            ticks.removeAt(i);
        }
        list.removeRow(0);
        expected.removeAt(0);
        ticks.removeAt(0);
        list.addTitle(QStringLiteral("Added in round %1").arg(round));
        expected << QStringLiteral("Added in round %1").arg(round);
        ticks << false;
    }
    QCOMPARE(list.count(), static_cast<int>(expected.size()));
    for (int i = 0; i < list.count(); ++i) {
        QCOMPARE(list.title(i), expected[i]);
        QCOMPARE(list.ticked(i), ticks[i]);
    }
    QCOMPARE(list.rowData(4).toInt(), 7);
}

// A side of the main window may hold a hundred thousand entries, of which a screenful shows:
// the list asks its source for those titles, not for every title at start-up, and still
// paints them, ticks them and finds any of them by typing.
void CheckListBoxTest::rowsFromASourceAskOnlyForTheRowsShown() {
    constexpr int kRows = 100000;
    std::set<int> asked;
    TCheckListBox list;
    giveSideLook(list);
    list.setTitleSource([&](int row) {
        asked.insert(row);
        return row == 76543 ? QStringLiteral("Zappa in New York") : QStringLiteral("Album %1").arg(row);
    });
    std::vector<char> ticks(kRows, 0);
    ticks[1] = 1;
    ticks[kRows - 1] = 1;
    list.showRows(kRows, ticks);
    QCOMPARE(list.count(), kRows);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCoreApplication::processEvents();
    const QImage shown = list.viewport()->grab().toImage();
    const int rowHeight = list.sizeHintForRow(0);
    const int onScreen = list.viewport()->height() / rowHeight + 1;
    QVERIFY2(!asked.empty() && static_cast<int>(asked.size()) <= 2 * onScreen + 2,
             qPrintable(QStringLiteral("%1 titles asked for").arg(asked.size())));
    bool titlePainted = false;
    for (int y = 0; y < rowHeight && !titlePainted; ++y)
        for (int x = 0; x < shown.width() && !titlePainted; ++x) titlePainted = yellowish(shown.pixelColor(x, y));
    QVERIFY(titlePainted);
    QCOMPARE(list.model()->index(0, 0).data().toString(), QStringLiteral("Album 0"));
    QCOMPARE(list.title(kRows - 2), QStringLiteral("Album %1").arg(kRows - 2));
    QCOMPARE((QList<bool>{list.ticked(0), list.ticked(1), list.ticked(kRows - 1)}), (QList<bool>{false, true, true}));
    QCOMPARE(list.model()->index(1, 0).data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Checked));
    // Type-ahead reaches a row far below the screen.
    list.setFocus();
    QTest::keyClicks(&list, "zap");
    QCOMPARE(list.currentRow(), 76543);
}

// The owner changes its entries and tells the list: a retitled row shows its new title even
// though the source already holds it, a removed row takes the next one's place, an added one
// keeps the title given, and showing the rows again asks the source anew.
void CheckListBoxTest::rowsFromASourceFollowTheirOwnersEdits() {
    QStringList entries{"Jazz", "Rock", "Soul"};
    TCheckListBox list;
    list.setTitleSource([&](int row) { return entries.value(row); });
    list.showRows(static_cast<int>(entries.size()), {0, 1, 0});
    QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
    entries[2] = "Funk";
    list.setTitle(2, entries[2]);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.title(2), QString("Funk"));
    entries.removeAt(0);
    list.removeRow(0);
    entries << "Blues";
    list.addTitle("Blues");
    QCOMPARE((QStringList{list.title(0), list.title(1), list.title(2)}), (QStringList{"Rock", "Funk", "Blues"}));
    QCOMPARE((QList<bool>{list.ticked(0), list.ticked(1), list.ticked(2)}), (QList<bool>{true, false, false}));
    // Enough edits for the list to tidy up the text it keeps: the rows from the source stay theirs.
    for (int i = 0; i < 200; ++i) list.setTitle(2, QStringLiteral("Blues, take %1 of a long session").arg(i));
    QCOMPARE((QStringList{list.title(0), list.title(1)}), (QStringList{"Rock", "Funk"}));
    QCOMPARE(list.title(2), QStringLiteral("Blues, take 199 of a long session"));
    entries = QStringList{"Opera"};
    list.showRows(1);
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.title(0), QString("Opera"));
    QVERIFY(!list.ticked(0));
}

QTEST_MAIN(CheckListBoxTest)
#include "test_checklistbox.moc"
