// The catalogue editing commands: ticking whole lists, Delete selected, Delete all, and moving a
// scanned entry to the Left or Right side with the A and Z keys. The work on the catalogue and
// set.ini is in catalogue/Editing; these handlers add the windows' part and redraw the lists.
#include "kit/AppGlobals.h"
#include "kit/CheckListBox.h"
#include "kit/Dialogs.h"
#include "app/main.h"
#include "catalogue/Editing.h"
#include "tags/TagCache.h"
#include "kit/wait.h"

#include "kit/ErrorReport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <chrono>

namespace quavette {

namespace {
// The keys of the scanned list, as virtual-key codes (Qt's codes for letters are the same).
constexpr int kKeyToLeft = 0x41;   // A
constexpr int kKeyToRight = 0x5A;  // Z
}  // namespace

void Thead::CLB1DblClick() {
    if (ToggleSideTicks(catalogue_, Side::Left, LeftAllTicked)) showSide(Side::Left);
}

void Thead::CLB2DblClick() {
    if (ToggleSideTicks(catalogue_, Side::Right, RightAllTicked)) showSide(Side::Right);
}

void Thead::CLB3DblClick() {
    if (ToggleSideTicks(catalogue_, Side::Scanned, ScannedAllTicked)) showSide(Side::Scanned);
}

void Thead::selectClick() {
    SelectAllOn = !SelectAllOn;
    TickLeftAndRight(catalogue_, SelectAllOn);
    select->setText(SelectAllOn ? QStringLiteral("Select none") : QStringLiteral("Select all"));
    showSide(Side::Left);
    showSide(Side::Right);
}

void Thead::N6Click() {
    if (deletion_) return;
    catchUpWithDisk();
    if (!deletionTurn_) {
        deletionTurn_ = new QTimer(this);
        deletionTurn_->setSingleShot(true);
        deletionTurn_->setInterval(0);
        connect(deletionTurn_, &QTimer::timeout, this, Guarded([this] { deleteSelectedSlice(); }));
    }
    // Ten thousand entries take longer than a user waits for the window to answer, so the
    // command goes on in slices, and the wait window keeps every other input away until it ends.
    deletionWait_ = std::make_unique<TWaitDlg>(this, TWaitDlg::Input::Blocked);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The tag cache tells the program's own extended playlists from hand-made ones, as in a scan.
    deletion_ = std::make_unique<DeleteSelectedJob>(catalogue_, SettingsPath(), tags_->Helpers());
    // The first slice does enough for a small catalogue to be over at once, as the user expects
    // of a few entries; the later ones keep to the budget alone.
    deleteSelectedSlice(false, DeleteSelectedJob::kMinimumSlice);
}

void Thead::deleteSelectedSlice(bool toTheEnd, std::size_t minimumParts) {
    if (!deletion_) return;
    bool over = false;
    try {
        over = deletion_->RunSlice(toTheEnd ? std::chrono::steady_clock::time_point::max()
                                            : std::chrono::steady_clock::now() + deleteSliceBudget_,
                                   minimumParts);
    } catch (...) {
        // A refusal after the document was edited leaves the catalogue reloaded from it (what
        // set.ini is going to hold): the lists must show those rows, not the old ones.
        showAllSides();
        endDeleteSelected();
        throw;
    }
    if (!over) {
        deletionTurn_->start();
        return;
    }
    if (deletion_->AnyTicked()) showAllSides();
    endDeleteSelected();
}

void Thead::endDeleteSelected() {
    if (deletionTurn_) deletionTurn_->stop();
    deletion_.reset();
    deletionWait_.reset();
    QApplication::restoreOverrideCursor();
}

void Thead::renClick() {
    if (AppMessageBox().Show(MainWindowWidget(), QStringLiteral("Are you sure to remove all?"), MsgIcon::Question,
                          MsgButtons::YesNo) == MsgAnswer::Yes)
        del();
}

void Thead::del() {
    catchUpWithDisk();
    DeleteAll(catalogue_, SettingsPath());
    showSide(Side::Left);
    showSide(Side::Right);
}

// Stays live while a scan runs (the lists stay usable then): see catalogue/Editing.h for why a
// move cannot lose or repeat an entry or a key that the scan is adding.
void Thead::CLB3KeyDown(QKeyEvent* event) {
    // Ctrl+A and the like are other commands (or none), never a move; Shift is not looked at.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    if (event->key() != kKeyToLeft && event->key() != kKeyToRight) return;
    // Taken even with nothing to move: the type-ahead search would highlight a title starting
    // with the letter, and the next A or Z would move an entry the user never chose.
    event->accept();
    const Side to = event->key() == kKeyToLeft ? Side::Left : Side::Right;
    int i = CLB3->highlighted();
    if (i < 0) return;
    // The entry the user highlighted, by its folder: a catalogue loaded again may hold it at
    // another row, or no longer at all.
    const std::string chosen = catalogue_.entries(Side::Scanned).at(static_cast<std::size_t>(i)).folder;
    if (catchUpWithDisk()) {
        const auto at = catalogue_.findFolder(Side::Scanned, chosen);
        CLB3->clearHighlight();
        if (!at) return;
        i = static_cast<int>(*at);
    }
    try {
        MoveScannedTo(catalogue_, static_cast<std::size_t>(i), to, SettingsPath());
    } catch (...) {
        // The sides follow what set.ini is going to hold, moved or not.
        showAllSides();
        CLB3->clearHighlight();
        throw;
    }
    // Only the two lists that changed, one row each: the Scanned list keeps showing a prefix
    // of its side during a scan, and every other entry keeps its tick on screen.
    {
        const QSignalBlocker block(CLB3);
        CLB3->removeRow(i);
    }
    {
        const QSignalBlocker block(list(to));
        list(to)->addTitle(Show(catalogue_.entries(to).back().title));
    }
    // No entry counts as highlighted after a move until the user highlights one: a second A
    // queued while the window was busy must not move the entry that took the moved one's row.
    CLB3->clearHighlight();
    CLB3->setFocus();
}

}  // namespace quavette
