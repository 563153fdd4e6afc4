#pragma once
// Message boxes and the default-program opener are reached through these interfaces so that
// tests can answer a question or record a call without a modal loop or a real player.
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

// The box in use: the real one, unless a test put its own in place.
IMessageBox& AppMessageBox();
void SetAppMessageBox(IMessageBox* box);  // nullptr restores the real one

// The opener in use: xdg-open, unless a test put its own in place.
platform::IOpener& Opener();
void SetOpener(platform::IOpener* opener);  // nullptr restores the real one
// Opens through whichever opener Opener() gives at the time of the call.
platform::IOpener& CurrentOpener();

// The main window, owner of every message box; set when it is created.
QWidget* MainWindowWidget();
void SetMainWindowWidget(QWidget* w);

}  // namespace quavette
