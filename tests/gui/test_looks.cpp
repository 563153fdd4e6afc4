// What the windows look like where a user noticed rough edges: the Settings window's colour
// group, the wait window's title, and the button pictures under a dark palette.
#include "TempDir.h"
#include "app/main.h"
#include "gui/MainWindowControls.h"
#include "kit/wait.h"
#include "windows/tool.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QtTest>
#include <memory>

using namespace quavette;
using namespace quavette::testing;
using quavette::testing::TempDir;

namespace {

// The share of the picture's visible pixels that are near the colour.
double ShareNear(const QIcon& icon, const QColor& color) {
    // The icon is drawn at 16×16 and converted to ARGB32, so pixelColor gives alpha and channels
    // the same way for any source format.
    const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    int visible = 0, near = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pixels below half opacity are background; they count neither as visible nor as near.
            if (c.alpha() < 128) continue;
            ++visible;
            // Nearness is the sum of the channel gaps: (210, 215, 225) against (235, 235, 235)
            // gives 25 + 20 + 10 = 55, near; (200, 200, 200) gives 105, not near.
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) + std::abs(c.blue() - color.blue()) < 90)
                ++near;
        }
    }
    // A picture with no visible pixel gives 0.0, so a check for a share above 0.8 fails instead of
    // dividing by zero.
    return visible ? double(near) / visible : 0.0;
}

}  // namespace

class LooksTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void colourGroupShowsItsLabelsWholeAndItsBoxesInLine();
    void waitWindowHasATitleOfItsOwn();
    void buttonPicturesFollowTheButtonText_data();
    void buttonPicturesFollowTheButtonText();
};

// As the program runs.
void LooksTest::initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

void LooksTest::colourGroupShowsItsLabelsWholeAndItsBoxesInLine() {
    TempDir dir;
    Thead head(dir.dir());
    TTools tools(&head, head.program());
    head.program().SetDriveSource([] { return std::vector<std::string>{}; });
    tools.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tools));
    QGroupBox* group = tools.Colors;
    // The room inside the frame below its title, as the style draws them.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    // Both sub-controls are asked for, so the label rect is placed as the style places it in the
    // framed box.
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    const QRect inside = group->contentsRect();
    for (QLabel* label : {tools.Label3, tools.Label4, tools.Label5}) {
        // The rect takes the label's size hint from its top-left corner, so a label squeezed below
        // the room it asks for fails these checks.
        const QRect text(label->geometry().topLeft(), label->sizeHint());
        QVERIFY2(inside.contains(text), qPrintable(label->text()));
        // The label's text must start strictly below the group's title.
        QVERIFY2(text.top() > title.bottom(), qPrintable(label->text()));
        QVERIFY2(label->width() >= label->sizeHint().width() && label->height() >= label->sizeHint().height(),
                 qPrintable(label->text()));
    }
    const QComboBox* boxes[] = {tools.ColorBox1, tools.ColorBox2, tools.ColorBox3};
    const QLabel* labels[] = {tools.Label3, tools.Label4, tools.Label5};
    for (int i = 0; i < 3; ++i) {
        const QComboBox* box = boxes[i];
        QCOMPARE(box->x(), boxes[0]->x());
        QCOMPARE(box->width(), boxes[0]->width());
        // Box geometry is in the group's coordinates, the same as contentsRect, as long as each
        // box is a direct child of the group.
        QVERIFY(inside.contains(box->geometry()));
        // Each label stands above its box, clear of it.
        QVERIFY(labels[i]->y() + labels[i]->sizeHint().height() <= box->y());
    }
    tools.close();
}

void LooksTest::waitWindowHasATitleOfItsOwn() {
    QWidget owner;
    owner.show();
    TWaitDlg wait(&owner);
    QCOMPARE(wait.windowTitle(), QStringLiteral("Please wait"));
}

void LooksTest::buttonPicturesFollowTheButtonText_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("styleSheet");
    QTest::newRow("Exit, palette") << "btnClose" << false;
    QTest::newRow("PLAY, palette") << "btnPlay" << false;
    QTest::newRow("Exit, style sheet") << "btnClose" << true;
    QTest::newRow("PLAY, style sheet") << "btnPlay" << true;
}

void LooksTest::buttonPicturesFollowTheButtonText() {
    QFETCH(QString, button);
    QFETCH(bool, styleSheet);
    TempDir dir;
    // The palette is application-wide, so it is saved here and put back at the end; otherwise
    // later rows would start dark.
    const QPalette before = QApplication::palette();
    const QColor light(235, 235, 235);
    if (styleSheet) {
        // This row darkens buttons through a style sheet; the other row uses the palette.
        qApp->setStyleSheet(QStringLiteral("QPushButton { color: rgb(235, 235, 235); background: rgb(50, 50, 50); }"));
    } else {
        QPalette dark = before;
        dark.setColor(QPalette::Button, QColor(50, 50, 50));
        dark.setColor(QPalette::ButtonText, light);
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        dark.setColor(QPalette::WindowText, light);
        QApplication::setPalette(dark);
    }
    {
        Thead head(dir.dir());
        head.show();
        QVERIFY(QTest::qWaitForWindowExposed(&head));
        QPushButton* b = Button(head, qPrintable(button));
        // QTRY polls because the picture may follow the new colours only after the window has
        // handled the change; over 80% of its visible pixels must be near the light text.
        QTRY_VERIFY2(ShareNear(b->icon(), light) > 0.8, "the picture stays dark on a dark button");
    }
    // Both the style sheet and the palette are reset after the window is gone, whichever one the
    // row used.
    qApp->setStyleSheet(QString());
    QApplication::setPalette(before);
}

QTEST_MAIN(LooksTest)
#include "test_looks.moc"
