// The program's message box and opener: the desktop's own. Linked into the program alone, so a
// test links stand-ins in their place (tests/gui/Fakes.cpp) and nothing swaps them at run time.
#include "kit/Dialogs.h"
#include "platform/Opener.h"

namespace quavette {

IMessageBox& AppMessageBox() {
    static QtMessageBox real;
    return real;
}

platform::IOpener& Opener() { return platform::SystemOpener(); }

}  // namespace quavette
