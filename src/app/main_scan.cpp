#include "app/main.h"

#include "kit/AppGlobals.h"
#include "kit/CheckListBox.h"
#include "kit/Dialogs.h"
#include "kit/ErrorReport.h"
#include "kit/QtHandOver.h"
#include "finder/Finder.h"
#include "playlist/Playlist.h"
#include "scan/ScanCommand.h"
#include "scan/ScanTexts.h"
#include "kit/wait.h"
#include "settings/FileKinds.h"
#include "settings/Habits.h"
#include "tags/TagCache.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace quavette {

namespace {
constexpr int kStep = 2;
constexpr std::size_t kSkippedListed = 20;
constexpr int kScannedListUpdateMs = 100;
}  // namespace

namespace {

QString ScanCountText(const ScanCommand& scan) {
    return Show(ScanCountsText(scan.FoldersSearched(), scan.PlaylistsWritten()));
}

}  // namespace

void Thead::buildScan() {
    handOver_ = new QtHandOver(this);
    FileFinder1 = std::make_unique<TFileFinder>(*handOver_);
    tags_ = std::make_unique<TagCache>(DefaultTagCacheFile());
    scan_ = std::make_unique<ScanCommand>(catalogue_, SettingsPath(), *FileFinder1,
                                          CachedPlaylistWriter());
    scanListTimer_ = new QTimer(this);
    scanListTimer_->setSingleShot(true);
    scanListTimer_->setInterval(kScannedListUpdateMs);
    connect(scanListTimer_, &QTimer::timeout, this, Guarded([this] { showScannedAdditions(); }));
    scan_->OnEntryAdded = [this](std::size_t) {
        if (!scanListTimer_->isActive()) scanListTimer_->start();
    };
    scan_->Connect(*handOver_, [this](std::exception_ptr error) { scanFinished(error); });
    N9->setCheckable(true);
}

bool Thead::scanning() const { return scan_ && scan_->Running(); }

// The list shows a prefix of the Scanned side at all times (entries are only ever appended
// during a scan, and every command that removes some redraws the whole list), so catching up
// means appending the entries it does not show yet.
void Thead::showScannedAdditions() {
    const std::vector<Entry>& entries = catalogue_.entries(Side::Scanned);
    for (auto i = static_cast<std::size_t>(CLB3->count()); i < entries.size(); ++i) CLB3->addTitle(Show(entries[i].title));
}

void Thead::btnScanClick() {
    catchUpWithDisk();
    const Choices chosen = choices();
    scan_->SetPlaylistForm(chosen.form, tags_->Helpers());
    const ScanCommand::Outcome outcome = scan_->Prepare(PatternsOf(chosen.kinds), chosen.roots);
    switch (outcome) {
    case ScanCommand::Outcome::NoLocation:
        AppMessageBox().Show(this, QStringLiteral("Specify location!"), MsgIcon::Error, MsgButtons::Ok);
        return;
    case ScanCommand::Outcome::NoKinds:
        AppMessageBox().Show(this, QStringLiteral("Specify files extensions!"), MsgIcon::Error, MsgButtons::Ok);
        return;
    case ScanCommand::Outcome::Busy:
        AppMessageBox().Show(this, QStringLiteral("Another scan of this catalogue is running. Try again when it has finished."),
                          MsgIcon::Error, MsgButtons::Ok);
        return;
    case ScanCommand::Outcome::Ready:
        break;
    }
    // Only now is the Scanned side empty: a refused scan leaves the list as the user saw it.
    showSide(Side::Scanned);
    scanWait_ = std::make_unique<TWaitDlg>(this, [this] { return ScanCountText(*scan_); }, [this] { scan_->Cancel(); });
    // Disabled before the start: when no search thread can be started at all, the scan ends
    // inside Start and enables the controls again, which must then be the last word.
    setScanControlsEnabled(false);
    scan_->Start();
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

void Thead::scanFinished(std::exception_ptr error) {
    tags_->Flush();
    scanListTimer_->stop();
    showScannedAdditions();
    scanWait_.reset();
    // The program is ending with the window: no box may come up after it has gone.
    if (closing_) return;
    const QString done = Show(ScanEndText(scan_->Cancelled(), scan_->PlaylistsWritten()));
    AppMessageBox().Show(this, done, MsgIcon::Information, MsgButtons::Ok);
    // Folders whose playlist could not be written are told apart from the completion message,
    // which stays as it is.
    if (const std::string skipped = UnwrittenFoldersText(scan_->Skipped(), kSkippedListed); !skipped.empty())
        AppMessageBox().Show(this, Show(skipped), MsgIcon::Error, MsgButtons::Ok);
    setScanControlsEnabled(true);
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            ReportCurrentException();
        }
    }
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
