/*
 * Holds the replaceable services of the process. The message box and the default-program opener
 * each fall back to a real implementation while no substitute is set. The main window is found
 * through a property mark on a top-level widget. The setters store a raw pointer they do not own,
 * so a substitute must stay alive until nullptr is set again.
 */
#include "kit/Dialogs.h"

#include "kit/AppGlobals.h"
#include "platform/Opener.h"

#include <QMessageBox>
#include <QApplication>
#include <QVariant>

namespace quavette {

namespace {

class QtMessageBox final : public IMessageBox {
public:
    MsgAnswer Show(QWidget* owner, const QString& text, MsgIcon icon, MsgButtons buttons) override {
        // Every icon other than Error and Information shows as a question.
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
        // With only an Ok button, the answer is Ok whatever exec returned, including a close from
        // the frame.
        if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
        // Anything but Yes, such as closing the box, counts as No.
        return r == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    }
};

IMessageBox* g_box = nullptr;
platform::IOpener* g_opener = nullptr;

}  // namespace

IMessageBox& AppMessageBox() {
    static QtMessageBox real;
    return g_box ? *g_box : real;
}
void SetAppMessageBox(IMessageBox* box) { g_box = box; }

platform::IOpener& Opener() { return g_opener ? *g_opener : platform::SystemOpener(); }
void SetOpener(platform::IOpener* opener) { g_opener = opener; }

namespace {
class ForwardingOpener final : public platform::IOpener {
public:
    // Looks the opener up again on each call, so whoever holds this object follows a later
    // SetOpener.
    bool Open(const std::string& target, const std::string& workingDir) override { return Opener().Open(target, workingDir); }
};
}  // namespace

platform::IOpener& CurrentOpener() {
    static ForwardingOpener forwarding;
    return forwarding;
}

namespace {
constexpr const char* kMainWindowProperty = "quavetteMainWindow";
}  // namespace

// The window carries the mark itself, so nothing outlives it: a closed main window is simply
// no longer found.
QWidget* MainWindowWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->property(kMainWindowProperty).toBool()) return w;
    return nullptr;
}

void SetMainWindowWidget(QWidget* w) {
    // The mark is cleared from every top-level widget first, so at most one carries it; nullptr
    // leaves none marked.
    for (QWidget* marked : QApplication::topLevelWidgets()) marked->setProperty(kMainWindowProperty, QVariant());
    if (w) w->setProperty(kMainWindowProperty, true);
}

}  // namespace quavette
