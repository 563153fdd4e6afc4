#pragma once
// Listing ahead of the walk. On a file system where each request waits a round trip (a network
// share), one search thread opening and listing one folder after the other keeps one request
// in flight and spends its time waiting. A walk that finds its folders slow hands the opening
// and listing of the folders it will enter next to a few helper threads of its own, which work
// through them in the walk's depth-first order, as far ahead as a window allows; the search
// thread still enters every folder itself, in that order, and reports exactly as before.
//
// Threads and ownership. One ListAhead belongs to one search thread (the walk), which makes
// it, tells it where it is (Enter, Leave) and takes each folder's result (Take); its helpers
// run only Work. The tree of folders ahead is guarded by lock_. A result is written by the one
// helper that took its folder and read by the walk only after the folder is marked listed
// under the lock. The helpers hold the ListAhead (shared) and nothing of the finder: a walk
// that stops (Abandon) does not wait for a helper still inside a file-system call, which may
// never return on a share that stopped answering; that helper ends when the call does.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Drives.h"
#include "platform/FolderFiles.h"
#include "platform/Listing.h"

namespace quavette {

// What a helper needs to list a folder as the walk would: given by value at the start.
struct ListAheadSetup {
    std::vector<std::string> masks;
    std::shared_ptr<const platform::DriveTable> drives;
    unsigned flags = 0;        // the listing's flags, but for kMountsKnown
    bool realRoot = false;     // whether the mount table may tell the mount points
    std::string watched;       // FolderListing::watched
    unsigned threads = 8;      // helpers
    std::size_t window = 32;   // folders listed or being listed ahead of the walk, at most
};

class ListAhead : public std::enable_shared_from_this<ListAhead> {
public:
    // One folder ahead of the walk.
    struct Folder {
        std::string dir;   // its path
        std::string name;  // its name in its parent
        std::shared_ptr<platform::FolderHandle> parent;  // opened from here (null: a folder the walk entered itself)

        // The result, written by its helper before `state` is Listed, then the walk's.
        std::shared_ptr<platform::FolderHandle> handle;
        int openError = 0;
        bool listed = false;
        platform::FolderListing listing;

        // Guarded by lock_.
        enum class State : std::uint8_t { Known, Queued, Listed } state = State::Known;
        std::vector<std::unique_ptr<Folder>> children;  // its subfolders once listed, in order
        std::size_t next = 0;                            // the first child the walk has not entered
    };

    // The walk's thread. No helper runs yet.
    static std::shared_ptr<ListAhead> Make(ListAheadSetup setup);
    ~ListAhead();
    ListAhead(const ListAhead&) = delete;
    ListAhead& operator=(const ListAhead&) = delete;

    // The walk, for a folder it has entered (listed itself or taken): the subfolders it will
    // enter next, in order, each to be opened from `handle`. The folder stays the walk's;
    // it is the current one until Leave. Starts the helpers the first time.
    Folder* Enter(std::string dir, std::shared_ptr<platform::FolderHandle> handle,
                  const std::vector<std::string>& subfolders);
    // The walk, for a folder taken with Take whose subfolders are to be entered: it becomes the
    // current one until Leave.
    void Enter(Folder* folder);
    // The walk: the current folder is done (every child entered); the one entered before it
    // becomes current again, and the current folder's children are let go.
    void Leave();
    // The walk: the next child of the current folder, or null when none is left; waits until it
    // is listed, or until `stopped` says so (asked every few dozen milliseconds meanwhile,
    // without the lock, so it may do the walk's other work), then null.
    Folder* Take(const std::function<bool()>& stopped);
    // The walk, when it stops early: the helpers list nothing more and go once their call is
    // over; none is waited for. The walk's folders (and this object) stay theirs until then.
    void Abandon();
    // The walk, at its end: every helper has gone when it returns (all are idle by then).
    void Finish();

    // Tests: called by a helper before it opens each folder, with its path.
    static void SetBeforeOpen(std::function<void(const std::string& dir)> hook);

private:
    explicit ListAhead(ListAheadSetup setup) : setup_(std::move(setup)) {}
    // A helper's body.
    void Work();
    // Abandon and Finish: no more listing, then the helpers are let go (detached) or waited for.
    void StopHelpers(bool wait);
    // lock_ held: queues the folders the walk will enter next, in its order, up to the window.
    void FeedLocked();
    // lock_ held: FeedLocked's depth-first visit of one folder ahead; false once the window is full.
    bool FeedFolderLocked(Folder& folder, std::size_t& ahead);
    // A helper: opens and lists one folder, as the walk would.
    void List(Folder& folder);

    const ListAheadSetup setup_;
    std::mutex lock_;
    std::condition_variable work_;    // signalled under lock_ when a folder is queued or the helpers are told to go
    std::condition_variable listed_;  // signalled under lock_ when a folder is listed
    std::vector<Folder*> queue_;      // guarded by lock_: folders to list, oldest first
    std::size_t queueHead_ = 0;       // guarded by lock_: the first of queue_ not yet taken
    std::vector<std::unique_ptr<Folder>> entered_;  // guarded by lock_: the folders the walk entered itself
    std::vector<Folder*> path_;       // guarded by lock_: the walk's folders, the current one last
    bool going_ = false;              // guarded by lock_: the helpers are to go
    std::vector<std::thread> helpers_;  // the walk's thread only
};

}  // namespace quavette
