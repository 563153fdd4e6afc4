/*
 * Loads the catalogue and the stored look from the settings file into the main window, flips a
 * row's tick, and writes the catalogue back at close. start records the window, so tick repaints
 * and close errors reach it only after start has run.
 */
#include "win32/MainSession.h"

#include "win32/Text.h"
#include "settings/Appearance.h"
#include "settings/IniFile.h"

#include <exception>

namespace quavette::win32 {

void MainSession::start(MainWindow& window) {
    // Set before the file is read, so a throw below still leaves the window known to closing for
    // its error box.
    window_ = &window;
    TIniFile ini(settingsFile_);
    catalogue_.load(ini);
    window.showCatalogue(catalogue_);
    const Appearance look = ReadAppearance(ini);
    ini.Release();
    window.setLook(look);
}

void MainSession::tickClicked(Side side, std::size_t row) {
    auto& entries = catalogue_.entries(side);
    // A row beyond the side's entries is ignored.
    if (row >= entries.size()) return;
    entries[row].ticked = !entries[row].ticked;
    if (window_) window_->showRow(side, row);
}

bool MainSession::closing() {
    try {
        TIniFile ini(settingsFile_);
        catalogue_.saveAtClose(ini);
        ini.Release();
        FlushAllIniFiles();
        return true;
    } catch (const std::exception& e) {
        ShowError(window_ ? window_->hwnd() : nullptr, Wide(e.what()));
        return false;
    }
}

}  // namespace quavette::win32
