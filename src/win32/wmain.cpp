// The Windows program's entry: the main window over the catalogue of this copy's set.ini, and the
// message loop until the main window closes.
#include "platform/Platform.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"
#include "win32/MainSession.h"
#include "win32/MainWindow.h"
#include "win32/Text.h"
#include "win32/Views.h"

#include <windows.h>
#include <commctrl.h>

#include <exception>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    using namespace quavette;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    try {
        // An installed copy's first start: the folder of its settings may not exist yet.
        const std::string settings = SettingsFileFor(platform::ExecutableDir());
        PrepareSettingsFolder(settings);

        win32::MainSession session(settings);
        win32::MainWindow window(session);
        window.onDestroyed = [] { ::PostQuitMessage(0); };
        try {
            session.start(window);
        } catch (const std::exception& e) {
            win32::ShowError(window.hwnd(), win32::Wide(e.what()));
        }
        window.show(show);
        return win32::RunMessageLoop(window.hwnd(), window.accelerators());
    } catch (const std::exception& e) {
        win32::ShowError(nullptr, win32::Wide(e.what()));
        return 1;
    }
}
