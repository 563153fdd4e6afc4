#pragma once
// The thread manager and the search threads of one scan. The manager copies the usable
// wildcards, chooses the roots, keeps the queue of folders to walk and runs the search threads;
// folders are grouped by host key (every local folder has the key ".", a network server its
// name), a host key is served by one search thread at a time, and at most MaxThreads search
// threads run at once. A search thread walks each of its folders depth-first and hands every
// folder report and file report to the main thread, in walk order, several folders at a time:
// it goes on walking while the main thread handles what it handed over last, so that listing
// and handling overlap, and waits only when it is far ahead (see TFileFinderThread).
//
// The manager knows nothing of the finder but what ScanSetup gives it; the finder owns the
// std::threads and ends the scan (see "How a scan ends" in Finder.h).
//
// Locks: threadsLock_ guards the thread list, queueLock_ the queue; when both are needed the
// thread list's is taken first. The finder's managerLock_ comes before both; the finder's
// worker registry and the hand-over's lock come after them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "finder/Finder.h"
#include "finder/ListAhead.h"
#include "platform/Listing.h"
#include "platform/Drives.h"

namespace quavette {

// An event that, once set, stays set. Setting it also wakes the hand-over's ServeUntil.
class ManualEvent {
public:
    explicit ManualEvent(IHandOver* wake = nullptr) : wake_(wake) {}
    // Any thread.
    void Set();
    bool IsSet() const { return set_.load(); }
    // Any thread: blocks until set (serves nothing).
    void Wait();
    // Blocks until set; on the hand-over's main thread serves hand-overs meanwhile.
    void WaitServing(IHandOver& handOver);

private:
    IHandOver* wake_;
    std::atomic<bool> set_{false};
    std::mutex lock_;
    std::condition_variable cv_;  // signalled under lock_ when set_ becomes true
};

// The moment of a scan that Start(Wait = true) waits for; shared, as that waiter may outlive
// the manager.
struct ScanSignals {
    explicit ScanSignals(IHandOver* wake) : ended(wake) {}
    ManualEvent ended;  // OnEndScan has returned (or was not raised)
};

// "." for a local folder, the server's name for a folder on a network drive or share or a
// server's network root, "*" for the whole network's root. Server names are folded to lower
// case, as host names ignore it; keys compare exactly.
std::string HostKey(std::string_view path, const platform::DriveTable& drives);
// `dir` followed by `name`, with one separator between them ("/" + "a" is "/a").
std::string JoinPath(std::string_view dir, std::string_view name);
// Turns the name into JoinPath(dir, name) in place, in its own room when that is large enough.
void PutFolderBefore(std::string& name, std::string_view dir);
// A root as stored on disk (see platform::CanonicalFolder); network roots stay as they are;
// empty when it names no folder.
std::string CanonicalDir(const std::string& path);

class TFileFinderThread;
class TThreadManager;

// The folder handles one scan's walk may hold for the handlers at once, over all its search
// threads (see TCustomFileFinder::KeepFolderHandles).
class HandleBudget {
public:
    explicit HandleBudget(std::uint32_t limit) : free_(limit) {}
    // Any thread: one handle more, unless all are in use.
    bool Take() {
        std::uint32_t n = free_.load();
        while (n > 0 && !free_.compare_exchange_weak(n, n - 1)) {
        }
        return n > 0;
    }
    void Give() { free_.fetch_add(1); }

private:
    std::atomic<std::uint32_t> free_;
};

// The handles the handlers gave back (TCustomFileFinder::ReturnFolderHandle), waiting for a
// search thread to close them while it waits for the main thread to handle its reports, so
// that a main thread slower than the walk does not spend its time on it.
class HandleDrops {
public:
    // Main thread; returns how many wait now.
    std::size_t Put(platform::FolderHandle&& handle) {
        std::lock_guard<std::mutex> g(lock_);
        handles_.push_back(std::move(handle));
        return handles_.size();
    }
    // Any thread: closes all that are there.
    void CloseAll() {
        std::vector<platform::FolderHandle> taken;
        {
            std::lock_guard<std::mutex> g(lock_);
            taken.swap(handles_);
        }
        platform::CloseFolders(taken);
    }

private:
    std::mutex lock_;
    std::vector<platform::FolderHandle> handles_;  // guarded by lock_
};

// All that a scan is given by the finder that starts it; the scan keeps no way back to the
// finder itself. The settings come by value (the finder refuses to change them while busy), the
// thread limit is shared (it may change while the scan runs), and the functions reach only what
// the finder keeps until its last search thread has returned.
struct ScanSetup {
    TScanDirs scanDirs = TScanDirs::sdFixedDrives;
    TStringList dirs;
    TStringList wildcards;
    std::shared_ptr<const platform::DriveTable> drives;
    bool recurse = true;
    TFileAttributes attributes;
    bool readFileStatus = true;
    // A walk whose folders each take this long to open and list, a few in a row, lists ahead
    // on helper threads (see ListAhead.h); zero: from the first subfolder on; negative: never.
    std::chrono::microseconds slowListing{2000};
    std::uint32_t keepHandles = 0;  // the folder handles the walk may keep for the handlers
    std::string notedName;          // looked out for in the listings of the folders kept
    TReportGate reportGate;         // asked before each hand-over (see SetReportGate); may be empty
    std::shared_ptr<std::atomic<bool>> listingAhead;  // set once a walk lists ahead; may be null
    std::shared_ptr<HandleDrops> drops;  // closed by a search thread that waits for the main one
    std::shared_ptr<const std::atomic<std::uint32_t>> maxThreads;  // 0: no limit
    std::shared_ptr<ScanSignals> moments;  // set as the scan ends
    IHandOver* handOver = nullptr;         // carries the reports to the main thread
    // Main thread: one folder entered, one file that passed the filters.
    std::function<void(const std::string& dir)> reportFolder;
    std::function<void(TFileInfo& info)> reportFile;
    // Main thread: the handle kept for the folder whose reports follow, with what its listing
    // said of notedName; then null once they are over (also when a handler threw).
    std::function<void(platform::FolderHandle* handle, platform::Presence noted)> offerHandle;
    // Any thread: runs thread.Run() on a new search thread whose body holds `scan` until it
    // returns; throws std::system_error when refused.
    std::function<void(std::shared_ptr<TThreadManager> scan, TFileFinderThread& thread)> startThread;
};

struct TQueueRecord {
    std::string Path;                    // the folder to walk
    TFileFinderThread* Thread = nullptr; // the search thread that will walk it, or none
    std::string Key;                     // HostKey(Path), worked out once when queued
};

class TThreadManager : public std::enable_shared_from_this<TThreadManager> {
public:
    // Thread of Start. Copies the usable wildcards; queues nothing yet. Made only as a
    // shared_ptr: the finder holds it while busy, each search thread's body until it returns.
    explicit TThreadManager(ScanSetup setup);
    // Whichever holder lets it go last, once every search thread of the scan has returned.
    ~TThreadManager();
    TThreadManager(const TThreadManager&) = delete;
    TThreadManager& operator=(const TThreadManager&) = delete;

