// The window tests' message box and opener, linked in place of the program's own.
#include "gui/Fakes.h"

namespace quavette {

namespace {
IMessageBox* g_box = nullptr;
platform::IOpener* g_opener = nullptr;
}  // namespace

void testing::UseMessageBox(IMessageBox* box) { g_box = box; }
void testing::UseOpener(platform::IOpener* opener) { g_opener = opener; }

IMessageBox& AppMessageBox() {
    static QtMessageBox real;
    return g_box ? *g_box : real;
}

platform::IOpener& Opener() { return g_opener ? *g_opener : platform::SystemOpener(); }

}  // namespace quavette
