#include "kit/CheckListBox.h"

#include <QImage>
#include <QtTest>

using namespace quavette;

class CheckListBoxTest : public QObject {
    Q_OBJECT
private slots:
    void titlesAddedBetweenTwoPaintsAreShown();
};

namespace {
// Whether any pixel of the row holds the text colour.
bool rowShowsText(const QImage& image, int top, int height, const QColor& text) {
    for (int y = top; y < top + height && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == text) return true;
    return false;
}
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

QTEST_MAIN(CheckListBoxTest)
#include "test_checklistbox.moc"
