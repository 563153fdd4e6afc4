#pragma once
// The main window on Windows: the three sides of the catalogue in check lists inside frames, the
// Exit, PLAY and Scan buttons, the menu, and the scan panel that F9 slides into view. It is a
// view: it shows what it is given (the sides' rows, the stored look) and hands what the user
// asks for to its MainWindowActions; it holds no rule of the catalogue or the settings.
#include "catalogue/Catalogue.h"
#include "settings/Appearance.h"
#include "win32/Views.h"

#include <array>
#include <cstddef>
#include <memory>

namespace quavette::win32 {

// What the user asks of the main window, answered by whoever holds the program's state.
struct MainWindowActions {
    virtual ~MainWindowActions() = default;
    // A click on a row's tick box, or the space bar on the highlighted row.
    virtual void tickClicked(Side side, std::size_t row) = 0;
    // The window is about to close (Exit, Ctrl+E, the close box): false keeps it open.
    virtual bool closing() = 0;
};

// The menu's commands.
enum MenuId : UINT {
    kCreate = 101,
    kCreateAutomatically,
    kDeleteSelected,
    kSelectAll,
    kDeleteAll,
    kExit,
    kOptions,
    kAbout,
};

class MainWindow {
public:
    static constexpr int kClientWidth = 423;
    static constexpr int kClientHeight = 408;
    // The outer width, frame included, from which the scan panel counts as shown, and up to which
    // it counts as hidden; the timer moves 2 pixels every 10 ms between them.
    static constexpr int kPanelShownWidth = 639;
    static constexpr int kPanelHiddenWidth = 430;

    explicit MainWindow(MainWindowActions& actions);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The rows of every side, read from the catalogue whenever a row is painted: the catalogue
    // must outlive the window or be shown again before it goes.
    void showCatalogue(const Catalogue& catalogue);
    // One side after its entries changed, one row after its tick changed.
    void showSide(Side side);
    void showRow(Side side, std::size_t row);
    // Captions, fonts and colours as stored; styles stay the design's (frames bold and
    // underlined, lists bold), since they are not stored.
    void setLook(const Appearance& look);

    void show(int how) { window_.show(how); }
    HWND hwnd() const { return window_.hwnd; }
    HACCEL accelerators() const { return menu_.accelerators(); }
    // Called when the window has been destroyed (the program then ends).
    std::function<void()> onDestroyed;

private:
    // Rows of one side for its check list: the titles in the ANSI code page shown as UTF-16.
    struct SideRows final : CheckListModel {
        const std::vector<Entry>* entries = nullptr;
        std::size_t rowCount() const override;
        std::wstring rowText(std::size_t row) const override;
        bool rowTicked(std::size_t row) const override;
    };

    static std::vector<MenuItemArgs> MenuTable();
    void onMenu(UINT id);
    void N9Click();
    void Timer1Timer();
    void applyDesignLook();

    MainWindowActions& actions_;
    Menu menu_;
    Window window_;
    std::array<std::unique_ptr<Frame>, 3> frames_;   // GroupBox1..3
    std::array<std::unique_ptr<CheckList>, 3> lists_;  // CLB1..3
    std::array<SideRows, 3> rows_;
    std::unique_ptr<PictureButton> btnClose, btnPlay, btnScan;
};

}  // namespace quavette::win32
