// Enter and Esc in the Settings window and its font dialog do what the field or the dialog at
// hand means, never what a button elsewhere in the window would.
#include "TempDir.h"
#include "app/main.h"
#include "windows/tool.h"

#include <QApplication>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace quavette;
using quavette::testing::TempDir;

namespace {

struct Running {
    explicit Running(const TempDir& dir) {
        head = std::make_unique<Thead>(dir.dir());
        tools = std::make_unique<TTools>(head.get(), head->program());
        head->program().SetDriveSource([] { return std::vector<std::string>{}; });
        head->program().SetStartUpPlace(dir.file("autostart"));
        head->setTools(tools.get());
        head->show();
    }
    std::unique_ptr<Thead> head;
    std::unique_ptr<TTools> tools;
};

QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

class DialogKeysTest : public QObject {
    Q_OBJECT
private slots:
    void enterInTheFolderFieldAddsTheFolder_data();
    void enterInTheFolderFieldAddsTheFolder();
    void escInTheFontDialogClosesItWhole();
};

void DialogKeysTest::enterInTheFolderFieldAddsTheFolder_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter of the number pad") << int(Qt::Key_Enter);
}

void DialogKeysTest::enterInTheFolderFieldAddsTheFolder() {
    QFETCH(int, key);
    TempDir dir;
    Running p(dir);
    TTools& t = *p.tools;
    int fontDialogs = 0;
    t.FontDialog1->Prompt = [&](QFont&, std::int32_t&) {
        ++fontDialogs;
        return false;
    };
    t.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    t.btnAdd->click();  // Show: the folder field and "+"
    t.Edit3->setFocus();
    QTRY_VERIFY(t.Edit3->hasFocus());
    t.Edit3->setText(QStringLiteral("/music/typed"));
    QTest::keyClick(t.Edit3, static_cast<Qt::Key>(key));
    QCOMPARE(fontDialogs, 0);
    QCOMPARE(texts(t.DirList), QStringList{"/music/typed"});
    QVERIFY(t.isVisible());
    t.close();
}

// The real dialog, not a stand-in: Esc where the dialog puts the focus must end the whole
// dialog, as Cancel does, and change neither the font nor the colour.
void DialogKeysTest::escInTheFontDialogClosesItWhole() {
    TFontDialog dialog;
    const QFont before = dialog.Font;
    const std::int32_t colorBefore = dialog.Color;
    QWidget owner;
    owner.show();
    bool escSent = false;
    bool leftOpen = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        // Where the user types: the font name field of the chooser.
        auto* chooser = modal->findChild<QFontDialog*>();
        QLineEdit* field = chooser ? chooser->findChild<QLineEdit*>() : nullptr;
        if (!field) return;
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        escSent = true;
        // Whatever Esc left of the dialog is on the screen still: close it, so the test ends.
        QTimer::singleShot(200, [&] {
            if (QWidget* still = QApplication::activeModalWidget()) {
                leftOpen = true;
                still->close();
            }
        });
    });
    const bool confirmed = dialog.Execute(&owner, QFont(QStringLiteral("DejaVu Serif"), 14), 0x00FF00);
    QTest::qWait(300);  // the look after Esc has been taken
    QVERIFY(escSent);
    QVERIFY2(!leftOpen, "Esc left a part of the font dialog open");
    QVERIFY(!confirmed);
    QCOMPARE(dialog.Font, before);
    QCOMPARE(dialog.Color, colorBefore);
}

QTEST_MAIN(DialogKeysTest)
#include "test_dialog_keys.moc"
