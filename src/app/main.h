#pragma once
// The main window: the three sides of the catalogue, the menu and the commands on them. It
// holds the running program (program/Program.h) for the whole run and shows it: the check
// lists show its sides, a tick set in a list goes to it at once, and every command is its. The
// other windows are handed the same program; none of them reaches into this one.
#include "catalogue/Catalogue.h"
#include "program/Program.h"

#include <QMainWindow>
#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <QPoint>
#include <QSize>

class QAction;
class QFileSystemWatcher;
class QGroupBox;
class QKeyEvent;
class QMenu;
class QPushButton;
class QTimer;

namespace quavette {

class TCheckListBox;
class TTools;
class TAbout;

class Thead : public QMainWindow, private ProgramListener {
    Q_OBJECT
public:
    // exeDir: the executable directory, which decides the settings file (beside it when that
    // folder can be written, else the user's own); empty takes the running executable's.
    explicit Thead(std::string exeDir = {}, QWidget* parent = nullptr);

    // The running program every window of this run is handed.
    Program& program() { return *program_; }
    const std::vector<Entry>& entries(Side side) const { return program_->Entries(side); }
    ~Thead() override;

    // The Settings window, opened by Options and filled when this window is first shown, and
    // the About window. Both must outlive this window's use of them.
    void setTools(TTools* tools) { Tools = tools; }
    void setAbout(TAbout* about) { About = about; }

    // How long each turn of the event loop works on Delete selected before the loop goes on
    // (tests shorten it to follow the command across turns).
    static constexpr std::chrono::milliseconds kDeleteSliceBudget = Program::kDeleteSliceBudget;
    void setDeleteSliceBudget(std::chrono::steady_clock::duration budget) { deleteSliceBudget_ = budget; }

signals:
    // The main window closed after the catalogue was saved: the program ends.
    void closed();

public:
    // Another program may change set.ini while this window is open: the program loads it again
    // (Program::CatchUpWithDisk) when the file changes, when the window is activated, and
    // before every command that writes; the highlighted entry of each list stays highlighted
    // where its folder still stands. Returns whether anything was loaded again.
    bool catchUpWithDisk();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TCheckListBox* list(Side side) const { return lists_[static_cast<std::size_t>(side)]; }
    QGroupBox* frame(Side side) const { return frames_[static_cast<std::size_t>(side)]; }
    // Rebuilds a side's check list from the catalogue (titles and ticks).
    void showSide(Side side);
    void showAllSides();
    bool scanning() const;

    // What the program tells.
    void SideChanged(Side side) override;
    void EntryMoved(std::size_t scannedRow, Side to) override;
    void TitleChanged(Side side, std::size_t row) override;
    void TicksChanged(Side side) override;
    void ScannedGrew() override;
    void PreferencesChanged() override;
    void ScanRunning(bool running) override;
    void ScanEnded(const std::vector<Notice>& notices) override;

    int clientWidth() const;
    int frameWidth() const;
    void setClientWidth(int width);
    void setClientSize(QSize size);
    // Places the controls for the client area's size: the design's at 423 x 408 with the scan
    // panel closed; more room goes to the lists, shared alike.
    void layoutClient();
    // The size and place set.ini keeps (an older file, none: the design's, centred), and
    // keeping them at the close.
    void placeAsStored();
    // The place to keep at the close, and whether the window is still as it opened.
    std::pair<WindowPlace, bool> placeToStore() const;

    // Handlers.
    void FormCreate();
    void FormShow();
    void btnCloseClick();
    void N7Click();
    void About1Click();
    void btnPlayClick();
    void btnScanClick();
    void N9Click();
    void Timer1Timer();
    void Button1Click();  // Create
    void N6Click();
    // Delete selected goes on in turns of the event loop: one slice per turn (at least
    // minimumParts of the command), or all that is left with toTheEnd.
    void deleteSelectedSlice(bool toTheEnd = false, std::size_t minimumParts = 1);
    // Ends the running Delete selected: its wait window and the wait cursor go.
    void endDeleteSelected();
    void selectClick();
    void renClick();
    void CLB1DblClick();
    void CLB2DblClick();
    void CLB3DblClick();
    // Accepts the keys it takes as moves, so the list keeps them from its type-ahead search
    // (also when there is nothing to move).
    void CLB3KeyDown(QKeyEvent* event);
    // Delete all: empties the Left and Right sides once renClick has had the user's Yes.
    void del();

    void buildControls();
    // Exit's and PLAY's pictures in the button's caption colour.
    void paintPicture(QPushButton* button);
    void buildMenu();
    void watchSettings();
    // The program's look, worn by this window.
    void wearLook();
    void buildScan();
    void setScanControlsEnabled(bool on);
    void onItemChanged(Side side, int row);

    // Controls, each with its name as its object name, so a test finds it as a user would by
    // what it is.
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    TCheckListBox* CLB1 = nullptr;
    TCheckListBox* CLB2 = nullptr;
    TCheckListBox* CLB3 = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnScan = nullptr;
    QMenu* N1 = nullptr;
    QAction* newAction = nullptr;  // "Create"
    QAction* N9 = nullptr;
    QAction* N6 = nullptr;
    QAction* select = nullptr;
    QAction* ren = nullptr;
    QAction* Exit = nullptr;
    QAction* N7 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QTimer* Timer1 = nullptr;
    // The width of the part that holds the Left and Right sides: the client width with the
    // scan panel closed, which F9 opens from and goes back to.
    int panelClosedWidth_ = 0;
    // The panel open in a window that could not widen for it (the screen's edge, maximised):
    // the three lists share the width there is.
    bool panelSqueezed_ = false;
    int stalledTicks_ = 0;
    int lastTickWidth_ = -1;
    // Where the window first stood on the screen, to tell whether it was moved since.
    std::optional<QPoint> firstPlace_;

    // A tick the user set in a list is already shown: the program's echo of it is not redrawn.
    bool forwardingTick_ = false;
    // The look last worn: wearing it again would lay out every list's rows for nothing (the
    // preferences change without the look, at the first show and at every Settings edit).
    struct WornLook {
        Appearance look;
        std::optional<FontStyle> pickedLeft, pickedRight;
        bool operator==(const WornLook&) const = default;
    };
    std::optional<WornLook> worn_;

    QFileSystemWatcher* settingsWatch_ = nullptr;
    // A change on disk comes as a burst of notices (a write, a rename); one look after them.
    QTimer* settingsLook_ = nullptr;
    std::array<TCheckListBox*, 3> lists_{};
    std::array<QGroupBox*, 3> frames_{};
    TTools* Tools = nullptr;
    TAbout* About = nullptr;
    bool shown_ = false;

    // The hand-over that brings the scan's reports to this thread, and the program. The
    // hand-over is a child of this window, so it outlives the program, whose scan still serves
    // it while it stops.
    class QtHandOver* handOver_ = nullptr;
    std::unique_ptr<Program> program_;
    std::unique_ptr<class TWaitDlg> scanWait_;

    // Delete selected while it runs: its wait window (which keeps the user's input away until
    // the end) and the timer that brings its next slice.
    std::unique_ptr<class TWaitDlg> deletionWait_;
    QTimer* deletionTurn_ = nullptr;
    std::chrono::steady_clock::duration deleteSliceBudget_ = kDeleteSliceBudget;

    // Scan: the Scanned list catches up with the catalogue a few times a second rather than at
    // every folder, as each addition makes the list lay out all its items again.
    void showScannedAdditions();
    QTimer* scanListTimer_ = nullptr;
};

}  // namespace quavette
