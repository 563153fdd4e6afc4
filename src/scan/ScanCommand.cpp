#include "scan/ScanCommand.h"

#include "catalogue/CatalogueStore.h"
#include "finder/Finder.h"
#include "finder/HandOver.h"
#include "finder/OrderedPool.h"
#include "platform/Platform.h"
#include "platform/Subfolders.h"
#include "playlist/Playlist.h"
#include "settings/IniFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>

namespace quavette {

namespace {

constexpr char kSep = platform::kSeparator;

// A hand-made playlist is kept on purpose, not a failure to write: the user is told apart.
SkippedItem::Why WhyNotWritten(const std::exception& e) {
    const auto* refused = dynamic_cast<const EPlaylistError*>(&e);
    return refused && refused->HandMade() ? SkippedItem::Why::HandMade : SkippedItem::Why::PlaylistNotWritten;
}

// The playlists of a scan written at once, at most, once they are found slow to write; and the
// folders whose record step may wait for their playlist before the walk is held back (one
// hand-over of the finder's may go beyond).
constexpr unsigned kPlaylistWriters = 8;
constexpr std::size_t kWritesWaiting = 64;
constexpr int kSlowInARow = 3;
// After a Cancel, how long the playlists being written may still take to be listed: a share that
// answers finishes them in a few round trips; one that stopped answering holds them as long as
// it likes, and the Cancel is to end the scan within a second all the same, on a busy machine too.
constexpr std::chrono::milliseconds kCancelWait{250};
// How long the end of a scan waits for its last playlists before it looks again for a Cancel.
constexpr std::chrono::milliseconds kCancelLook{20};

// The writer CachedPlaylistWriter gives, known by its type: it may run on any thread.
struct CachedWriter {
    void operator()(const std::string& folder, const std::vector<std::string>& paths, const WalkedFolder* walked,
                    const PlaylistForm& form, PlaylistHelpers helpers) const {
        if (walked)
            WritePlaylistIn(walked->handle, folder, paths, platform::Durability::Cached, walked->playlist, form, helpers);
        else
            WritePlaylist(folder, paths, platform::Durability::Cached, form, helpers);
    }
};

}  // namespace

// A thread of its own that, while armed, hands the scan a catch-up every period through the
// hand-over, so the catch-up runs on the main thread between reports like any of them. At most
// one is queued at a time. Made and destroyed on the main thread; once destroyed, a catch-up
// still queued finds nobody to run.
class ScanCommand::CatchUpTicker {
public:
    CatchUpTicker(ScanCommand& owner, IHandOver& handOver, std::chrono::milliseconds period)
        : handOver_(handOver), shared_(std::make_shared<Shared>()) {
        shared_->owner = &owner;
        thread_ = std::thread([this, period] { Run(period); });
    }
    ~CatchUpTicker() {
        {
            std::lock_guard<std::mutex> g(lock_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        shared_->owner = nullptr;
    }
    CatchUpTicker(const CatchUpTicker&) = delete;
    CatchUpTicker& operator=(const CatchUpTicker&) = delete;

    // Main thread: whether writes are pending that a catch-up should write.
    void SetArmed(bool armed) { armed_.store(armed); }

private:
    struct Shared {
        ScanCommand* owner = nullptr;   // main thread only
        std::atomic<bool> queued{false};
    };

    void Run(std::chrono::milliseconds period) {
        std::unique_lock<std::mutex> g(lock_);
        while (!wake_.wait_for(g, period, [&] { return stop_; })) {
            if (!armed_.load() || shared_->queued.exchange(true)) continue;
            g.unlock();
            handOver_.Post([shared = shared_] {
                shared->queued.store(false);
                if (shared->owner) shared->owner->catchUp();
            });
            g.lock();
        }
    }

    IHandOver& handOver_;
    const std::shared_ptr<Shared> shared_;
    std::atomic<bool> armed_{false};
    std::mutex lock_;
    std::condition_variable wake_;  // signalled under lock_ when stop_ is set
    bool stop_ = false;             // guarded by lock_
    std::thread thread_;
};

PlaylistWriter CachedPlaylistWriter() { return CachedWriter{}; }

// What a scan shares with the threads that serve it and may outlive it: the playlist writers
// (which prompt the main thread to record the folders written) and the search thread that waits
// for the last playlists at the end of a run.
struct ScanCommand::Shared {
    ScanCommand* owner = nullptr;            // main thread only; null once the command is gone
    std::atomic<bool> collectQueued{false};  // a collection of due record steps is handed over
    std::atomic<bool> cancelled{false};      // the run was cancelled
    // Main thread only: the running scan's count of folders whose record step is due or waits
    // for their playlist (a search thread's report gate holds one of its own).
    std::shared_ptr<OrderedPool::Backlog> backlog;
};

namespace {

// Any thread but the main one: until every folder handed to the writers is recorded, or, once
// the run is cancelled, kCancelWait more at most (a share that stopped answering).
void WaitForWrites(OrderedPool::Backlog& backlog, const std::atomic<bool>& cancelled) {
    std::optional<std::chrono::steady_clock::time_point> until;
    while (!backlog.WaitForNone(kCancelLook)) {
        if (!cancelled.load()) continue;
        const auto now = std::chrono::steady_clock::now();
        if (!until) until = now + kCancelWait;
        else if (now >= *until) return;
    }
}

}  // namespace

ScanCommand::ScanCommand(Catalogue& catalogue, std::string iniPath, TFileFinder& finder, PlaylistWriter writer)
    : catalogue_(catalogue), iniPath_(std::move(iniPath)), finder_(finder), writer_(std::move(writer)),
      shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    // The scan's fixed finder settings: one folder root at a time, the whole tree, every file
    // whatever its attributes.
    finder_.SetScanDirs(TScanDirs::sdOther);
    finder_.SetRecurse(true);
    finder_.SetAttributes({TFileAttribute::faArchive, TFileAttribute::faReadOnly, TFileAttribute::faHidden,
                           TFileAttribute::faSystem, TFileAttribute::faCompressed, TFileAttribute::faOffline,
                           TFileAttribute::faTemporary});
    finder_.SetMaxThreads(10);
    // Playlists need the names only; reading every file's status would double the walk's cost.
    finder_.SetReadFileStatus(false);
    // A playlist written through the handle the walk listed its folder with costs no second
    // open by the path (with every link on it refused) per folder.
    finder_.SetKeepFolderHandles(kKeptFolderHandles);
    // A first scan makes most playlists where none stands: the listing says so, and each is
    // then made without asking the folder again.
    finder_.SetNotedName(std::string(kPlaylistName));
}

ScanCommand::~ScanCommand() {
    shared_->owner = nullptr;
    ticker_.reset();
    // Playlists being written are waited for; their folders are not recorded.
    writers_.reset();
    // A scan abandoned with the program still leaves set.ini holding every entry it added.
    if (ini_) {
        try {
            ini_->Release();
        } catch (...) {
            // Nobody is left to tell; the program's own last write tries once more.
        }
    }
}

void ScanCommand::SetPlaylistForm(const PlaylistForm& form, PlaylistHelpers helpers) {
    form_ = form;
    helpers_ = helpers;
    finder_.SetNotedName(std::string(PlaylistFileName(form)));
}

ScanCommand::Outcome ScanCommand::Reserve() {
    if (lock_.Held()) return Outcome::Ready;
    switch (lock_.Acquire(iniPath_)) {
    case platform::ScanLock::Result::Held:
        return Outcome::Ready;
    case platform::ScanLock::Result::Busy:
        return Outcome::Busy;
    case platform::ScanLock::Result::Failed:
        break;
    }
    throw EIniWriteError(iniPath_);
}

ScanCommand::Outcome ScanCommand::Prepare(const std::vector<std::string>& patterns,
                                          const std::vector<std::string>& roots) {
    const bool anyRoot =
        std::any_of(roots.begin(), roots.end(), [](const std::string& root) { return platform::IsFolder(root + kSep); });
    // A refusal gives back a lock taken by Reserve, never the lock of a scan still running.
    if (!anyRoot || patterns.empty()) {
        if (!running_) lock_.Release();
        return anyRoot ? Outcome::NoKinds : Outcome::NoLocation;
    }
    if (Reserve() == Outcome::Busy) return Outcome::Busy;

    try {
        auto ini = std::make_unique<TIniFile>(iniPath_);
        EraseSide(*ini, Side::Scanned);
        // Written at once unless the file holds the sections: they then stay there while the
        // scan writes them again as they were, and a rescan that finds what the last one found
        // leaves set.ini untouched. The end of the run releases it, whatever it finds.
        ini->ReleaseWithin(std::chrono::milliseconds(0));
        ini_ = std::move(ini);
    } catch (...) {
        // Refused before anything changed: the file keeps both sections.
        lock_.Release();
        throw;
    }
    stale_.clear();
    {
        const std::unordered_set<std::string> held = heldFolders({Side::Left, Side::Right});
        for (const Entry& e : catalogue_.entries(Side::Scanned))
            if (!held.count(FolderIdentity(e.folder))) stale_.push_back(e.folder);
    }
    folderCount_ = 0;
    scanList_.clear();
    catalogue_.clear(Side::Scanned);
    currentFolder_.reset();
    folderHandle_.Close();
    skipped_.clear();
    writeError_ = nullptr;
    filesSeen_ = 0;
    playlistsWritten_ = 0;
    foldersSearched_ = 0;
    cancelled_ = false;

    finder_.Wildcards() = patterns;
    // The finder walks only the last entry of Dirs, which must stand after one entry per
    // pattern; the placeholders fill those places and are never walked.
    finder_.Dirs().assign(patterns.size(), std::string(2, kSep));
    ld_.clear();
    for (const std::string& root : roots) ld_.push_back(root + kSep);
    finder_.Dirs().push_back(ld_.front());
    return Outcome::Ready;
}

std::unordered_set<std::string> ScanCommand::heldFolders(std::initializer_list<Side> sides) const {
    std::unordered_set<std::string> held;
    for (Side side : sides)
        for (const Entry& e : catalogue_.entries(side)) held.insert(FolderIdentity(e.folder));
    return held;
}

void ScanCommand::deleteStalePlaylists() {
    if (stale_.empty()) return;
    const std::unordered_set<std::string> held = heldFolders({Side::Left, Side::Right, Side::Scanned});
    for (const std::string& folder : stale_)
        if (!held.count(FolderIdentity(folder))) DeletePlaylist(folder, helpers_);
    stale_.clear();
}

void ScanCommand::Start() {
    rootIndex_ = 0;
    running_ = true;
    slowWrites_ = 0;
    shared_->cancelled.store(false);
    shared_->backlog = std::make_shared<OrderedPool::Backlog>(kWritesWaiting);
    // The walk waits while too many folders wait for their playlists, not the main thread: it
    // keeps answering its user (and a Cancel) while the writers hang on a share that stopped
    // answering. Without the hand-over nothing would prompt the main thread to record the
    // folders written, and no walk reports to it anyway.
    if (handOver_)
        finder_.SetReportGate([backlog = shared_->backlog](std::chrono::milliseconds limit) {
            return backlog->WaitForRoom(limit);
        });
    if (slowWrite_.count() == 0 && writer_.target<CachedWriter>()) startWriters();
    writeAheadOnShare(ld_.front());
    if (handOver_) ticker_ = std::make_unique<CatchUpTicker>(*this, *handOver_, kCatchUp);
    finder_.Start(false);
}

void ScanCommand::writeAheadOnShare(const std::string& root) {
    // On a network drive every playlist costs round trips, and one the main thread wrote itself
    // would hold it (and the user's Cancel) for as long as the share does not answer: they go to
    // the writers from the first.
    if (!writers_ && slowWrite_.count() > 0 && writer_.target<CachedWriter>() && finder_.OnNetworkDrive(root))
        startWriters();
}

void ScanCommand::startWriters() {
    // Each playlist written prompts the main thread to record the folders now due, at most one
    // prompt queued at a time: the main thread adds no folder while the walk is held back, so
    // nothing else would record them.
    std::function<void()> wake;
    if (handOver_) {
        wake = [shared = shared_, handOver = handOver_] {
            if (shared->collectQueued.exchange(true)) return;
            handOver->Post([shared] {
                shared->collectQueued.store(false);
                if (shared->owner) shared->owner->collectWrites();
            });
        };
    }
    writers_ = std::make_unique<OrderedPool>(kPlaylistWriters, shared_->backlog, std::move(wake));
}

void ScanCommand::collectWrites() {
    if (writers_) writers_->Collect();
}

void ScanCommand::Connect(IHandOver& handOver, std::function<void(std::exception_ptr)> onFinished) {
    handOver_ = &handOver;
    // The name is copied into a string of the scan's own that keeps its room, not taken over:
    // the finder's then goes back to its walk for a later path, and neither side makes (nor
    // the main thread frees) a string per file.
    finder_.SetOnFindFile([this](TCustomFileFinder&, TFileInfo& info) { Check(info.Name); });
    finder_.SetOnScanDirectory([this](TCustomFileFinder&, const std::string&) { ++foldersSearched_; });
    // The end of a run as EndOfRun, in two steps on the main thread with the wait for the last
    // playlists between them on the search thread that ends the run, so that the main thread
    // waits for none of them (a share that stopped answering) and still sees a Cancel.
    finder_.SetOnEndScan([this, &handOver, shared = shared_, onFinished = std::move(onFinished)](
                             TCustomFileFinder&, bool) {
        std::exception_ptr error;
        bool more = false;
        std::shared_ptr<OrderedPool::Backlog> writing;
        handOver.Call([&] {
            try {
                more = nextRoot();
                if (more || !writers_) return;
                // The last folder goes to the writers like the others.
                if (currentFolder_) {
                    flush();
                    currentFolder_.reset();
                }
                writing = shared->backlog;
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (more) return;
        if (writing && !error) WaitForWrites(*writing, shared->cancelled);
        handOver.Call([&] {
            try {
                finishRun(std::chrono::milliseconds(0));
            } catch (...) {
                if (!error) error = std::current_exception();
            }
            if (onFinished) onFinished(error);
        });
    });
}

void ScanCommand::Cancel() {
    if (!running_ || cancelled_) return;
    cancelled_ = true;
    shared_->cancelled.store(true);
    // Between two roots the finder is idle and Stop does nothing; EndOfRun then starts no other.
    finder_.Stop();
}

void ScanCommand::Check(const std::string& fileName) {
    ++filesSeen_;
    if (HoldsLineBreak(fileName)) {
        // One playlist line per file: a line break would smuggle another line into the playlist.
        skip({fileName, SkippedItem::Why::LineBreak, "name holds a line break"});
        return;
    }
    if (platform::NameLost(fileName)) {
        // Written in the code page it would name another file, or none.
        skip({fileName, SkippedItem::Why::NameNotHeld, "the name has characters the system's code page cannot hold"});
        return;
    }
    const auto cut = fileName.rfind(kSep);
    const std::string_view folder =
        cut == std::string::npos ? std::string_view() : std::string_view(fileName).substr(0, cut);
    if (!currentFolder_ || folder != *currentFolder_) {
        // After a cancel only the folder being reported is finished; the finder reports no
        // other, but a caller feeding files by hand might.
        if (cancelled_ && currentFolder_) return;
        if (currentFolder_) flush();
        // Assigned rather than made anew: the string keeps its room from folder to folder.
        if (!currentFolder_) currentFolder_.emplace();
        currentFolder_->assign(folder);
        // Offered only while the finder reports this very folder, so it is this file's folder;
        // a file fed by hand finds none and its folder is opened by the path.
        folderHandle_.Close();
        playlist_ = platform::Presence::Unknown;
        finder_.TakeFolderHandle(folderHandle_, &playlist_);
    }
    if (spareNames_.empty()) {
        scanList_.push_back(fileName);
    } else {
        scanList_.push_back(std::move(spareNames_.back()));
        spareNames_.pop_back();
        scanList_.back().assign(fileName);
    }
}

void ScanCommand::flush() {
    const std::string& folder = *currentFolder_;
    std::string dir = folder + kSep;
    const auto cut = folder.rfind(kSep);
    // The root folder has no name of its own; its title is the separator, never empty.
    std::string title = folder.empty() ? dir : cut == std::string::npos ? folder : folder.substr(cut + 1);
    // A walk that found its folders slow to list finds their playlists slow to write too; the
    // main thread then writes none of them itself, not even the first three, each of which
    // would hold it (and the user's Cancel) as long as the share did not answer.
    if (!writers_ && slowWrite_.count() > 0 && finder_.ListingAhead() && writer_.target<CachedWriter>())
        startWriters();
    if (writers_) {
        if (scanList_.empty()) {
            folderHandle_.Close();
            return;
        }
        // Written on one of the writers' threads with the files, the handle and what the listing
        // said, which the job owns until its record step has run here, in the walk's order.
        struct Job {
            std::string folder, dir, title;
            std::vector<std::string> paths;
            platform::FolderHandle handle;
            platform::Presence playlist;
            std::exception_ptr error;
        };
        auto job = std::make_shared<Job>();
        job->folder = folder;
        job->dir = std::move(dir);
        job->title = std::move(title);
        job->paths.swap(scanList_);
        job->handle = std::move(folderHandle_);
        job->playlist = playlist_;
        writers_->Add(
            [job, writer = writer_, form = form_, helpers = helpers_] {
                try {
                    const WalkedFolder walked{job->handle, job->playlist};
                    writer(job->dir, job->paths, job->handle.IsOpen() ? &walked : nullptr, form, helpers);
                } catch (...) {
                    job->error = std::current_exception();
                }
            },
            [this, job] {
                if (job->handle.IsOpen()) finder_.ReturnFolderHandle(job->handle);
                if (job->error) {
                    try {
                        std::rethrow_exception(job->error);
                    } catch (const std::exception& e) {
                        skipped_.push_back({job->folder, WhyNotWritten(e), e.what()});
                        return;
                    }
                }
                record(std::move(job->dir), std::move(job->title));
            });
        return;
    }
    // Given back as the flush ends, whatever happens: the finder has it closed by whichever of
    // its threads has the time (see TCustomFileFinder::ReturnFolderHandle).
    struct GivenBack {
        TFileFinder& finder;
        platform::FolderHandle handle;
        ~GivenBack() {
            if (handle.IsOpen()) finder.ReturnFolderHandle(handle);
        }
    } given{finder_, std::move(folderHandle_)};
    const platform::FolderHandle& opened = given.handle;
    {
        // Emptied once written, whatever happens, but kept at its size: the next folder's files
        // then fill it without growing it again.
        struct Emptied {
            std::vector<std::string>& files;
            std::vector<std::string>& spare;
            ~Emptied() {
                for (std::string& f : files) spare.push_back(std::move(f));
                files.clear();
            }
        } emptied{scanList_, spareNames_};
        if (scanList_.empty()) return;
        const auto writing = std::chrono::steady_clock::now();
        try {
            const WalkedFolder walked{opened, playlist_};
            writer_(dir, scanList_, opened.IsOpen() ? &walked : nullptr, form_, helpers_);
        } catch (const std::exception& e) {
            // No Scanned entry may point at a playlist that does not exist; the scan goes on.
            skipped_.push_back({folder, WhyNotWritten(e), e.what()});
            return;
        }
        // Playlists this slow to write (a network share) are written on several threads from
        // the next folder on.
        if (slowWrite_.count() > 0 && std::chrono::steady_clock::now() - writing >= slowWrite_) {
            if (++slowWrites_ >= kSlowInARow && writer_.target<CachedWriter>()) startWriters();
        } else {
            slowWrites_ = 0;
        }
    }
    record(std::move(dir), std::move(title));
}

void ScanCommand::skip(SkippedItem item) {
    if (writers_ && writers_->Waiting() > 0) {
        writers_->Add({}, [this, item = std::move(item)]() mutable { skipped_.push_back(std::move(item)); });
    } else {
        skipped_.push_back(std::move(item));
    }
}

void ScanCommand::record(std::string dir, std::string title) {
    ++playlistsWritten_;
    // The lists stay usable during a scan, and the A and Z keys move Scanned entries away
    // meanwhile, rewriting "Common" and "CommonTitles" from the model. So the key index is the
    // entry's position in the model at this moment, never a counter of finished folders (which
    // would then point past the end and leave a gap, or onto another entry's key); and the keys
    // are written and the entry appended in this one run on the main thread, without the event
    // loop in between, so that no edit sees the keys without the entry or the reverse.
    const std::size_t index = catalogue_.count(Side::Scanned);
    ++folderCount_;
    try {
        if (!ini_) ini_ = std::make_unique<TIniFile>(iniPath_);
        WriteSideEntry(*ini_, Side::Scanned, index, dir, title);
        const bool written = ini_->ReleaseWithin(kCatchUp);
        if (ticker_) ticker_->SetArmed(!written);
    } catch (const EIniWriteError&) {
        // Reported once the scan has ended, so the scan still ends the usual way.
        if (!writeError_) writeError_ = std::current_exception();
    }
    // The strings go to the entry once written: the catalogue keeps them, no copy of them.
    catalogue_.add(Side::Scanned, std::move(dir), std::move(title));
    if (OnEntryAdded) OnEntryAdded(index);
}

void ScanCommand::catchUp() {
    if (!ini_) return;
    try {
        const bool written = ini_->ReleaseWithin(kCatchUp);
        if (ticker_) ticker_->SetArmed(!written);
    } catch (const EIniWriteError&) {
        // Stays pending: tried again at the next catch-up, and at the end of the scan, which
        // reports it if the file still refuses then.
    }
}

bool ScanCommand::EndOfRun() {
    if (nextRoot()) return true;
    finishRun(kCancelWait);
    return false;
}

bool ScanCommand::nextRoot() {
    if (cancelled_ || rootIndex_ + 1 >= ld_.size()) return false;
    ++rootIndex_;
    finder_.Dirs()[finder_.Wildcards().size()] = ld_[rootIndex_];
    writeAheadOnShare(ld_[rootIndex_]);
    finder_.Start(false);
    return true;
}

void ScanCommand::finishRun(std::chrono::milliseconds cancelWait) {
    running_ = false;
    rootIndex_ = 0;
    // Held until everything below is on disk, whether or not it succeeds.
    struct Unlock {
        platform::ScanLock& lock;
        ~Unlock() { lock.Release(); }
    } unlock{lock_};
    ticker_.reset();
    if (currentFolder_) flush();
    // Every playlist still being written, and its folder's record step, before set.ini's last
    // write; the writers' threads then go with the run.
    // After a cancel, a share that stopped answering holds it up no longer than `cancelWait`:
    // the folders whose playlists are still being written then get no Scanned entry and no
    // report; each write finishes on its own thread when the share answers, or ends with the
    // program.
    if (writers_) {
        if (!cancelled_)
            writers_->Drain();
        else if (!writers_->DrainFor(cancelWait))
            writers_->Abandon();
        writers_.reset();
    }
    shared_->backlog.reset();
    currentFolder_.reset();
    folderHandle_.Close();
    // A large folder's room is not held for as long as the program runs.
    scanList_ = {};
    spareNames_ = {};
    if (ini_) {
        try {
            ini_->Release();
        } catch (const EIniWriteError&) {
            if (!writeError_) writeError_ = std::current_exception();
        }
    }
    ini_.reset();
    // A cancelled scan keeps them all: most were not reached, and those reached were rewritten.
    if (cancelled_)
        stale_.clear();
    else
        deleteStalePlaylists();
    folderCount_ = 0;
    if (std::exception_ptr error = std::exchange(writeError_, nullptr)) std::rethrow_exception(error);
}

}  // namespace quavette
