#pragma once
// The main window: the three sides of the catalogue, the menu and the commands on them.
// The catalogue model lives here for the whole run; the check lists show it, and a tick set in
// a list is copied into the model at once, so the commands read ticks from the model.
//
// The other windows reach it only through what it wears for them: the look the Settings window
// edits (LookHolder) and the sides the name window adds to (EntrySides). The commands take the
// Settings window's controls as Choices.
#include "catalogue/Catalogue.h"
#include "windows/Choices.h"
#include "windows/EntrySides.h"
#include "windows/Look.h"

#include <QMainWindow>
#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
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
class TFileFinder;

class Thead : public QMainWindow, public LookHolder, public EntrySides {
    Q_OBJECT
public:
    // exeDir: the executable directory; empty takes the running executable's.
    explicit Thead(std::string exeDir = {}, QWidget* parent = nullptr);
    ~Thead() override;

    // The Settings window, opened by Options and filled when this window is first shown, and
    // the About window. Both must outlive this window's use of them.
    void setTools(TTools* tools) { Tools = tools; }
    void setAbout(TAbout* about) { About = about; }

    // How long each turn of the event loop works on Delete selected before the loop goes on
    // (tests shorten it to follow the command across turns).
    static constexpr std::chrono::milliseconds kDeleteSliceBudget{5};
    void setDeleteSliceBudget(std::chrono::steady_clock::duration budget) { deleteSliceBudget_ = budget; }

    Look look() const override;
    void setLook(const Look& look) override;

    const std::vector<Entry>& entries(Side side) const override { return catalogue_.entries(side); }
    std::size_t add(Side side, const std::string& folder, const std::string& title) override;
    void retitle(Side side, std::size_t i, const std::string& title) override;
    QString caption(Side side) const override;

signals:
    // The main window closed after the catalogue was saved: the program ends.
    void closed();

public:
    // Another program (quavette-scan, an editor, a sync tool) may change set.ini while this
    // window is open: when it has, the catalogue and the settings are loaded again, ticks kept
    // where their entry still stands. Looked at when the file changes, when the window is
    // activated, and before every command that writes set.ini, so nothing the other program
    // wrote is written back over. Returns whether anything was loaded again. Nothing is loaded
    // while a scan or Delete selected runs: they own the catalogue until they end.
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
    void setTicked(Side side, std::size_t i, bool on);
    Choices choices() const;
    bool scanning() const;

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
    void storePlace(TIniFile& ini) const;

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
    // The look stored in the file, worn by this window.
    void wearStoredLook(const class TIniFile& ini);
    void buildScan();
    void scanFinished(std::exception_ptr error);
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
    // The folder the last folder window showed, where the next one opens.
    std::string lastFolder_;
    // Where the window first stood on the screen, to tell whether it was moved since.
    std::optional<QPoint> firstPlace_;

    // Command state.
    bool SelectAllOn = false;
    bool LeftAllTicked = false;
    bool RightAllTicked = false;
    bool ScannedAllTicked = false;

    Catalogue catalogue_;
    // What the catalogue and the settings were loaded from, to tell when set.ini changed.
    LoadedFrom loaded_;
    QFileSystemWatcher* settingsWatch_ = nullptr;
    // A change on disk comes as a burst of notices (a write, a rename); one look after them.
    QTimer* settingsLook_ = nullptr;
    std::array<TCheckListBox*, 3> lists_{};
    std::array<QGroupBox*, 3> frames_{};
    TTools* Tools = nullptr;
    TAbout* About = nullptr;
    bool shown_ = false;

    // Scan: the finder, the hand-over that brings its reports to this thread, the scan's logic
    // and the wait window while a scan runs. The hand-over is a child of this window, so it
    // outlives the finder, whose destructor still serves it while it stops a running scan.
    class QtHandOver* handOver_ = nullptr;
    std::unique_ptr<TFileFinder> FileFinder1;
    // The files' tags and the memory of the playlists written, for the extended form; declared
    // before the scan, which uses it, so that it goes after it.
    std::unique_ptr<class TagCache> tags_;
    std::unique_ptr<class ScanCommand> scan_;
    std::unique_ptr<class TWaitDlg> scanWait_;
    // Scan: set while the window is destroyed; a scan whose end is served then shows nothing.
    bool closing_ = false;

    // Delete selected while it runs: the command, its wait window (which keeps the user's
    // input away until the end) and the timer that brings its next slice.
    std::unique_ptr<class DeleteSelectedJob> deletion_;
    std::unique_ptr<class TWaitDlg> deletionWait_;
    QTimer* deletionTurn_ = nullptr;
    std::chrono::steady_clock::duration deleteSliceBudget_ = kDeleteSliceBudget;

    // Scan: the Scanned list catches up with the catalogue a few times a second rather than at
    // every folder, as each addition makes the list lay out all its items again.
    void showScannedAdditions();
    QTimer* scanListTimer_ = nullptr;
};

}  // namespace quavette
