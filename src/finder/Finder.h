#pragma once
// The file finder: a non-visual component that walks folders in background search threads and
// reports every folder it enters and every matching file through events, then the end of the
// scan. The walk itself and the queue of folders are the thread manager's (ThreadManager.h); the
// finder holds the settings, the events, the figures of the last scan, every search thread it
// started, and the thread manager of the scan that runs (see "How a scan ends" below).
//
// Threads. The settings and Start are used from the main thread, and Start also from an
// OnEndScan handler (a search thread). OnScanDirectory and OnFindFile run on the main thread,
// one at a time and in walk order, through the hand-over given at construction; a search
// thread hands over the reports of several folders at once and walks on while the main thread
// handles them, at most one hand-over ahead. Every report of a scan has been handled before its
// OnEndScan, which runs in the last search thread of the scan.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "finder/HandOver.h"
#include "platform/FolderFiles.h"

namespace quavette {

namespace platform {
class DriveSource;
}  // namespace platform

// Days since 30 December 1899 00:00, local time; the fraction is the time of day.
using TDateTime = double;
using TStringList = std::vector<std::string>;

// The kind of roots a scan walks.
enum class TScanDirs : std::uint8_t {
    sdOther,         // the last entry of Dirs
    sdCurrentDir,    // the process's current folder
    sdCurrentDrive,  // the drive holding the current folder
    sdFixedDrives,   // every fixed drive (local disk)
    sdAllDrives,     // fixed, removable, network and CD-ROM drives
    sdAllNetwork,    // every network server's shares, each server by a thread of its own
};

enum class TFileAttribute : std::uint8_t {
    faArchive, faReadOnly, faHidden, faSystem, faCompressed, faOffline, faTemporary,
};

// A set of TFileAttribute in one byte, bit n standing for the n-th value.
class TFileAttributes {
public:
    constexpr TFileAttributes() = default;
    constexpr TFileAttributes(std::initializer_list<TFileAttribute> values) {
        for (TFileAttribute a : values) bits_ |= Bit(a);
    }
    static constexpr TFileAttributes FromBits(std::uint8_t bits) {
        TFileAttributes s;
        s.bits_ = bits & 0x7F;
        return s;
    }
    constexpr std::uint8_t Bits() const { return bits_; }
    constexpr bool Contains(TFileAttribute a) const { return (bits_ & Bit(a)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr bool Intersects(TFileAttributes o) const { return (bits_ & o.bits_) != 0; }
    constexpr TFileAttributes& Include(TFileAttribute a) { bits_ |= Bit(a); return *this; }
    constexpr TFileAttributes& Exclude(TFileAttribute a) { bits_ &= static_cast<std::uint8_t>(~Bit(a)); return *this; }
    friend constexpr bool operator==(TFileAttributes, TFileAttributes) = default;

private:
    static constexpr std::uint8_t Bit(TFileAttribute a) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(a)); }
    std::uint8_t bits_ = 0;
};

// The attribute filter: a file passes when its set is empty or shares a member with `wanted`.
constexpr bool PassesAttributeFilter(TFileAttributes have, TFileAttributes wanted) {
    return have.Empty() || have.Intersects(wanted);
}

// One found file, as OnFindFile receives it.
struct TFileInfo {
    std::string Name;             // while OnFindFile runs: the full path (folder, "/", name);
                                  // the handler may take it over; whatever string it leaves
                                  // here, the walk reuses for a later path
    std::uint32_t Size = 0;       // low 32 bits of the size in bytes
    TFileAttributes Attr;         // archive: regular file; read-only: the owner may not write;
                                  // hidden: the name starts with "."; the others never set
    TDateTime CreationTime = 0;   // birth time where the file system keeps it, else the earlier
                                  // of the last write and the last status change
    TDateTime LastWriteTime = 0;
    TDateTime LastAccessTime = 0;
};

// Misuse of the finder; carries only its message.
class EFileFinderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kScanInProgress = "Scaning already in progress.";
inline constexpr const char* kCannotChangeWhileScanning = "Scaning in progress. Can not change this parameter.";

class TCustomFileFinder;
class TThreadManager;
class HandleDrops;

using TFindFileEvent = std::function<void(TCustomFileFinder& Sender, TFileInfo& FileInfo)>;
using TScanDirEvent = std::function<void(TCustomFileFinder& Sender, const std::string& Dir)>;
using TEndScanEvent = std::function<void(TCustomFileFinder& Sender, bool Terminated)>;
// Called on a search thread before it hands reports over to the main thread: true when the
// reports' receiver has room for more, else false once it has waited `limit` for room.
using TReportGate = std::function<bool(std::chrono::milliseconds limit)>;

namespace finder_detail {

// The search threads of every scan of one finder, kept until they have exited so that none
// outlives the finder. A thread may still run an OnEndScan handler after its scan is over.
class WorkerThreads {
public:
    explicit WorkerThreads(IHandOver& wake) : wake_(wake) {}
    // Any thread: starts `body` on a new thread; throws std::system_error when refused. The
    // body, with all it holds, is destroyed before the thread counts as exited.
    void Spawn(std::function<void()> body);
    // Any thread: joins the threads whose body has returned (never the calling thread).
    void JoinFinished();
    // Blocks until every body has returned, serving hand-overs when on the main thread, then
    // joins them all. Must not be called from one of these threads.
    void WaitAndJoinAll();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> exited;
    };
    IHandOver& wake_;
    std::mutex lock_;
    std::condition_variable exitedCv_;  // signalled under lock_ when a body returns
    std::vector<Worker> workers_;       // guarded by lock_
    std::size_t live_ = 0;              // guarded by lock_: bodies not yet returned
};

}  // namespace finder_detail

