#include "kit/Dialogs.h"

#include "kit/AppGlobals.h"
#include "platform/Opener.h"

#include <QMessageBox>
#include <QPointer>

namespace quavette {

namespace {

class QtMessageBox final : public IMessageBox {
public:
    MsgAnswer Show(QWidget* owner, const QString& text, MsgIcon icon, MsgButtons buttons) override {
        const QMessageBox::Icon qicon = icon == MsgIcon::Error         ? QMessageBox::Critical
                                        : icon == MsgIcon::Information ? QMessageBox::Information
                                                                       : QMessageBox::Question;
        const auto qbuttons = buttons == MsgButtons::YesNo ? (QMessageBox::Yes | QMessageBox::No)
                                                           : QMessageBox::StandardButtons(QMessageBox::Ok);
        QMessageBox box(qicon, QString::fromUtf8(kAppTitle), text, qbuttons, owner);
        // Texts name folders and files, which may look like markup ("<b>Live</b>"): never
        // let the box take them for rich text.
        box.setTextFormat(Qt::PlainText);
        const int r = box.exec();
        if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
        return r == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    }
};

IMessageBox* g_box = nullptr;
platform::IOpener* g_opener = nullptr;
QPointer<QWidget> g_main;

}  // namespace

IMessageBox& AppMessageBox() {
    static QtMessageBox real;
    return g_box ? *g_box : real;
}
void SetAppMessageBox(IMessageBox* box) { g_box = box; }

platform::IOpener& Opener() { return g_opener ? *g_opener : platform::SystemOpener(); }
void SetOpener(platform::IOpener* opener) { g_opener = opener; }

QWidget* MainWindowWidget() { return g_main.data(); }
void SetMainWindowWidget(QWidget* w) { g_main = w; }

}  // namespace quavette
