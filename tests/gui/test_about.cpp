/*
 * Tests the About dialog TAbout and its link label UrlLabel: fixed layout and captions, the
 * protocol prefix a link gets before it is opened, the colour shown while the button is held,
 * presses that open nothing, OK closing the dialog, and the line naming the settings file. Each
 * test that clicks a link first builds a RecordingOpener, which while it lives is the opener the
 * program reaches, so opener.calls lists every target handed over and nothing is opened for real.
 * Each test makes its own widgets and shares no state with the others.
 */
#include "TempDir.h"
#include "kit/AppGlobals.h"
#include "kit/WinColor.h"
#include "app/main.h"
#include "gui/Fakes.h"
#include "windows/Unit2.h"

#include <QFrame>
#include <QPushButton>
#include <QtTest>

using namespace quavette;
using quavette::testing::RecordingOpener;
using quavette::testing::TempDir;
using Call = RecordingOpener::Call;

namespace {
// The label's own colour lives in the WindowText role of its palette, so this reads what the label
// shows at that moment.
QColor textColor(const QWidget* w) { return w->palette().color(QPalette::WindowText); }
}  // namespace

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void windowShowsNameVersionAndLinks();
    void linkTargetsGetTheirPrefix_data();
    void linkTargetsGetTheirPrefix();
    void clickingALinkOpensItsAddress_data();
    void clickingALinkOpensItsAddress();
    void heldButtonShowsTheActiveColour();
    void otherButtonsAndDisabledLinksDoNothing();
    void releaseOutsideTheLinkOpensNothing();
    void okCloses();
    void showsTheSettingsFileInUse_data();
    void showsTheSettingsFileInUse();
};

void AboutTest::windowShowsNameVersionAndLinks() {
    TAbout about(nullptr, "set.ini");
    QCOMPARE(about.windowTitle(), QString("About"));
    QCOMPARE(about.objectName(), QString("About"));
    QCOMPARE(about.size(), QSize(298, 233));
    QCOMPARE(about.Panel1->geometry(), QRect(8, 8, 281, 161));
    QCOMPARE(about.ProgramIcon->geometry(), QRect(24, 16, 32, 32));
    QVERIFY(!about.ProgramIcon->pixmap().isNull());
    QVERIFY(!about.windowIcon().isNull());
    QCOMPARE(about.ProductName->text(), QString("Quavette"));
    QCOMPARE(about.Version->text(), QString("Version: 1.0"));
    QCOMPARE(about.Version->pos(), QPoint(88, 40));
    QCOMPARE(about.UrlLabel1->text(), QString("HomePage"));
    QCOMPARE(about.UrlLabel1->font().pointSize(), 11);
    QCOMPARE(about.Comments->text(), QString("Comments"));
    QVERIFY(about.Comments->wordWrap());
    QCOMPARE(about.UrlLabel2->text(), QString("quavette@example.org"));
    QCOMPARE(about.UrlLabel3->text(), QString("http://www.example.org/quavette/"));
    for (UrlLabel* l : {about.UrlLabel1, about.UrlLabel2, about.UrlLabel3}) {
        QVERIFY(l->font().underline());
        QCOMPARE(textColor(l), QColor(Qt::blue));
        QCOMPARE(l->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(l->parentWidget(), about.Panel1);
    }
    QCOMPARE(about.UrlLabel2->font().pointSize(), 9);
    QCOMPARE(about.UrlLabel1->pos(), QPoint(8, 48));
    // The address stands at 67 unless the platform's font makes "Comments" reach further.
    QCOMPARE(about.UrlLabel2->y(), 102);
    QVERIFY(about.UrlLabel2->x() >= 67);
    QVERIFY(about.UrlLabel2->x() > about.Comments->geometry().right());
    QCOMPARE(about.UrlLabel3->pos(), QPoint(68, 128));
    QVERIFY(!about.Copyright->text().isEmpty());
    QCOMPARE(about.OKButton->geometry(), QRect(111, 200, 75, 25));
    // The settings line lies between the panel and OK, inside the window.
    QVERIFY(about.SettingsLine->geometry().top() > about.Panel1->geometry().bottom());
    QVERIFY(about.SettingsLine->geometry().bottom() < about.OKButton->geometry().top());
    QVERIFY(about.rect().contains(about.SettingsLine->geometry()));
    QVERIFY(about.OKButton->isDefault());
    // A new link label: 12 point, blue, the default address as caption, mail protocol.
    UrlLabel fresh;
    QCOMPARE(fresh.font().pointSize(), 12);
    QCOMPARE(fresh.text(), QString::fromStdString(fresh.Url));
    QCOMPARE(fresh.Protocol, ptMAIL);
    QCOMPARE(fresh.ActiveColor, 0x800080);
}

void AboutTest::linkTargetsGetTheirPrefix_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("target");
    QTest::newRow("none") << "www.example.org" << int(ptNONE) << "www.example.org";
    QTest::newRow("mail") << "someone@example.org" << int(ptMAIL) << "mailto:someone@example.org";
    QTest::newRow("mail already") << "mailto:someone@example.org" << int(ptMAIL) << "mailto:someone@example.org";
    QTest::newRow("www") << "www.example.org" << int(ptWWW) << "http://www.example.org";
    QTest::newRow("www already") << "http://www.example.org" << int(ptWWW) << "http://www.example.org";
    QTest::newRow("case counts") << "HTTP://www.example.org" << int(ptWWW) << "http://HTTP://www.example.org";
    QTest::newRow("ftp") << "ftp.example.org/pub" << int(ptFTP) << "ftp://ftp.example.org/pub";
    QTest::newRow("file") << "/home/ann/readme.txt" << int(ptFILE) << "file:/home/ann/readme.txt";
}