class TCustomFileFinder {
public:
    // Main thread. `handOver` carries every report to the main thread and must outlive the
    // finder. The finder is idle, with the defaults of the property table below.
    explicit TCustomFileFinder(IHandOver& handOver);
    // Main thread. A running scan is stopped first: every search thread is told to stop and
    // waited for while hand-overs are served; OnEndScan is then not raised. When it returns no
    // search thread is left; a listing-ahead helper still inside a call to the file system (a
    // share that stopped answering) is let go and ends on its own, holding only its own state,
    // nothing of the finder (see SlowListing). Never call it from one of the finder's own
    // handlers.
    virtual ~TCustomFileFinder();
    TCustomFileFinder(const TCustomFileFinder&) = delete;
    TCustomFileFinder& operator=(const TCustomFileFinder&) = delete;

    // Main thread or an OnEndScan handler. Begins a scan; throws EFileFinderError
    // (kScanInProgress) when busy. Wait = false returns once the roots are queued and the first
    // search threads run; Wait = true returns after the scan's OnEndScan has returned, serving
    // only hand-overs meanwhile when on the main thread.
    void Start(bool Wait);

    // Any thread: whether a scan holds a thread manager.
    bool Busy() const;

    // Main thread, also from a handler. Ends a running scan early: no folder is walked or
    // reported after the one being reported now, whose files are all reported still, so a
    // handler that gathers per folder never sees half a folder. The scan then ends the usual
    // way, with OnEndScan(Terminated = true). Does nothing when idle.
    void Stop();

    // Figures of the current or last scan; any thread.
    TDateTime StartTime() const { return startTime_.load(); }
    TDateTime EndTime() const { return endTime_.load(); }
    TDateTime ElapsedTime() const { return elapsedTime_.load(); }
    std::uint32_t FilesFound() const { return filesFound_.load(); }
    std::uint32_t DirsScanned() const { return dirsScanned_.load(); }

    // Main thread: where drive and network roots are read from (default: the system's drives).
    // Read when a scan starts.
    void SetDriveSource(std::shared_ptr<const platform::DriveSource> source);
    // Main thread: whether `path` (absolute) lies on a network drive of that source: one whose
    // requests each wait a round trip, and which may stop answering.
    bool OnNetworkDrive(const std::string& path) const;

