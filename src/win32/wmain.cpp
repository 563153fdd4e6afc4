// The Windows program's entry: one running copy per set.ini, the program over this copy's
// set.ini, its main window, and the message loop until the main window closes.
#include "platform/Platform.h"
#include "program/Program.h"
#include "program/Texts.h"
#include "win32/AboutWindow.h"
#include "win32/CreateWindows.h"
#include "win32/HandOver.h"
#include "win32/MainWindow.h"
#include "win32/SettingsWindow.h"
#include "win32/SingleInstance.h"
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
        // Before anything reads set.ini: its folder is made on an installed copy's first start.
        const std::string settings = ChosenSettingsFile(platform::ExecutableDir());
        // A second start of the same copy brings the first one's window forward and ends.
        win32::SingleInstance instance(settings);
        if (!instance.claim()) return 0;

        win32::Win32HandOver handOver;
        ProgramSetup setup;
        setup.settingsFile = settings;
        setup.handOver = &handOver;
        Program program(std::move(setup));

        win32::MainWindow window(program);
        window.onDestroyed = [] { ::PostQuitMessage(0); };
        window.onCreate = [&program, &window] { win32::RunCreate(program, window.hwnd()); };
        window.onAbout = [&program, &window] {
            win32::AboutWindow about(program.SettingsFile(), window.hwnd());
            about.run();
        };
        window.onOptions = [&program, &window] {
            win32::SettingsWindow settings(program, window.hwnd());
            settings.run();
        };
        window.updateCommands();
        try {
            program.Load();
        } catch (...) {
            // The window then shows the design's look and what could be read.
            window.showNotice(ErrorNotice(std::current_exception()));
        }
        window.placeAsStored();
        instance.listen([&window] { window.bringToFront(); });
        window.show(show);
        // With the window up: the drives are listed and the start-up entry made what set.ini asks.
        try {
            program.Settle();
        } catch (...) {
            window.showNotice(ErrorNotice(std::current_exception()));
        }
        const int rc = win32::RunMessageLoop(window.hwnd(), window.accelerators());
        // Whatever a settings document holds that its file does not yet, after every window.
        FlushSettingsFiles();
        return rc;
    } catch (...) {
        const Notice notice = ErrorNotice(std::current_exception());
        ::MessageBoxW(nullptr, win32::WideProgramText(notice.text).c_str(), win32::kAppTitle, MB_OK | MB_ICONERROR);
        return 1;
    }
}
