#pragma once
// The program behind the Windows main window for now: the catalogue loaded from set.ini, the
// stored look, the ticks, and the save at close, each through the core's own functions. It
// answers the window's actions; the program layer shared with the Linux front end is to take its
// place, the window staying as it is.
#include "catalogue/Catalogue.h"
#include "win32/MainWindow.h"

#include <string>

namespace quavette::win32 {

class MainSession final : public MainWindowActions {
public:
    explicit MainSession(std::string settingsFile) : settingsFile_(std::move(settingsFile)) {}

    // Loads the three sides and the stored look from the settings file and shows them. Throws
    // what reading the file throws; the window then shows the design's look and empty sides.
    void start(MainWindow& window);

    void tickClicked(Side side, std::size_t row) override;
    // Writes the Left and Right folder lists back; a refused write is reported and keeps the
    // window open.
    bool closing() override;

private:
    std::string settingsFile_;
    Catalogue catalogue_;
    MainWindow* window_ = nullptr;
};

}  // namespace quavette::win32
