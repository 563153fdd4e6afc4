/*
 * Checks that the design's Windows font names, once SubstituteMissingFonts has run, resolve to
 * installed substitute families. It also checks that set.ini still stores the design's own names.
 */
#include "TempDir.h"
#include "gui/MainWindowControls.h"
#include "app/main.h"
#include "kit/CheckListBox.h"
#include "kit/FontLook.h"
#include "settings/IniFile.h"
#include "windows/tool.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

using namespace quavette;
using quavette::testing::Button;
using quavette::testing::List;
using quavette::testing::TempDir;

// The design's Windows fonts on a system that lacks them: scripts/setup.sh installs the
// families they are mapped to.
class FontsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void designFontsShowInTheirNearestFamily_data();
    void designFontsShowInTheirNearestFamily();
    void storedNamesStayTheDesignsOwn();
};

// This runs once before every test, so each row and the main window below see the substitutions.
void FontsTest::initTestCase() { SubstituteMissingFonts(); }

void FontsTest::designFontsShowInTheirNearestFamily_data() {
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("shown");
    QTest::newRow("dialog font") << "MS Sans Serif" << "Liberation Sans";
    QTest::newRow("its later name") << "Microsoft Sans Serif" << "Liberation Sans";
    QTest::newRow("button font") << "Comic Sans MS" << "Comic Neue";
}

void FontsTest::designFontsShowInTheirNearestFamily() {
    QFETCH(QString, design);
    QFETCH(QString, shown);
    // Where the named font is installed, no substitution is involved, so the row is skipped.
    if (QFontDatabase::families().contains(design, Qt::CaseInsensitive)) QSKIP("this system has the font itself");
    QVERIFY2(QFontDatabase::families().contains(shown), qPrintable(shown + " is not installed (scripts/setup.sh)"));
    QFont font(design);
    font.setPointSize(8);
    QCOMPARE(QFontInfo(font).family(), shown);
    // Bold, as the buttons and lists are, does not fall through to another family.
    font.setBold(true);
    QCOMPARE(QFontInfo(font).family(), shown);
}

void FontsTest::storedNamesStayTheDesignsOwn() {
    TempDir dir;
    {
        Thead head(dir.dir());
        TTools tools(&head, head.program());
        // The program is given no drives and a startup place inside the temporary folder.
        head.program().SetDriveSource([] { return std::vector<std::string>{}; });
        head.program().SetStartUpPlace(dir.file("autostart"));
        head.setTools(&tools);
        head.show();
        QCOMPARE(QFontInfo(Button(head, "btnScan")->font()).family(), QString("Comic Neue"));
        QCOMPARE(QFontInfo(List(head, Side::Left)->font()).family(), QString("Liberation Sans"));
        tools.show();
        tools.close();
    }
    TIniFile ini(dir.file("set.ini"));
    // The shown family is Liberation Sans, yet the stored name stays "MS Sans Serif" on both
    // sides.
    QCOMPARE(ini.ReadString("Options", "FontLeft", "<missing>"), std::string("MS Sans Serif"));
    QCOMPARE(ini.ReadString("Options", "FontRight", "<missing>"), std::string("MS Sans Serif"));
}

QTEST_MAIN(FontsTest)
#include "test_fonts.moc"
