#include "finder/Finder.h"

#include "finder/ThreadManager.h"
#include "platform/Listing.h"
#include "platform/Drives.h"
#include "platform/FolderFiles.h"

namespace quavette {

// ---------------------------------------------------------------------------------------------
// finder_detail::WorkerThreads

namespace finder_detail {

void WorkerThreads::Spawn(std::function<void()> body) {
    auto exited = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> g(lock_);
    workers_.reserve(workers_.size() + 1);  // so push_back below cannot throw after the start
    std::thread thread([this, exited, body = std::move(body)]() mutable {
        try {
            body();
        } catch (...) {
            // Nothing may leave a search thread; the body reports its own failures.
        }
        // What the body holds goes before the thread counts as exited, so that whoever waits
        // for the exit never sees it still destroying anything.
        body = nullptr;
        {
            std::lock_guard<std::mutex> lg(lock_);
            exited->store(true);
            --live_;
        }
        exitedCv_.notify_all();
        wake_.Wake();
    });
    ++live_;
    workers_.push_back(Worker{std::move(thread), std::move(exited)});
}

void WorkerThreads::JoinFinished() {
    std::vector<Worker> done;
    {
        std::lock_guard<std::mutex> g(lock_);
        const auto self = std::this_thread::get_id();
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->exited->load() && it->thread.get_id() != self) {
                done.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Worker& w : done) w.thread.join();
}

void WorkerThreads::WaitAndJoinAll() {
    auto allExited = [&] {
        std::lock_guard<std::mutex> g(lock_);
        return live_ == 0;
    };
    if (wake_.OnMainThread()) {
        wake_.ServeUntil(allExited);
    } else {
        std::unique_lock<std::mutex> g(lock_);
        exitedCv_.wait(g, [&] { return live_ == 0; });
    }
    std::vector<Worker> all;
    {
        std::lock_guard<std::mutex> g(lock_);
        all.swap(workers_);
    }
    for (Worker& w : all) w.thread.join();
}

}  // namespace finder_detail

// ---------------------------------------------------------------------------------------------
// TCustomFileFinder

TCustomFileFinder::TCustomFileFinder(IHandOver& handOver)
    : handOver_(handOver), wildcards_{"*.*"}, threads_(handOver) {}

TCustomFileFinder::~TCustomFileFinder() {
    {
        std::lock_guard<std::mutex> g(managerLock_);
        // From here Start refuses and EndScan raises no OnEndScan; a running scan stops.
        destroying_ = true;
        if (manager_) manager_->StopAll();
    }
    // The scan, if any, goes with the last of its threads (see "How a scan ends").
    threads_.WaitAndJoinAll();
}

void TCustomFileFinder::Start(bool Wait) {
    std::shared_ptr<TThreadManager> scan;
    std::shared_ptr<ScanSignals> moments;
    {
        std::lock_guard<std::mutex> g(managerLock_);
        if (manager_ || destroying_) throw EFileFinderError(kScanInProgress);
        threads_.JoinFinished();
        startTime_.store(platform::NowLocalDayNumber());
        elapsedTime_.store(0);
        filesFound_.store(0);
        dirsScanned_.store(0);
        const platform::DriveSource& source = drives_ ? *drives_ : platform::SystemDrives();
        moments = std::make_shared<ScanSignals>(&handOver_);
        ScanSetup setup;
        setup.scanDirs = scanDirs_;
        setup.dirs = dirs_;
        setup.wildcards = wildcards_;
        setup.drives = source.Read();
        setup.recurse = recurse_.load();
        setup.attributes = Attributes();
        setup.readFileStatus = readFileStatus_.load();
        setup.keepHandles = keepFolderHandles_.load();
        setup.slowListing = std::chrono::microseconds(slowListingUs_.load());
        setup.notedName = notedName_;
        setup.reportGate = reportGate_;
        listingAhead_->store(false);
        setup.listingAhead = listingAhead_;
        drops_ = std::make_shared<HandleDrops>();
        setup.drops = drops_;
        setup.maxThreads = maxThreads_;
        setup.moments = moments;
        setup.handOver = &handOver_;
        setup.reportFolder = [this](const std::string& dir) { ReportDir(dir); };
        setup.reportFile = [this](TFileInfo& info) { ReportFile(info); };
        setup.offerHandle = [this](platform::FolderHandle* handle, platform::Presence noted) {
            OfferFolderHandle(handle, noted);
        };
        setup.startThread = [this](std::shared_ptr<TThreadManager> owner, TFileFinderThread& thread) {
            threads_.Spawn([this, owner = std::move(owner), &thread] {
                if (thread.Run()) EndScan(*owner);
            });
        };
        // Busy from here, before any search thread can end the scan.
        manager_ = std::make_shared<TThreadManager>(std::move(setup));
        scan = manager_;
        scan->QueueRoots();
    }
    // Outside managerLock_, which EndScan takes.
    if (scan->FinishQueuing()) EndScan(*scan);
    scan.reset();
    if (Wait) moments->ended.WaitServing(handOver_);
}

bool TCustomFileFinder::Busy() const {
    std::lock_guard<std::mutex> g(managerLock_);
    return manager_ != nullptr;
}

void TCustomFileFinder::Stop() {
    std::lock_guard<std::mutex> g(managerLock_);
    if (manager_) manager_->StopAll();
}

bool TCustomFileFinder::OnNetworkDrive(const std::string& path) const {
    std::shared_ptr<const platform::DriveSource> source;
    {
        std::lock_guard<std::mutex> g(managerLock_);
        source = drives_;
    }
    return !(source ? *source : platform::SystemDrives()).Read()->ServerOf(path).empty();
}

void TCustomFileFinder::SetDriveSource(std::shared_ptr<const platform::DriveSource> source) {
    std::lock_guard<std::mutex> g(managerLock_);
    drives_ = std::move(source);
}

void TCustomFileFinder::EndScan(TThreadManager& scan) {
    const bool terminated = scan.Stopping();
    const std::shared_ptr<ScanSignals> moments = scan.Moments();
    std::shared_ptr<TThreadManager> released;
    std::shared_ptr<HandleDrops> drops;
    bool raise = false;
    {
        std::lock_guard<std::mutex> g(managerLock_);
        // The end figures are set before the finder turns idle, so a Start that follows at
        // once cannot have its StartTime mixed with this scan's end.
        const TDateTime now = platform::NowLocalDayNumber();
        endTime_.store(now);
        elapsedTime_.store(now - startTime_.load());
        released = std::move(manager_);
        drops = std::move(drops_);
        raise = !destroying_;
    }
    // None is given back from here on: those the walk has not closed while it waited go now.
    if (drops) drops->CloseAll();
    // Idle: Start and the setters work again, also from OnEndScan. The caller's hold keeps the
    // scan itself until its body returns.
    released.reset();
    struct SetEnded {
        ScanSignals& s;
        ~SetEnded() { s.ended.Set(); }
    } setEnded{*moments};
    if (raise) {
        if (TEndScanEvent handler = OnEndScan()) handler(*this, terminated);
    }
}

void TCustomFileFinder::ReportDir(const std::string& dir) {
    dirsScanned_.fetch_add(1);
    DoScanDirectory(dir);
}

void TCustomFileFinder::ReportFile(TFileInfo& info) {
    filesFound_.fetch_add(1);
    DoFindFile(info);
}

void TCustomFileFinder::DoFindFile(TFileInfo& FileInfo) {
    if (TFindFileEvent handler = OnFindFile()) handler(*this, FileInfo);
}

void TCustomFileFinder::DoScanDirectory(const std::string& Dir) {
    if (TScanDirEvent handler = OnScanDirectory()) handler(*this, Dir);
}

void TCustomFileFinder::CheckIdleLocked() const {
    if (manager_) throw EFileFinderError(kCannotChangeWhileScanning);
}

void TCustomFileFinder::SetDirs(const TStringList& value) {
    std::lock_guard<std::mutex> g(managerLock_);
    CheckIdleLocked();
    dirs_ = value;
    scanDirs_ = TScanDirs::sdOther;
}

TScanDirs TCustomFileFinder::ScanDirs() const {
    std::lock_guard<std::mutex> g(managerLock_);
    return scanDirs_;
}

void TCustomFileFinder::SetScanDirs(TScanDirs value) {
    std::lock_guard<std::mutex> g(managerLock_);
    CheckIdleLocked();
    scanDirs_ = value;
}

void TCustomFileFinder::SetWildcards(const TStringList& value) {
    std::lock_guard<std::mutex> g(managerLock_);
    CheckIdleLocked();
    wildcards_ = value;
}

void TCustomFileFinder::SetRecurse(bool value) {
    std::lock_guard<std::mutex> g(managerLock_);
    CheckIdleLocked();
    recurse_.store(value);
}

void TCustomFileFinder::SetAttributes(TFileAttributes value) {
    std::lock_guard<std::mutex> g(managerLock_);
    CheckIdleLocked();
    attributes_.store(value.Bits());
}

bool TCustomFileFinder::TakeFolderHandle(platform::FolderHandle& out, platform::Presence* noted) {
    if (!offered_ || !offered_->IsOpen()) return false;
    out = std::move(*offered_);
    if (noted) *noted = offeredNoted_;
    return true;
}

void TCustomFileFinder::ReturnFolderHandle(platform::FolderHandle& handle) {
    // Where an open folder keeps others from renaming or deleting it, none waits at all.
    if (platform::kOpenFolderHoldsIt || !handle.IsOpen()) {
        handle.Close();
        return;
    }
    // Beyond these, the walk is not waiting for the main thread (it closes them only then), and
    // they would stay open long enough to matter beside the kept handles (KeepFolderHandles):
    // the main thread, which has the time, closes them itself.
    constexpr std::size_t kMostWaiting = 64;
    std::shared_ptr<HandleDrops> crowded;
    {
        std::lock_guard<std::mutex> g(managerLock_);
        if (drops_) {
            if (drops_->Put(std::move(handle)) <= kMostWaiting) return;
            crowded = drops_;
        }
    }
    if (crowded) crowded->CloseAll();
    handle.Close();
}

void TCustomFileFinder::SetNotedName(std::string value) {
    std::lock_guard<std::mutex> g(managerLock_);
    CheckIdleLocked();
    notedName_ = std::move(value);
}

void TCustomFileFinder::SetReportGate(TReportGate gate) {
    std::lock_guard<std::mutex> g(managerLock_);
    CheckIdleLocked();
    reportGate_ = std::move(gate);
}

void TCustomFileFinder::SetKeepFolderHandles(std::uint32_t value) {
    std::lock_guard<std::mutex> g(managerLock_);
    CheckIdleLocked();
    keepFolderHandles_.store(value);
}

void TCustomFileFinder::SetSlowListing(std::chrono::microseconds value) {
    std::lock_guard<std::mutex> g(managerLock_);
    CheckIdleLocked();
    slowListingUs_.store(value.count());
}

void TCustomFileFinder::SetReadFileStatus(bool value) {
    std::lock_guard<std::mutex> g(managerLock_);
    CheckIdleLocked();
    readFileStatus_.store(value);
}

TFindFileEvent TCustomFileFinder::OnFindFile() const {
    std::lock_guard<std::mutex> g(handlersLock_);
    return onFindFile_;
}

void TCustomFileFinder::SetOnFindFile(TFindFileEvent handler) {
    std::lock_guard<std::mutex> g(handlersLock_);
    onFindFile_ = std::move(handler);
}

TScanDirEvent TCustomFileFinder::OnScanDirectory() const {
    std::lock_guard<std::mutex> g(handlersLock_);
    return onScanDirectory_;
}

void TCustomFileFinder::SetOnScanDirectory(TScanDirEvent handler) {
    std::lock_guard<std::mutex> g(handlersLock_);
    onScanDirectory_ = std::move(handler);
}

TEndScanEvent TCustomFileFinder::OnEndScan() const {
    std::lock_guard<std::mutex> g(handlersLock_);
    return onEndScan_;
}

void TCustomFileFinder::SetOnEndScan(TEndScanEvent handler) {
    std::lock_guard<std::mutex> g(handlersLock_);
    onEndScan_ = std::move(handler);
}

}  // namespace quavette
