// The catalogue editing commands: ticking whole lists, Delete selected, Delete all, and moving a
// scanned entry to the Left or Right side with the A and Z keys. The program does the work;
// these handlers add the windows' part (keys, the wait window, the question).
#include "kit/AppGlobals.h"
#include "kit/CheckListBox.h"
#include "kit/Dialogs.h"
#include "app/main.h"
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

void Thead::CLB1DblClick() { program_->ToggleSide(Side::Left); }

void Thead::CLB2DblClick() { program_->ToggleSide(Side::Right); }

void Thead::CLB3DblClick() { program_->ToggleSide(Side::Scanned); }

void Thead::selectClick() {
    program_->SelectAll();
    select->setText(Show(program_->SelectAllCaption()));
}

void Thead::N6Click() {
    if (program_->DeletingSelected()) return;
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
    program_->BeginDeleteSelected();
    // The first slice does enough for a small catalogue to be over at once, as the user expects
    // of a few entries; the later ones keep to the budget alone.
    deleteSelectedSlice(false, Program::FirstDeleteSlice());
}

void Thead::deleteSelectedSlice(bool toTheEnd, std::size_t minimumParts) {
    if (!program_->DeletingSelected()) return;
    bool over = false;
    try {
        over = program_->DeleteSelectedSlice(toTheEnd ? std::chrono::steady_clock::time_point::max()
                                                      : std::chrono::steady_clock::now() + deleteSliceBudget_,
                                             minimumParts);
    } catch (...) {
        endDeleteSelected();
        throw;
    }
    if (!over) {
        deletionTurn_->start();
        return;
    }
    endDeleteSelected();
}

void Thead::endDeleteSelected() {
    if (deletionTurn_) deletionTurn_->stop();
    if (!deletionWait_) return;
    deletionWait_.reset();
    QApplication::restoreOverrideCursor();
}

void Thead::renClick() {
    if (AppMessageBox().Show(MainWindowWidget(), Show(Program::DeleteAllQuestion()), MsgIcon::Question,
                          MsgButtons::YesNo) == MsgAnswer::Yes)
        del();
}

void Thead::del() {
    catchUpWithDisk();
    program_->DeleteAll();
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
    const int i = CLB3->highlighted();
    if (i < 0) return;
    // The entry the user highlighted, by its folder: a catalogue loaded again may hold it at
    // another row, or no longer at all.
    const std::string chosen = program_->Entries(Side::Scanned).at(static_cast<std::size_t>(i)).folder;
    try {
        program_->MoveScanned(chosen, to);
    } catch (...) {
        CLB3->clearHighlight();
        throw;
    }
    // No entry counts as highlighted after a move until the user highlights one: a second A
    // queued while the window was busy must not move the entry that took the moved one's row.
    CLB3->clearHighlight();
    CLB3->setFocus();
}

}  // namespace quavette
