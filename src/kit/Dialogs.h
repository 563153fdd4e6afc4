#pragma once
// Message boxes and the default-program opener are reached through these interfaces so that
// tests can answer a question or record a call without a modal loop or a real player. Which
// box and opener are in use is decided when the program is linked: the program's entry links the
// real ones (app/services.cpp), a test its stand-ins. No window holds or swaps them.
#include <QString>

class QWidget;
namespace quavette::platform { class IOpener; }

namespace quavette {

enum class MsgIcon { Error, Information, Question };
enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // A modal box captioned with the application title, owned by `owner`.
    virtual MsgAnswer Show(QWidget* owner, const QString& text, MsgIcon icon, MsgButtons buttons) = 0;
};

// The desktop's own message box.
class QtMessageBox final : public IMessageBox {
public:
    MsgAnswer Show(QWidget* owner, const QString& text, MsgIcon icon, MsgButtons buttons) override;
};

// The box in use, and the opener in use (xdg-open in the program): defined where the program
// is linked.
IMessageBox& AppMessageBox();
platform::IOpener& Opener();
// Opens through whichever opener Opener() gives at the time of the call.
platform::IOpener& CurrentOpener();

// The main window, owner of every message box; set when it is created.
QWidget* MainWindowWidget();
void SetMainWindowWidget(QWidget* w);

}  // namespace quavette