    // Thread of Start: queues the roots that ScanDirs names; threads start as they are queued,
    // but none can end the scan before FinishQueuing.
    void QueueRoots();
    // Thread of Start, after QueueRoots: from here the last search thread to leave is the
    // scan's last. With no thread running (nothing queued, or all done already) a search
    // thread with no folder is started to be it, so that OnEndScan runs in a search thread as
    // always. Returns true when no thread could be started at all: the caller is then the last.
    bool FinishQueuing();

    // Any thread: queues one folder for the thread serving its host key, or for a new one.
    void AddDir(const std::string& path);
    // Any thread: starts search threads for queued folders without one, as MaxThreads allows.
    void StartThreads();
    // A search thread: its next folder, or empty when it has none.
    std::string NextDir(TFileFinderThread& thread);
    // A search thread, ending: leaves the thread list and returns true, unless `mayContinue`
    // and work for it arrived since its NextDir came back empty (then false: it goes on).
    // `last` is set for the thread whose leaving empties the list, once per scan.
    bool ThreadDone(TFileFinderThread& thread, bool mayContinue, bool& last);
    // Any thread: no thread is started after this, and every search thread is told to stop.
    void StopAll();

    // Any thread.
    bool Stopping() const { return stopping_.load(); }
    const std::vector<std::string>& Masks() const { return masks_; }
    const platform::DriveTable& Drives() const { return *setup_.drives; }
    const ScanSetup& Setup() const { return setup_; }
    // Null when the walk keeps no folder handle.
    const std::shared_ptr<HandleBudget>& Budget() const { return budget_; }
    const std::shared_ptr<ScanSignals>& Moments() const { return setup_.moments; }

private:
    // Both locks held.
    void StartThreadsLocked();
    // Both locks held: starts a new thread object, owned here, in the thread list; on refusal
    // nothing is left of it and it returns null.
    TFileFinderThread* SpawnLocked(const std::string& key);
    // Both locks held: true when a record belongs to `thread` or to no thread.
    bool WorkWaitingLocked(const TFileFinderThread& thread) const;

    const ScanSetup setup_;
    const std::vector<std::string> masks_;
    const std::shared_ptr<HandleBudget> budget_;

    std::atomic<bool> stopping_{false};  // set once, by StopAll

    std::mutex threadsLock_;
    std::vector<TFileFinderThread*> threads_;  // guarded by threadsLock_: running search threads
    // Guarded by threadsLock_: every thread object of this scan. One still runs for a while
    // after it has left threads_, so all are kept until the manager goes.
    std::vector<std::unique_ptr<TFileFinderThread>> owned_;
    bool queuing_ = true;                      // guarded by threadsLock_: roots still being queued

    std::mutex queueLock_;
    std::vector<TQueueRecord> queue_;  // guarded by queueLock_, in queue order
};

class TFileFinderThread {
public:
    // The thread that calls StartThreads, with both manager locks held.
    explicit TFileFinderThread(TThreadManager& manager);