void AboutTest::linkTargetsGetTheirPrefix() {
    QFETCH(QString, url);
    QFETCH(int, protocol);
    QFETCH(QString, target);
    // Built before the click so the label reaches the recorder; its destructor puts the real
    // opener back when the test ends.
    RecordingOpener opener;
    UrlLabel label;
    label.Url = url.toStdString();
    label.Protocol = static_cast<TProtocol>(protocol);
    label.resize(100, 20);
    // Press and release both land at (5,5), inside the 100 by 20 label, so they count as a click.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    // One call only, with an empty working folder, as the label passes none.
    QCOMPARE(opener.calls, (std::vector<Call>{{target.toStdString(), ""}}));
}

void AboutTest::clickingALinkOpensItsAddress_data() {
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("target");
    // The first link's caption is "HomePage", yet it opens the home page address, the same target
    // as the third.
    QTest::newRow("HomePage") << 1 << "http://www.example.org/quavette/";
    QTest::newRow("contact") << 2 << "mailto:quavette@example.org";
    QTest::newRow("home page") << 3 << "http://www.example.org/quavette/";
}

void AboutTest::clickingALinkOpensItsAddress() {
    QFETCH(int, link);
    QFETCH(QString, target);
    TempDir dir;
    // Here the dialog has a Thead parent built on a temporary folder, whose program supplies the
    // settings file path.
    Thead head(dir.dir());
    TAbout about(&head, head.program().SettingsFile());
    head.setAbout(&about);
    RecordingOpener opener;
    about.show();
    // Slot 0 is empty so the data's link numbers 1 to 3 index the labels directly.
    UrlLabel* links[] = {nullptr, about.UrlLabel1, about.UrlLabel2, about.UrlLabel3};
    int clicks = 0;
    // The clicked signal must fire exactly once, alongside the single call to the opener.
    connect(links[link], &UrlLabel::clicked, [&] { ++clicks; });
    QTest::mouseClick(links[link], Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(clicks, 1);
    QCOMPARE(opener.calls, (std::vector<Call>{{target.toStdString(), ""}}));
}

// While the left button is held the label shows ActiveColor, and the link opens only on release
// over the label.
void AboutTest::heldButtonShowsTheActiveColour() {
    RecordingOpener opener;
    UrlLabel label;
    label.resize(100, 20);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(textColor(&label), QColor(0x80, 0x00, 0x80));
    // FontColor reports the colour now shown, in the same integer form as ActiveColor.
    QCOMPARE(label.FontColor(), 0x800080);
    QVERIFY(opener.calls.empty());
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(textColor(&label), QColor(Qt::blue));
    QCOMPARE(opener.calls.size(), std::size_t(1));
    // A colour of the label's own comes back too.
    label.SetFontColor(0x008000);
    // The colour integers run blue, green, red: 0x0000FF shows as red and 0x008000 as green, while
    // 0x800080 reads the same either way.
    label.ActiveColor = 0x0000FF;
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(textColor(&label), QColor(Qt::red));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(textColor(&label), QColor(0x00, 0x80, 0x00));
}

void AboutTest::otherButtonsAndDisabledLinksDoNothing() {
    RecordingOpener opener;
    UrlLabel label;
    label.resize(100, 20);
    // A right button neither switches to the active colour nor opens anything.
    QTest::mousePress(&label, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(textColor(&label), QColor(Qt::blue));
    QTest::mouseRelease(&label, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(opener.calls.empty());

    // A disabled label keeps its idle colour when pressed (0xFF0000 is blue in this order), and
    // neither the release nor a direct Click() opens anything.
    label.setEnabled(false);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(label.FontColor(), 0xFF0000);
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(5, 5));
    label.Click();
    QVERIFY(opener.calls.empty());
}

void AboutTest::releaseOutsideTheLinkOpensNothing() {
    RecordingOpener opener;
    UrlLabel label;
    label.resize(100, 20);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    // x = 150 lies past the 100-wide label, so the release falls outside: the colour goes back to
    // blue and nothing opens.
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(150, 5));
    QCOMPARE(textColor(&label), QColor(Qt::blue));
    QVERIFY(opener.calls.empty());
}

void AboutTest::okCloses() {
    TAbout about(nullptr, "set.ini");
    about.show();
    QVERIFY(about.isVisible());
    about.OKButton->click();
    QVERIFY(!about.isVisible());
    // OK accepts the dialog rather than only hiding it.
    QCOMPARE(about.result(), int(QDialog::Accepted));
}

void AboutTest::showsTheSettingsFileInUse_data() {
    QTest::addColumn<QString>("subfolder");
    QTest::newRow("short") << QString();
    // Two 40-character folders make the path wider than the settings line, so its text has to be
    // shortened.
    QTest::newRow("longer than the window") << QString(40, QChar('d')) + "/" + QString(40, QChar('e')) + "/";
}

void AboutTest::showsTheSettingsFileInUse() {
    QFETCH(QString, subfolder);
    TempDir dir;
    const std::string exeDir = dir.dir() + Bytes(subfolder);
    std::filesystem::create_directories(exeDir);
    // A writable folder of the copy: its set.ini is the one in use.
    const QString expected = Show(exeDir + "set.ini");
    // ChosenSettingsFile must pick the set.ini inside the copy's own writable folder.
    QCOMPARE(Show(ChosenSettingsFile(exeDir)), expected);
    TAbout about(nullptr, ChosenSettingsFile(exeDir));
    // The tooltip always carries the whole path, however the line's text is shortened.
    QCOMPARE(about.SettingsLine->toolTip(), expected);
    const QString text = about.SettingsLine->text();
    QVERIFY(text.startsWith("Settings: "));
    QVERIFY2(text.endsWith("set.ini"), qPrintable(text));
    // Whatever the path, the text shown fits the line's width.
    QVERIFY(about.SettingsLine->fontMetrics().horizontalAdvance(text) <= about.SettingsLine->width());
    // Only a short path that fits untouched is shown verbatim. Otherwise an ellipsis (U+2026) must
    // appear, and since the text still starts with "Settings: " and ends with "set.ini", the cut
    // lies between them.
    if (subfolder.isEmpty() &&
        about.SettingsLine->fontMetrics().horizontalAdvance("Settings: " + expected) <= about.SettingsLine->width())
        QCOMPARE(text, "Settings: " + expected);
    else
        QVERIFY(text.contains(QChar(0x2026)));
}

// QTEST_MAIN builds the application object the widgets need and runs each private slot, once per
// data row where a _data slot exists.
QTEST_MAIN(AboutTest)
#include "test_about.moc"
