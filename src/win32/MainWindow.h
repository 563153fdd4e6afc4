#pragma once
// The main window on Windows: the three sides of the catalogue in check lists inside frames, the
// Exit, PLAY and Scan buttons, the menu, and the scan panel that F9 slides into view. It is a
// view of the Program: it shows the sides and the look the Program holds, hands every command
// to it, and shows the notices it answers with; it holds no rule of the catalogue or set.ini.
#include "program/Program.h"
#include "program/ProgramListener.h"
#include "win32/Views.h"
#include "win32/WaitWindow.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace quavette::win32 {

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

class MainWindow final : public ProgramListener {
public:
    static constexpr int kClientWidth = 423;
    static constexpr int kClientHeight = 408;
    // The outer width, frame included, from which the scan panel counts as shown, and up to which
    // it counts as hidden; the timer moves 2 pixels every 10 ms between them.
    static constexpr int kPanelShownWidth = 639;
    static constexpr int kPanelHiddenWidth = 430;

    explicit MainWindow(Program& program);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Where set.ini says the window stood last, when it says so and that place is on a screen.
    void placeAsStored();

    void show(int how) { window_.show(how); }
    HWND hwnd() const { return window_.hwnd; }
    HACCEL accelerators() const { return menu_.accelerators(); }
    // Called when the window has been destroyed (the program then ends).
    std::function<void()> onDestroyed;
    // The windows the menu opens, each its own view of the program; none set leaves the item off.
    std::function<void()> onCreate, onOptions, onAbout;
    // Messages for the program itself (a second start asking the first to come forward).
    std::function<bool(UINT msg, WPARAM wp, LPARAM lp)> onMessage;

    // The menu's items follow the scan and the windows set above (call after setting them).
    void updateCommands();
    // Shows a notice of the program in a box owned by this window.
    void showNotice(const Notice& notice);
    // Brings the window to the front, restored if it was minimised.
    void bringToFront();

    // ProgramListener
    void SideChanged(Side side) override;
    void EntryMoved(std::size_t scannedRow, Side to) override;
    void TitleChanged(Side side, std::size_t row) override;
    void TicksChanged(Side side) override;
    void ScannedGrew() override;
    void PreferencesChanged() override;
    void ScanRunning(bool running) override;
    void ScanEnded(const std::vector<Notice>& notices) override;

private:
    // Rows of one side for its check list, read from the Program whenever a row is painted: the
    // titles in the ANSI code page shown as UTF-16.
    struct SideRows final : CheckListModel {
        const Program* program = nullptr;
        Side side = Side::Left;
        std::size_t rowCount() const override;
        std::wstring rowText(std::size_t row) const override;
        bool rowTicked(std::size_t row) const override;
        std::wstring rowDetail(std::size_t row) const override;
    };

    static std::vector<MenuItemArgs> MenuTable();
    CheckList& list(Side side) { return *lists_[static_cast<std::size_t>(side)]; }
    void onMenu(UINT id);
    void N9Click();
    void Timer1Timer();
    void applyDesignLook();
    void setLook(const Preferences& preferences);

    void tickClicked(Side side, std::size_t row);
    void listKey(Side side, UINT key);
    void btnScanClick();
    void btnPlayClick();
    void deleteSelected();
    void deleteSlice(std::size_t minimum);
    void endDelete();
    void deleteAll();
    bool closing();
    void catchUp();
    void showPendingNotices();

    Program& program_;
    Menu menu_;
    Window window_;
    std::array<std::unique_ptr<Frame>, 3> frames_;   // GroupBox1..3
    std::array<std::unique_ptr<CheckList>, 3> lists_;  // CLB1..3
    std::array<SideRows, 3> rows_;
    std::unique_ptr<PictureButton> btnClose, btnPlay, btnScan;
    std::unique_ptr<WaitWindow> scanWait_;
    std::unique_ptr<WaitWindow> deleteWait_;
    bool scanning_ = false;
    bool scannedDirty_ = false;
    // What a scan said at its end, shown once its report has returned to the loop.
    std::vector<Notice> pendingNotices_;
    // The window's outer top left corner as it opened, to tell whether the user moved it.
    POINT openedAt_{};
    // A failure to look at set.ini again is told once, not at every activation.
    bool catchUpFailed_ = false;
};

}  // namespace quavette::win32