    // Main thread, from an OnScanDirectory or OnFindFile handler: takes over the open handle of
    // the folder being reported, when the walk kept one for it (see KeepFolderHandles), and
    // returns true; the caller then owns it, and the finder offers it to no later handler. It is
    // the folder the walk listed, opened from its parent's handle without following a link, so
    // whatever its path leads to by now. Returns false and leaves `out` alone when none was
    // kept: outside a folder's reports, for a root, for a folder with no reported file, or when
    // the budget was spent. A handle nobody takes is closed once its folder's reports are over.
    // With `noted`, also says there what the folder's listing said of NotedName (a hint: the
    // folder may have changed since; see platform::FolderListing::watchedPresence).
    bool TakeFolderHandle(platform::FolderHandle& out, platform::Presence* noted = nullptr);
    // Main thread: gives back a handle taken with TakeFolderHandle that its taker is done with.
    // While the scan runs, a search thread that waits for the main thread closes it; with more
    // than a few dozen waiting (a walk that never waits), the main thread closes them itself;
    // the scan's end closes what is left. Otherwise it is closed at once.
    void ReturnFolderHandle(platform::FolderHandle& handle);

protected:
    // Main thread, for each file that passes the filters: calls OnFindFile if assigned.
    virtual void DoFindFile(TFileInfo& FileInfo);
    // Main thread, for each folder entered: calls OnScanDirectory if assigned.
    virtual void DoScanDirectory(const std::string& Dir);

    // The properties; TFileFinder makes them public. Setters run on the main thread (or in an
    // OnEndScan handler); getters on any thread, except the two lists (see Dirs()). Those of Dirs, ScanDirs, Wildcards, Recurse, Attributes and ReadFileStatus throw
    // EFileFinderError (kCannotChangeWhileScanning) while busy and change nothing.

