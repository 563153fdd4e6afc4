// The program's entry: the application title, the three windows that live for the whole run,
// the message loop.
#include "app/SingleInstance.h"
#include "app/main.h"
#include "kit/AppGlobals.h"
#include "kit/ErrorReport.h"
#include "kit/FontLook.h"
#include "platform/Platform.h"
#include "program/Program.h"
#include "windows/Unit2.h"
#include "windows/tool.h"

#include <QStyleFactory>
#include <cstdio>

int main(int argc, char** argv) {
#ifndef _WIN32
    // X11 and Wayland need a display server; Windows always has its desktop.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
                     "quavette: no display found. Quavette is a desktop program: start %s in a desktop session.\n",
                     argv[0]);
        return 1;
    }
#endif
    quavette::TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quavette"));
    // Ties the windows to the installed menu entry (quavette.desktop) and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quavette"));
    QApplication::setWindowIcon(quavette::ProgramIconImage());
    // Fusion honours the colours the user picks for frames and lists on every desktop.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    quavette::SubstituteMissingFonts();
    // The program ends when the main window closes, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);

    // Before anything reads set.ini: a second copy on the same file only calls the first forward.
    const std::string exeDir = quavette::platform::ExecutableDir();
    quavette::SingleInstance instance(quavette::ChosenSettingsFile(exeDir));
    if (!instance.Claim()) return 0;

    quavette::Thead head(exeDir);
    quavette::TTools tools(&head, head.program());
    head.setTools(&tools);
    quavette::TAbout about(&head, head.program().SettingsFile());
    head.setAbout(&about);
    QObject::connect(&head, &quavette::Thead::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&instance, &quavette::SingleInstance::raiseRequested, &head,
                     [&head] { quavette::BringToFront(&head); });
    head.show();
    const int rc = QApplication::exec();
    try {
        quavette::FlushSettingsFiles();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quavette: %s\n", e.what());
        return 1;
    }
    return rc;
}
