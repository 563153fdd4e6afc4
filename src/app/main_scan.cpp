#include "app/main.h"

#include "kit/AppGlobals.h"
#include "kit/CheckListBox.h"
#include "kit/Dialogs.h"
#include "kit/ErrorReport.h"
#include "kit/wait.h"
#include "settings/Habits.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace quavette {

namespace {
constexpr int kStep = 2;
constexpr int kScannedListUpdateMs = 100;
}  // namespace

void Thead::buildScan() {
    scanListTimer_ = new QTimer(this);
    scanListTimer_->setSingleShot(true);
    scanListTimer_->setInterval(kScannedListUpdateMs);
    connect(scanListTimer_, &QTimer::timeout, this, Guarded([this] { showScannedAdditions(); }));
    N9->setCheckable(true);
}

bool Thead::scanning() const { return program_->Scanning(); }

// The list shows a prefix of the Scanned side at all times (entries are only ever appended
// during a scan, and every command that removes some redraws the whole list), so catching up
// means appending the entries it does not show yet.
void Thead::showScannedAdditions() {
    const std::vector<Entry>& entries = program_->Entries(Side::Scanned);
    for (auto i = static_cast<std::size_t>(CLB3->count()); i < entries.size(); ++i) CLB3->addTitle(Show(entries[i].title));
}

void Thead::ScannedGrew() {
    if (!scanListTimer_->isActive()) scanListTimer_->start();
}

void Thead::btnScanClick() {
    catchUpWithDisk();
    if (const std::optional<Notice> refusal = program_->StartScan())
        AppMessageBox().Show(this, Show(refusal->text), MsgIcon::Error, MsgButtons::Ok);
}

void Thead::ScanRunning(bool running) {
    if (running && !scanWait_)
        scanWait_ = std::make_unique<TWaitDlg>(this, [this] { return Show(program_->ScanProgressText()); },
                                               [this] { program_->CancelScan(); });
    setScanControlsEnabled(!running);
}

void Thead::ScanEnded(const std::vector<Notice>& notices) {
    scanListTimer_->stop();
    showScannedAdditions();
    scanWait_.reset();
    for (const Notice& n : notices)
        AppMessageBox().Show(this, Show(n.text), n.kind == Notice::Kind::Error ? MsgIcon::Error : MsgIcon::Information,
                             MsgButtons::Ok);
}

void Thead::setScanControlsEnabled(bool on) {
    btnScan->setEnabled(on);
    // A disabled menu title does not stop its items' shortcuts: each item is disabled too.
    N1->menuAction()->setEnabled(on);
    for (QAction* a : N1->actions()) a->setEnabled(on);
    N7->setEnabled(on);
    Help1->menuAction()->setEnabled(on);
    for (QAction* a : Help1->actions()) a->setEnabled(on);
}

void Thead::N9Click() {
    stalledTicks_ = 0;
    lastTickWidth_ = -1;
    // Closing: back to the sides' own width, from wherever the panel got.
    if (!N9->isChecked()) panelSqueezed_ = false;
    Timer1->start();
}

void Thead::Timer1Timer() {
    // A maximised window keeps its size: the panel comes or goes at once, in the room it has.
    if (isMaximized() || isFullScreen()) {
        Timer1->stop();
        panelSqueezed_ = N9->isChecked();
        layoutClient();
        return;
    }
    const int w = clientWidth();
    // The window system keeps the width where it is (the screen's edge): the panel shares it.
    // (It may also answer each step by putting the width back: only a new extreme is progress.)
    const bool progress = lastTickWidth_ < 0 || (N9->isChecked() ? w > lastTickWidth_ : w < lastTickWidth_);
    stalledTicks_ = progress ? 0 : stalledTicks_ + 1;
    if (progress) lastTickWidth_ = w;
    if (stalledTicks_ >= 10) {
        Timer1->stop();
        panelSqueezed_ = N9->isChecked();
        layoutClient();
        return;
    }
    const int open = panelClosedWidth_ + ScanPanelWidth(panelClosedWidth_) - frameWidth();
    if (N9->isChecked() && w < open) {
        setClientWidth(std::min(open, w + kStep));
    } else if (!N9->isChecked() && w > panelClosedWidth_) {
        // Back to exactly the width it had: the steps need not add up to it.
        setClientWidth(std::max(panelClosedWidth_, w - kStep));
    } else {
        // Opened or closed all the way: nothing is left for the timer to do.
        Timer1->stop();
    }
}

}  // namespace quavette