    // The search thread's body: takes folders from NextDir and walks them, then leaves
    // through ThreadDone. Returns true when it was the last thread of the scan, which the
    // caller then ends. Catches everything; never throws.
    bool Run() noexcept;

    // Any thread.
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }

    // The host key this thread serves; guarded by the manager's queueLock_ (written under it,
    // read under it, also while threadsLock_ is held).
    std::string Key;

private:
    // The reports of consecutive folders, in walk order: folder i's files are
    // files[fileEnds[i - 1] .. fileEnds[i]) (from 0 for the first).
    struct Reports {
        std::vector<std::string> dirs;
        std::vector<std::size_t> fileEnds;
        std::vector<TFileInfo> files;
        // handles[i]: folder i's handle when the walk kept it (none past the end), counted in
        // `budget` until closed or its folder's reports are over, with what its listing said of
        // notedName.
        struct Kept {
            platform::FolderHandle handle;
            platform::Presence noted = platform::Presence::Unknown;
        };
        std::vector<Kept> handles;
        std::shared_ptr<HandleBudget> budget;
        // Strings of reports already handled, each with its room, for the paths of later ones.
        std::vector<std::string> spare;

        Reports() = default;
        Reports(Reports&&) noexcept = default;
        Reports& operator=(Reports&& other) noexcept;
        ~Reports() { CloseHandles(); }
        // Closes the kept handles not yet reported and gives their places back.
        void CloseHandles() noexcept;
        // A string for a path: a spare one with its room, or a new one.
        std::string TakeSpare();
        // Empties these handled reports for the next ones to fill; their strings become spare.
        void Recycle();
    };

    void Execute();
    // Walks one root depth-first without recursion, so depth is bounded by memory only.
    void ScanDir(const std::string& root);
    // Lists one folder (open as `handle`; one that could not be opened is reported with nothing
    // in it), filters its files, adds its reports to those being gathered and hands them over
    // when it may; fills `subfolders` when the walk goes deeper. Returns false when the folder
    // is a network root (already handled).
    // `keepable`: reached from its parent's handle without a link, so its handle may be kept
    // for the handlers (taken from `handle`, or a copy of it when the walk goes deeper).
    // `listedAt`, when given, is set to the moment the listing was over.
    bool VisitFolder(const std::string& dir, platform::FolderHandle& handle, bool keepable,
                     std::vector<std::string>& subfolders,
                     std::chrono::steady_clock::time_point* listedAt = nullptr);
    // Adds the reports of one listed folder (`listed`: its listing could be read) to those being
    // gathered, keeps its handle when it may, and hands them over when it may. Returns whether
    // the walk goes into its subfolders.
    bool Gather(const std::string& dir, platform::FolderHandle& handle, bool keepable, bool listed,
                const platform::FolderListing& listing);
    // Keeps the handle of the folder just gathered, if the budget allows.
    void KeepHandle(platform::FolderHandle& handle, bool deeper, platform::Presence noted);
    // The rest of a walk whose folders were found slow: the folders still to enter (the
    // remaining subfolders of each level of `stack`) and all below them are opened and listed
    // ahead by helper threads, and entered here in the same order.
    template <class Level>
    void WalkAhead(std::vector<Level>& stack);
    // Queues the servers of the whole network, or the shares of one server.
    void ScanNetworkRoot(const std::string& dir);

    // Hands the gathered reports over when the main thread has finished the last ones and a
    // few are gathered (or the first of them waited long enough), or when many are gathered
    // (then waiting for it to finish them); `all` hands over whatever is gathered. Rethrows
    // what a handler threw in the reports handed over before.
    void HandOverGathered(bool all = false);
    // Hands over everything gathered and waits until the main thread has handled it all;
    // rethrows what a handler threw. The thread calls it before it may end and before it
    // acts on a report's consequences (a network root's servers).
    void HandOverAll();
    // Waits for the reports handed over to be handled and drops whatever else is left.
    void SettleHandOver() noexcept;
    // Main thread: the handlers of folder `next` of the reports and its files, and `next` moves
    // on; true once every folder is reported, or a stop ends the reports there (honoured
    // between folders only).
    bool ReportNext(Reports& reports, std::size_t& next);

    TThreadManager& manager_;
    std::atomic<bool> terminated_{false};
    platform::FolderListing listing_;
    // The walk's paths are real below a real root: only then may the mount table, which names
    // real paths, tell which subfolders are mount points.
    bool realRoot_ = false;
    std::vector<std::string> mounted_;  // the mount points among the current folder's subfolders
    Reports gathering_;  // owned by this thread
    std::chrono::steady_clock::time_point gatheringSince_;  // the first gathered report's time
    // The reports handed over and not yet handled: at most one hand-over at a time, so the
    // main thread's queue holds at most one per search thread and the memory stays bounded.
    std::mutex deliveryLock_;
    std::condition_variable delivered_;  // signalled under deliveryLock_ when inFlight_ clears
    bool inFlight_ = false;              // guarded by deliveryLock_
    std::exception_ptr handlerError_;    // guarded by deliveryLock_
    Reports spent_;                      // guarded by deliveryLock_: the last handled hand-over
};

}  // namespace quavette