    // The finder's own lists: changes made through them pass no check; a scan copies both when
    // it starts. Touched only by the thread that configures and starts scans.
    TStringList& Dirs() { return dirs_; }
    const TStringList& Dirs() const { return dirs_; }
    // Copies the lines and sets ScanDirs to sdOther.
    void SetDirs(const TStringList& value);
    TScanDirs ScanDirs() const;
    void SetScanDirs(TScanDirs value);
    TStringList& Wildcards() { return wildcards_; }
    const TStringList& Wildcards() const { return wildcards_; }
    void SetWildcards(const TStringList& value);
    bool Recurse() const { return recurse_.load(); }
    void SetRecurse(bool value);
    TFileAttributes Attributes() const { return TFileAttributes::FromBits(attributes_.load()); }
    void SetAttributes(TFileAttributes value);
    // Whether each found file's status is read (default true): its size, times and read-only
    // attribute. Without it OnFindFile gets the name, the archive and hidden attributes and
    // zeros, and the walk reads no file's status, which on a large tree is most of its cost;
    // the attribute filter still reads the status of each file when it needs the read-only
    // attribute (Attributes without faArchive).
    bool ReadFileStatus() const { return readFileStatus_.load(); }
    void SetReadFileStatus(bool value);
    // 0 means no limit. Allowed while busy: governs every later decision to start a thread.
    std::uint32_t MaxThreads() const { return maxThreads_->load(); }
    void SetMaxThreads(std::uint32_t value) { maxThreads_->store(value); }
    // How long opening and listing one folder may take before the walk counts it slow (default
    // 2 ms). A walk that meets three slow folders in a row, as on a network share where each
    // request waits a round trip, opens and lists the folders it will enter next on helper
    // threads of its own (at most MaxThreads, 16 without a limit), as far ahead as four per
    // helper, and still enters and reports them one by one in the same order; a local disk
    // never gets that slow, so its walk stays on one thread. A root on a network drive (one the
    // drive table names a server for) walks ahead from its subfolders on. While it waits for a
    // helper the walk still honours a stop within a few dozen milliseconds, so a share that
    // stops answering does not hold a stopped scan up (the helper inside the file system is
    // let go, holding nothing of the finder). Zero: ahead from the root's subfolders on;
    // negative: never. Guarded like Recurse.
    std::chrono::microseconds SlowListing() const { return std::chrono::microseconds(slowListingUs_.load()); }
    void SetSlowListing(std::chrono::microseconds value);
    // Any thread: whether the walk of the current (or last) scan found its folders slow and
    // lists ahead; from the moment it does, before it reports the folders it listed ahead.
    bool ListingAhead() const { return listingAhead_->load(); }
    // How many folder handles the walk may keep open at once for TakeFolderHandle (default 0:
    // none; each folder's handle is closed after its listing). A handle is kept only for a
    // folder below a root with at least one file reported, and counts until its folder's
    // reports are over, whether taken or not, so at most this many are open on the finder's
    // behalf whatever the number of search threads; a folder met with the budget spent gets
    // none. Handles a handler has taken are its own to count. Guarded like Recurse.
    std::uint32_t KeepFolderHandles() const { return keepFolderHandles_.load(); }
    void SetKeepFolderHandles(std::uint32_t value);
    // A name the walk looks out for in each folder whose handle it keeps, whatever the patterns
    // (default empty: none); TakeFolderHandle tells whether the listing held it, so a handler
    // about to make that file there can skip asking the folder first. Guarded like Recurse.
    void SetNotedName(std::string value);
    // What holds the walk back while the handlers' own work lags behind (default none). A
    // handler that hands slow work on to threads of its own (playlists written on a share)
    // must not wait for them on the main thread, which keeps answering its user; so a search
    // thread asks the gate before each hand-over and, while it says no, waits there instead,
    // asking again every few dozen milliseconds and giving up once the scan is stopped. The
    // gate runs on search threads, never with a lock of the finder held. Guarded like Recurse.
    void SetReportGate(TReportGate gate);
    TFindFileEvent OnFindFile() const;
    void SetOnFindFile(TFindFileEvent handler);
    TScanDirEvent OnScanDirectory() const;
    void SetOnScanDirectory(TScanDirEvent handler);
    TEndScanEvent OnEndScan() const;
    void SetOnEndScan(TEndScanEvent handler);

private:
    // How a scan ends, in this order and nowhere else.
    // Owners: the finder owns every search thread it starts (threads_, all joined before its
    // members go) and holds the scan's manager while busy (manager_); the body of each search
    // thread, made by Start, holds the manager too; the manager owns its TFileFinderThread objects.
    //  1. A search thread with no folder left hands over all its reports and waits until the
    //     main thread has handled them, so every report comes before the end.
    //  2. It leaves the manager's thread list (ThreadDone). The one whose leaving empties it is
    //     the scan's last: its Run returns true, once per scan. When no thread could be started
    //     at all, Start itself is the last.
    //  3. The last calls EndScan: the end figures are set, the finder lets its hold go and is
    //     idle (Start and the setters work again, also from OnEndScan), OnEndScan is raised in
    //     that thread unless the finder is being destroyed, and `ended` is set.
    //  4. Each body returns and drops its hold; the last hold destroys the manager and its
    //     thread objects, none of whose methods is then on any stack. Only after that does the
    //     thread count as exited, so the destructor, which stops the scan and waits for every
    //     thread, leaves no scan behind.
    // The manager reaches the finder only through the ScanSetup that Start gives it: settings by
    // value, the thread limit shared, and functions that stay valid while a search thread runs.
    void EndScan(TThreadManager& scan);
    // Main thread, handed over by a search thread.
    void ReportDir(const std::string& dir);
    void ReportFile(TFileInfo& info);
    // Main thread: the handle TakeFolderHandle gives, set for one folder's reports.
    void OfferFolderHandle(platform::FolderHandle* handle, platform::Presence noted) {
        offered_ = handle;
        offeredNoted_ = noted;
    }
    // Throws kCannotChangeWhileScanning when busy; managerLock_ held by the caller.
    void CheckIdleLocked() const;

    IHandOver& handOver_;

