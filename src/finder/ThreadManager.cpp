#include "finder/ThreadManager.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/Platform.h"

namespace quavette {

namespace {

std::vector<std::string> UsableMasks(const TStringList& wildcards) {
    std::vector<std::string> masks;
    for (const std::string& w : wildcards) {
        if (w.find_first_not_of(" \t") != std::string::npos) masks.push_back(w);
    }
    return masks;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ManualEvent

void ManualEvent::Set() {
    {
        std::lock_guard<std::mutex> g(lock_);
        set_.store(true);
    }
    cv_.notify_all();
    if (wake_) wake_->Wake();
}

void ManualEvent::Wait() {
    std::unique_lock<std::mutex> g(lock_);
    cv_.wait(g, [&] { return set_.load(); });
}

void ManualEvent::WaitServing(IHandOver& handOver) {
    if (handOver.OnMainThread()) {
        handOver.ServeUntil([&] { return IsSet(); });
    } else {
        Wait();
    }
}

// ---------------------------------------------------------------------------------------------
// Path helpers

std::string HostKey(std::string_view path, const platform::DriveTable& drives) {
    // Host names ignore case ("\\Alpha" and a share of "ALPHA" are one server): the key is
    // folded so that one server gets one thread.
    const auto folded = [](std::string_view server) {
        std::string key(server);
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
        return key;
    };
    if (platform::IsNetworkRoot(path)) {
        const std::string_view server = platform::NetworkRootServer(path);
        return server.empty() ? std::string("*") : folded(server);
    }
    const std::string server = drives.ServerOf(path);
    return server.empty() ? std::string(".") : folded(server);
}

namespace {

constexpr std::size_t kNamesAhead = 8;

// A hint, no more: the first two cache lines of a name's string, where the folder goes before
// the name of all but the longest paths.
void PrefetchForWriting(const std::string& name) {
#if defined(__GNUC__)
    const char* bytes = name.data();
    __builtin_prefetch(bytes, 1);
    __builtin_prefetch(bytes + 64, 1);
#else
    (void)name;
#endif
}

}  // namespace

void PutFolderBefore(std::string& name, std::string_view dir) {
    // Room for the folder and a separator is made in one shift, then the folder copied over it.
    const std::size_t head = dir.size() + (dir.ends_with(platform::kSeparator) ? 0 : 1);
    name.insert(0, head, platform::kSeparator);
    dir.copy(name.data(), dir.size());
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string out;
    out.reserve(dir.size() + name.size() + 1);
    out.append(dir);
    if (!dir.ends_with(platform::kSeparator)) out += platform::kSeparator;
    out.append(name);
    return out;
}

std::string CanonicalDir(const std::string& path) {
    if (platform::IsNetworkRoot(path)) return path;
    return platform::CanonicalFolder(path);
}

// ---------------------------------------------------------------------------------------------
// TThreadManager

TThreadManager::TThreadManager(ScanSetup setup)
    : setup_(std::move(setup)),
      masks_(UsableMasks(setup_.wildcards)),
      budget_(setup_.keepHandles ? std::make_shared<HandleBudget>(setup_.keepHandles) : nullptr) {}

TThreadManager::~TThreadManager() = default;

TFileFinderThread* TThreadManager::SpawnLocked(const std::string& key) {
    const std::size_t owned = owned_.size();
    const std::size_t running = threads_.size();
    try {
        owned_.push_back(std::make_unique<TFileFinderThread>(*this));
        TFileFinderThread* thread = owned_.back().get();
        thread->Key = key;
        threads_.push_back(thread);
        // The new thread's first step, NextDir, waits for the locks our caller holds: it
        // starts "suspended" until this queuing step is over.
        setup_.startThread(shared_from_this(), *thread);
        return thread;
    } catch (...) {
        threads_.resize(running);
        owned_.resize(owned);
        return nullptr;
    }
}

void TThreadManager::QueueRoots() {
    switch (setup_.scanDirs) {
        case TScanDirs::sdOther:
            // Only the last entry is a root; callers keep placeholders before it.
            if (!setup_.dirs.empty()) {
                std::string root = CanonicalDir(setup_.dirs.back());
                if (!root.empty()) AddDir(root);
            }
            break;
        case TScanDirs::sdCurrentDir: {
            std::string cwd = platform::CurrentDir();
            if (!cwd.empty()) AddDir(cwd);
            break;
        }
        case TScanDirs::sdCurrentDrive: {
            std::string cwd = platform::CurrentDir();
            if (cwd.empty()) break;
            const std::string root = setup_.drives->RootOf(cwd);
            AddDir(root.empty() ? cwd : root);
            break;
        }
        case TScanDirs::sdAllNetwork:
            AddDir(platform::NetworkRoot());
            break;
        case TScanDirs::sdFixedDrives:
        case TScanDirs::sdAllDrives: {
            const platform::DriveTable& drives = *setup_.drives;
            const auto roots = setup_.scanDirs == TScanDirs::sdFixedDrives ? platform::FixedDrives(drives)
                                                                           : platform::AllDrives(drives);
            for (const std::string& root : roots) AddDir(root);
            break;
        }
    }
}

bool TThreadManager::FinishQueuing() {
    std::lock_guard<std::mutex> t(threadsLock_);
    std::lock_guard<std::mutex> q(queueLock_);
    queuing_ = false;
    StartThreadsLocked();
    if (!threads_.empty()) return false;
    return SpawnLocked(std::string()) == nullptr;
}

void TThreadManager::AddDir(const std::string& path) {
    std::string key = HostKey(path, *setup_.drives);
    {
        // Both locks, so that no thread can decide to end (ThreadDone) between our choosing
        // it and our queuing the record for it, nor change its Key while we read it.
        std::lock_guard<std::mutex> t(threadsLock_);
        std::lock_guard<std::mutex> q(queueLock_);
        TFileFinderThread* owner = nullptr;
        for (TFileFinderThread* th : threads_) {
            if (th->Key == key) {
                owner = th;
                break;
            }
        }
        queue_.push_back(TQueueRecord{path, owner, std::move(key)});
        StartThreadsLocked();
    }
}

void TThreadManager::StartThreads() {
    std::lock_guard<std::mutex> t(threadsLock_);
    std::lock_guard<std::mutex> q(queueLock_);
    StartThreadsLocked();
}

void TThreadManager::StartThreadsLocked() {
    for (;;) {
        if (stopping_.load()) return;
        const std::uint32_t limit = setup_.maxThreads->load();
        if (limit != 0 && threads_.size() >= limit) return;
        auto free = std::find_if(queue_.begin(), queue_.end(), [](const TQueueRecord& r) { return !r.Thread; });
        if (free == queue_.end()) return;
        TFileFinderThread* thread = SpawnLocked(free->Key);
        if (!thread) return;  // the records stay free for a later attempt
        for (TQueueRecord& r : queue_) {
            if (!r.Thread && r.Key == thread->Key) r.Thread = thread;
        }
    }
}

std::string TThreadManager::NextDir(TFileFinderThread& thread) {
    std::lock_guard<std::mutex> q(queueLock_);
    auto own = std::find_if(queue_.begin(), queue_.end(), [&](const TQueueRecord& r) { return r.Thread == &thread; });
    if (own != queue_.end()) {
        std::string path = std::move(own->Path);
        queue_.erase(own);
        return path;
    }
    auto free = std::find_if(queue_.begin(), queue_.end(), [](const TQueueRecord& r) { return !r.Thread; });
    if (free == queue_.end()) return {};
    // Take over a host key that no thread serves yet, with every folder queued for it.
    thread.Key = free->Key;
    std::string path = std::move(free->Path);
    queue_.erase(free);
    for (TQueueRecord& r : queue_) {
        if (!r.Thread && r.Key == thread.Key) r.Thread = &thread;
    }
    return path;
}

bool TThreadManager::WorkWaitingLocked(const TFileFinderThread& thread) const {
    return std::any_of(queue_.begin(), queue_.end(),
                       [&](const TQueueRecord& r) { return r.Thread == &thread || !r.Thread; });
}

bool TThreadManager::ThreadDone(TFileFinderThread& thread, bool mayContinue, bool& last) {
    std::lock_guard<std::mutex> t(threadsLock_);
    std::lock_guard<std::mutex> q(queueLock_);
    if (mayContinue && !stopping_.load() && !thread.Terminated() && WorkWaitingLocked(thread)) return false;
    threads_.erase(std::remove(threads_.begin(), threads_.end(), &thread), threads_.end());
    // Folders left for this thread (it ended early) are walked by nobody.
    std::erase_if(queue_, [&](const TQueueRecord& r) { return r.Thread == &thread; });
    StartThreadsLocked();
    last = threads_.empty() && !queuing_;
    return true;
}

void TThreadManager::StopAll() {
    std::lock_guard<std::mutex> t(threadsLock_);
    stopping_.store(true);
    for (TFileFinderThread* th : threads_) th->Terminate();
}

// ---------------------------------------------------------------------------------------------
// TFileFinderThread

namespace {

// How far a search thread may get ahead of the main thread before it waits: the gathered
// reports are handed over as soon as the main thread has finished the previous ones, or at
// these sizes. Large enough that a busy main thread takes many folders per hand-over, small
// enough that the list stays short in memory and the reports keep coming steadily.
constexpr std::size_t kGatherFolders = 256;
constexpr std::size_t kGatherFiles = 4096;
// Each hand-over wakes the main thread and then this one: on a fast disk, where the main thread
// finishes a folder's reports before the next folder is listed, handing over every folder on
// its own made that two wake-ups per folder. A few folders are gathered first, unless the
// first of them has waited this long (a slow drive; looked at after each folder's listing, so
// the wait may be one listing longer), so that the reports still come steadily.
constexpr std::size_t kLeastFolders = 32;
constexpr std::size_t kLeastFiles = 512;
constexpr auto kLongestWait = std::chrono::milliseconds(20);
// How long a search thread held back by the report gate waits before it looks again whether
// the scan was stopped.
constexpr auto kGateLook = std::chrono::milliseconds(20);

}  // namespace

TFileFinderThread::TFileFinderThread(TThreadManager& manager) : manager_(manager) {
    if (manager.Stopping()) terminated_.store(true);
}

bool TFileFinderThread::Run() noexcept {
    bool mayContinue = true;
    for (;;) {
        try {
            Execute();
        } catch (...) {
            // A handler that threw ends this thread quietly; its remaining folders are dropped.
            // Reports still being handled refer to this thread: they are waited for first.
            SettleHandOver();
            mayContinue = false;
        }
        bool last = false;
        if (manager_.ThreadDone(*this, mayContinue, last)) return last;
    }
}

void TFileFinderThread::Execute() {
    while (!Terminated()) {
        std::string dir = manager_.NextDir(*this);
        if (dir.empty()) break;
        ScanDir(dir);
    }
    // Every report is handled before the thread may end, and so before the scan's end.
    HandOverAll();
}

namespace {

// Folders this slow, one after the other, make the walk list ahead (see ScanSetup::slowListing).
constexpr int kSlowInARow = 3;

// The walk's helpers: the thread limit where there is one, else as many as the window of a
// share with a few milliseconds per request keeps busy.
constexpr unsigned kMostHelpers = 16;
constexpr std::size_t kAheadPerHelper = 4;

}  // namespace

void TFileFinderThread::ScanDir(const std::string& root) {
    // Only the folders kept for the handlers say whether they held it.
    if (manager_.Setup().keepHandles > 0) listing_.watched = manager_.Setup().notedName;
    // Each folder below the root is opened through its parent's handle and never through a
    // link, so a folder renamed or swapped for a link while the walk is inside it cannot steer
    // the walk into another tree: the walk stays in the folders it found.
    struct Level {
        std::string dir;
        platform::FolderHandle handle;
        std::vector<std::string> subfolders;
        std::size_t next = 0;
    };
    std::vector<Level> stack;
    std::vector<std::string> subfolders;
    platform::FolderHandle handle;
    realRoot_ = !platform::IsNetworkRoot(root) && CanonicalDir(root) == root;
    // The root itself may be a link: it is what the user chose.
    if (!platform::IsNetworkRoot(root)) platform::OpenFolder(root, platform::Links::Followed, handle);
    if (!VisitFolder(root, handle, false, subfolders) || subfolders.empty()) return;
    stack.push_back(Level{root, std::move(handle), std::move(subfolders), 0});
    const std::chrono::microseconds slow = manager_.Setup().slowListing;
    // A root on a network drive is taken as slow from the start: each of its requests waits a
    // round trip, and a share that stops answering then still lets a stop end the scan.
    const bool network = slow.count() > 0 && !manager_.Drives().ServerOf(root).empty();
    int slowInARow = slow.count() == 0 || network ? kSlowInARow : 0;
    while (!stack.empty() && !Terminated()) {
        Level& top = stack.back();
        if (top.next == top.subfolders.size()) {
            stack.pop_back();
            continue;
        }
        if (slowInARow >= kSlowInARow) {
            WalkAhead(stack);
            return;
        }
        const std::string& name = top.subfolders[top.next++];
        std::string child = JoinPath(top.dir, name);
        const auto opening = std::chrono::steady_clock::now();
        // A folder that cannot be opened (gone, or a link by now) is entered with nothing in it;
        // one that another file system was mounted on after the scan read the mount table is a
        // drive of its own, and not entered at all.
        if (platform::OpenSubfolder(top.handle, name, handle) == EXDEV) continue;
        subfolders.clear();
        std::chrono::steady_clock::time_point listed = opening;
        if (VisitFolder(child, handle, true, subfolders, &listed) && !subfolders.empty()) {
            stack.push_back(Level{std::move(child), std::move(handle), std::move(subfolders), 0});
        }
        handle.Close();
        if (slow.count() > 0) slowInARow = listed - opening >= slow ? slowInARow + 1 : 0;
    }
}

template <class Level>
void TFileFinderThread::WalkAhead(std::vector<Level>& stack) {
    const ScanSetup& setup = manager_.Setup();
    ListAheadSetup ahead;
    ahead.masks = manager_.Masks();
    ahead.drives = setup.drives;
    ahead.flags = platform::kUnreadHandle;
    if (setup.recurse) ahead.flags |= platform::kListFolders;
    if (!setup.readFileStatus && setup.attributes.Contains(TFileAttribute::faArchive))
        ahead.flags |= platform::kNoFileStatus;
    ahead.realRoot = realRoot_;
    ahead.watched = listing_.watched;
    const std::uint32_t limit = setup.maxThreads->load();
    ahead.threads = limit == 0 ? kMostHelpers : std::min<unsigned>(limit, kMostHelpers);
    ahead.window = kAheadPerHelper * ahead.threads;
    // What the folders ask of the listing is what the walk would ask of it.
    const bool listAtAll = setup.recurse || !manager_.Masks().empty();
    std::shared_ptr<ListAhead> lister = ListAhead::Make(std::move(ahead));
    if (setup.listingAhead) setup.listingAhead->store(true);
    // The helpers are waited for at a walk's end; a stopped walk (or one a handler's failure
    // ends) lets them finish their calls alone, so that a share that stopped answering holds
    // up nobody (see ListAhead.h).
    struct Ending {
        TFileFinderThread& walk;
        ListAhead& lister;
        bool done = false;
        ~Ending() {
            if (done && !walk.Terminated()) lister.Finish();
            else lister.Abandon();
        }
    } ending{*this, *lister};
    for (Level& level : stack) {
        lister->Enter(std::move(level.dir), std::make_shared<platform::FolderHandle>(std::move(level.handle)),
                      std::vector<std::string>(level.subfolders.begin() + static_cast<std::ptrdiff_t>(level.next),
                                               level.subfolders.end()));
    }
    std::size_t depth = stack.size();
    stack.clear();
    // While the walk waits for a folder, what it gathered before goes over to the main thread
    // as it would after a slow listing of its own, so a folder that takes long (or never comes)
    // holds no report of the folders before it.
    const auto stopped = [this] {
        if (Terminated()) return true;
        if (!gathering_.dirs.empty() && std::chrono::steady_clock::now() - gatheringSince_ >= kLongestWait)
            HandOverGathered(true);
        return false;
    };
    while (depth > 0 && !Terminated()) {
        ListAhead::Folder* folder = lister->Take(stopped);
        if (!folder) {
            if (Terminated()) break;
            lister->Leave();
            --depth;
            continue;
        }
        if (folder->openError == EXDEV) continue;
        const bool listed = listAtAll && folder->listed;
        if (Gather(folder->dir, *folder->handle, true, listed, folder->listing) && !folder->children.empty()) {
            lister->Enter(folder);
            ++depth;
        }
    }
    ending.done = true;
}

bool TFileFinderThread::VisitFolder(const std::string& dir, platform::FolderHandle& handle, bool keepable,
                                    std::vector<std::string>& subfolders,
                                    std::chrono::steady_clock::time_point* listedAt) {
    if (Terminated()) return false;
    const ScanSetup& setup = manager_.Setup();
    const bool network = platform::IsNetworkRoot(dir);
    const bool recurse = setup.recurse;
    bool listed = false;
    const TFileAttributes wanted = setup.attributes;
    if (!network && handle.IsOpen() && (recurse || !manager_.Masks().empty())) {
        // Every handle of the walk is opened for its one listing.
        unsigned flags = platform::kUnreadHandle;
        if (recurse) flags |= platform::kListFolders;
        // The mount table read at the scan's start spares the listing a look at each subfolder
        // where it can tell which ones are mount points.
        if (recurse && realRoot_ && setup.drives->MountedSubfolders(dir, mounted_)) flags |= platform::kMountsKnown;
        // Every regular file has the archive attribute, so with it wanted the filter needs no
        // status either.
        if (!setup.readFileStatus && wanted.Contains(TFileAttribute::faArchive)) flags |= platform::kNoFileStatus;
        listed = platform::ListFolder(handle, manager_.Masks(), listing_, flags);
        if (listed && (flags & platform::kMountsKnown) && !mounted_.empty()) {
            std::erase_if(listing_.folders, [&](const std::string& name) {
                return std::find(mounted_.begin(), mounted_.end(), name) != mounted_.end();
            });
        }
    }
    if (listedAt) *listedAt = std::chrono::steady_clock::now();
    if (network) {
        gathering_.dirs.push_back(gathering_.TakeSpare());
        gathering_.dirs.back().assign(dir);
        gathering_.fileEnds.push_back(gathering_.files.size());
        // The servers or shares are queued only once the root's report has been handled, as
        // its handler may still change how many threads they get.
        HandOverAll();
        ScanNetworkRoot(dir);
        return false;
    }
    const bool deeper = Gather(dir, handle, keepable, listed, listing_);
    if (deeper) subfolders = std::move(listing_.folders);
    return true;
}

bool TFileFinderThread::Gather(const std::string& dir, platform::FolderHandle& handle, bool keepable, bool listed,
                               const platform::FolderListing& listing) {
    const TFileAttributes wanted = manager_.Setup().attributes;
    gathering_.dirs.push_back(gathering_.TakeSpare());
    gathering_.dirs.back().assign(dir);
    const std::size_t filesBefore = gathering_.files.size();
    if (listed) {
        for (const platform::ListedFile& f : listing.files) {
            const TFileAttributes attr = TFileAttributes::FromBits(f.status.attributes);
            if (!PassesAttributeFilter(attr, wanted)) continue;
            TFileInfo& info = gathering_.files.emplace_back();
            // The bare name, in room for the whole path: the main thread puts the folder before
            // it (see ReportNext).
            info.Name = gathering_.TakeSpare();
            info.Name.reserve(dir.size() + 1 + f.name.size());
            info.Name.assign(f.name);
            info.Size = static_cast<std::uint32_t>(f.status.size & 0xFFFFFFFFu);
            info.Attr = attr;
            info.CreationTime = f.status.creationTime;
            info.LastWriteTime = f.status.lastWriteTime;
            info.LastAccessTime = f.status.lastAccessTime;
        }
    }
    gathering_.fileEnds.push_back(gathering_.files.size());
    const bool deeper = listed && manager_.Setup().recurse && !Terminated() && !listing.folders.empty();
    if (keepable && gathering_.files.size() > filesBefore) KeepHandle(handle, deeper, listing.watchedPresence);
    HandOverGathered();
    return deeper;
}

void TFileFinderThread::KeepHandle(platform::FolderHandle& handle, bool deeper, platform::Presence noted) {
    const std::shared_ptr<HandleBudget>& budget = manager_.Budget();
    if (!budget || !handle.IsOpen() || !budget->Take()) return;
    platform::FolderHandle kept;
    if (!deeper) {
        kept = std::move(handle);
    } else if (platform::DuplicateFolder(handle, kept) != 0) {
        // The walk still needs its own to open the subfolders.
        budget->Give();
        return;
    }
    if (!gathering_.budget) gathering_.budget = budget;
    gathering_.handles.resize(gathering_.dirs.size());
    gathering_.handles.back() = {std::move(kept), noted};
}

TFileFinderThread::Reports& TFileFinderThread::Reports::operator=(Reports&& other) noexcept {
    if (this != &other) {
        CloseHandles();
        dirs = std::move(other.dirs);
        fileEnds = std::move(other.fileEnds);
        files = std::move(other.files);
        handles = std::move(other.handles);
        budget = std::move(other.budget);
        spare = std::move(other.spare);
    }
    return *this;
}

std::string TFileFinderThread::Reports::TakeSpare() {
    if (spare.empty()) return {};
    std::string s = std::move(spare.back());
    spare.pop_back();
    return s;
}

void TFileFinderThread::Reports::Recycle() {
    CloseHandles();
    // A name a handler took over leaves an empty string without room: nothing to keep. No more
    // are kept than a full hand-over uses, so a folder of a hundred thousand files leaves no
    // hundred thousand strings behind for the rest of the walk.
    const std::size_t kRoomless = std::string().capacity();
    constexpr std::size_t kMostSpare = kGatherFiles + kGatherFolders;
    for (TFileInfo& f : files)
        if (f.Name.capacity() > kRoomless && spare.size() < kMostSpare) spare.push_back(std::move(f.Name));
    for (std::string& d : dirs)
        if (spare.size() < kMostSpare) spare.push_back(std::move(d));
    dirs.clear();
    fileEnds.clear();
    // Nor the room of a hand-over far larger than most (one folder of a hundred thousand files).
    if (files.capacity() > 2 * kGatherFiles) files = {};
    files.clear();
    budget.reset();
}

void TFileFinderThread::Reports::CloseHandles() noexcept {
    for (Kept& kept : handles) {
        platform::FolderHandle& h = kept.handle;
        if (!h.IsOpen()) continue;
        h.Close();
        budget->Give();
    }
    handles.clear();
}

void TFileFinderThread::HandOverGathered(bool all) {
    if (!all && gathering_.dirs.size() < kLeastFolders && gathering_.files.size() < kLeastFiles) {
        const auto now = std::chrono::steady_clock::now();
        if (gathering_.dirs.size() <= 1) gatheringSince_ = now;
        if (now - gatheringSince_ < kLongestWait) return;
    }
    std::unique_lock<std::mutex> g(deliveryLock_);
    if (inFlight_) {
        if (gathering_.dirs.size() < kGatherFolders && gathering_.files.size() < kGatherFiles) return;
        // About to wait for the main thread: the handles it gave back are closed meanwhile. A
        // walk that never waits leaves them to the main thread (see ReturnFolderHandle), so the
        // closing goes to whichever thread has the time.
        if (const std::shared_ptr<HandleDrops>& drops = manager_.Setup().drops) {
            g.unlock();
            drops->CloseAll();
            g.lock();
        }
        delivered_.wait(g, [&] { return !inFlight_; });
    }
    if (handlerError_) {
        // The reports after the failed one are never handled, as if the thread had stopped there.
        gathering_ = Reports{};
        std::rethrow_exception(std::exchange(handlerError_, nullptr));
    }
    if (gathering_.dirs.empty()) return;
    if (const TReportGate& gate = manager_.Setup().reportGate) {
        // Nothing is in flight, so the main thread touches none of what the lock guards
        // meanwhile; a stop is seen within one look.
        g.unlock();
        while (!Terminated() && !gate(kGateLook)) {
        }
        g.lock();
    }
    if (Terminated()) {
        gathering_ = Reports{};
        return;
    }
    inFlight_ = true;
    // The spare strings stay with the walk, which needs them while these are being handled.
    std::vector<std::string> spare = std::move(gathering_.spare);
    auto reports = std::make_shared<Reports>(std::move(gathering_));
    // The last hand-over's reports, handled by now, hold the room for these.
    gathering_ = std::exchange(spent_, Reports{});
    g.unlock();
    gathering_.spare = std::move(spare);
    gathering_.Recycle();
    // One folder per step, so that a window's main thread can answer its user between two
    // folders of a long hand-over.
    manager_.Setup().handOver->PostSteps([this, reports, next = std::size_t{0}]() mutable {
        std::exception_ptr error;
        try {
            if (!ReportNext(*reports, next)) return false;
        } catch (...) {
            error = std::current_exception();
        }
        // Those of folders a handler's failure or a stop left unreported.
        reports->CloseHandles();
        std::lock_guard<std::mutex> lg(deliveryLock_);
        // Back to the thread, which reuses their room rather than the main thread freeing
        // what the thread made: a scan then makes no string per file once it is under way.
        spent_ = std::move(*reports);
        inFlight_ = false;
        handlerError_ = error;
        // Notified under the lock: once it sees inFlight_ clear the thread may end and go.
        delivered_.notify_one();
        return true;
    });
}

void TFileFinderThread::HandOverAll() {
    for (;;) {
        HandOverGathered(true);
        std::unique_lock<std::mutex> g(deliveryLock_);
        delivered_.wait(g, [&] { return !inFlight_; });
        if (handlerError_) {
            gathering_ = Reports{};
            std::rethrow_exception(std::exchange(handlerError_, nullptr));
        }
        // Done once nothing was left behind while the last hand-over was being handled.
        if (gathering_.dirs.empty()) return;
    }
}

void TFileFinderThread::SettleHandOver() noexcept {
    std::unique_lock<std::mutex> g(deliveryLock_);
    delivered_.wait(g, [&] { return !inFlight_; });
    handlerError_ = nullptr;
    gathering_ = Reports{};
}

bool TFileFinderThread::ReportNext(Reports& reports, std::size_t& next) {
    // A stop is honoured between folders only: the files of a folder are reported whole.
    if (next >= reports.dirs.size() || Terminated()) return true;
    const ScanSetup& setup = manager_.Setup();
    const std::size_t i = next++;
    // A kept handle is offered for its folder's reports only, and leaves the budget with them,
    // taken or closed, also when a handler throws.
    struct Offer {
        const ScanSetup& setup;
        platform::FolderHandle* handle;
        HandleBudget* budget;
        ~Offer() {
            if (!handle) return;
            setup.offerHandle(nullptr, platform::Presence::Unknown);
            handle->Close();
            budget->Give();
        }
    } offer{setup,
            i < reports.handles.size() && reports.handles[i].handle.IsOpen() ? &reports.handles[i].handle : nullptr,
            reports.budget.get()};
    if (offer.handle) setup.offerHandle(offer.handle, reports.handles[i].noted);
    const std::string& dir = reports.dirs[i];
    setup.reportFolder(dir);
    for (std::size_t file = i == 0 ? 0 : reports.fileEnds[i - 1]; file < reports.fileEnds[i]; ++file) {
        // The names were written on the walk's core, each in a string of its own: asked for a
        // few files ahead, their way over overlaps the work on the ones before instead of
        // stalling the copy below, file after file.
        if (file + kNamesAhead < reports.files.size()) PrefetchForWriting(reports.files[file + kNamesAhead].Name);
        // Made whole here, on the thread that uses it: of each path only the name comes from
        // the walk's thread, whose core last held it, and the folder once per folder.
        TFileInfo& info = reports.files[file];
        PutFolderBefore(info.Name, dir);
        setup.reportFile(info);
    }
    return next >= reports.dirs.size();
}

void TFileFinderThread::ScanNetworkRoot(const std::string& dir) {
    if (Terminated()) return;
    const std::string_view server = platform::NetworkRootServer(dir);
    const platform::DriveTable& drives = manager_.Drives();
    const std::vector<std::string> found = server.empty() ? drives.Servers() : drives.Shares(server);
    for (const std::string& entry : found) {
        if (Terminated()) return;
        manager_.AddDir(server.empty() ? platform::NetworkRoot(entry) : entry);
    }
}

}  // namespace quavette