    mutable std::mutex managerLock_;
    std::shared_ptr<TThreadManager> manager_;  // guarded by managerLock_; busy while set
    bool destroying_ = false;                  // guarded by managerLock_
    TScanDirs scanDirs_ = TScanDirs::sdFixedDrives;  // guarded by managerLock_
    std::shared_ptr<const platform::DriveSource> drives_;  // guarded by managerLock_
    std::string notedName_;                                 // guarded by managerLock_
    TReportGate reportGate_;                                // guarded by managerLock_
    std::shared_ptr<HandleDrops> drops_;  // guarded by managerLock_: the running scan's, else none

    TStringList dirs_;       // see Dirs()
    TStringList wildcards_;  // see Wildcards()

    // Copied into each scan as it starts; written only while idle (under managerLock_).
    std::atomic<bool> recurse_{true};
    std::atomic<std::uint8_t> attributes_{TFileAttributes{TFileAttribute::faArchive, TFileAttribute::faReadOnly}.Bits()};
    // Shared with each scan, which reads it whenever it may start a thread.
    const std::shared_ptr<std::atomic<std::uint32_t>> maxThreads_ = std::make_shared<std::atomic<std::uint32_t>>(10);
    std::atomic<bool> readFileStatus_{true};
    std::atomic<std::uint32_t> keepFolderHandles_{0};
    std::atomic<std::int64_t> slowListingUs_{2000};
    // Shared with each scan, whose walk sets it; cleared as a scan starts.
    const std::shared_ptr<std::atomic<bool>> listingAhead_ = std::make_shared<std::atomic<bool>>(false);
    platform::FolderHandle* offered_ = nullptr;  // main thread only; see TakeFolderHandle
    // Main thread only: what its listing said of NotedName.
    platform::Presence offeredNoted_ = platform::Presence::Unknown;

    mutable std::mutex handlersLock_;
    TFindFileEvent onFindFile_;      // guarded by handlersLock_
    TScanDirEvent onScanDirectory_;  // guarded by handlersLock_
    TEndScanEvent onEndScan_;        // guarded by handlersLock_

    // Written under managerLock_ (Start, EndScan) and by the main thread's reports.
    std::atomic<TDateTime> startTime_{0};
    std::atomic<TDateTime> endTime_{0};
    std::atomic<TDateTime> elapsedTime_{0};
    std::atomic<std::uint32_t> filesFound_{0};
    std::atomic<std::uint32_t> dirsScanned_{0};

    // Every search thread this finder started; the destructor waits for them all.
    finder_detail::WorkerThreads threads_;
};

// The finder with its properties public.
class TFileFinder : public TCustomFileFinder {
public:
    using TCustomFileFinder::TCustomFileFinder;
    using TCustomFileFinder::Dirs;
    using TCustomFileFinder::SetDirs;
    using TCustomFileFinder::ScanDirs;
    using TCustomFileFinder::SetScanDirs;
    using TCustomFileFinder::Wildcards;
    using TCustomFileFinder::SetWildcards;
    using TCustomFileFinder::Recurse;
    using TCustomFileFinder::SetRecurse;
    using TCustomFileFinder::Attributes;
    using TCustomFileFinder::SetAttributes;
    using TCustomFileFinder::ReadFileStatus;
    using TCustomFileFinder::SetReadFileStatus;
    using TCustomFileFinder::MaxThreads;
    using TCustomFileFinder::SetMaxThreads;
    using TCustomFileFinder::SlowListing;
    using TCustomFileFinder::SetSlowListing;
    using TCustomFileFinder::ListingAhead;
    using TCustomFileFinder::KeepFolderHandles;
    using TCustomFileFinder::SetKeepFolderHandles;
    using TCustomFileFinder::SetNotedName;
    using TCustomFileFinder::SetReportGate;
    using TCustomFileFinder::OnFindFile;
    using TCustomFileFinder::SetOnFindFile;
    using TCustomFileFinder::OnScanDirectory;
    using TCustomFileFinder::SetOnScanDirectory;
    using TCustomFileFinder::OnEndScan;
    using TCustomFileFinder::SetOnEndScan;
};

}  // namespace quavette
