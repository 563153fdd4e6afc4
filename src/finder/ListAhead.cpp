/*
 * Opens and lists folders ahead of a depth-first walk on helper threads. The walk records each
 * folder it enters as a tree of Folder nodes and its position as path_; FeedLocked, run under
 * lock_ after every change, queues the folders the walk will enter next, innermost level first,
 * until the window is counted full. Helpers take queue_ in order, list each folder outside the
 * lock, mark it Listed, add its subfolders as children and feed again. Take hands the walk the
 * next child once it is Listed, and Abandon or Finish makes the helpers take nothing more.
 */
#include "finder/ListAhead.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/Platform.h"

namespace quavette {

namespace {

// One hook for every ListAhead, set by SetBeforeOpen and copied by each helper before each folder
// it opens.
std::mutex hookLock;
std::function<void(const std::string&)> beforeOpen;  // guarded by hookLock

// How long the walk waits for a folder before it looks again whether it was stopped.
constexpr auto kStopCheck = std::chrono::milliseconds(20);

}  // namespace

void ListAhead::SetBeforeOpen(std::function<void(const std::string& dir)> hook) {
    std::lock_guard<std::mutex> g(hookLock);
    beforeOpen = std::move(hook);
}

std::shared_ptr<ListAhead> ListAhead::Make(ListAheadSetup setup) {
    return std::shared_ptr<ListAhead>(new ListAhead(std::move(setup)));
}

// A helper that drops the last reference runs this on its own thread, where it cannot join itself,
// so the threads still held are detached rather than joined.
ListAhead::~ListAhead() {
    // Only the last helper (or the walk) lets it go: every thread has gone or is this one.
    for (std::thread& t : helpers_) {
        if (t.joinable()) t.detach();
    }
}

ListAhead::Folder* ListAhead::Enter(std::string dir, std::shared_ptr<platform::FolderHandle> handle,
                                    const std::vector<std::string>& subfolders) {
    auto folder = std::make_unique<Folder>();
    folder->dir = std::move(dir);
    folder->handle = std::move(handle);
    // Listed at once because the walk listed it itself, so FeedLocked visits its children instead
    // of queuing it.
    folder->state = Folder::State::Listed;
    for (const std::string& name : subfolders) {
        auto child = std::make_unique<Folder>();
        child->name = name;
        child->dir = folder->dir;
        // Adds the separator only when the path lacks one at its end, as a root path may, so the
        // child's path never holds two in a row.
        if (!child->dir.ends_with(platform::kSeparator)) child->dir += platform::kSeparator;
        child->dir += name;
        child->parent = folder->handle;
        folder->children.push_back(std::move(child));
    }
    // Stays valid after the move: entered_ owns the folder until this object goes.
    Folder* entered = folder.get();
    {
        std::lock_guard<std::mutex> g(lock_);
        entered_.push_back(std::move(folder));
        path_.push_back(entered);
        FeedLocked();
    }
    if (helpers_.empty()) {
        // Each helper holds this object until it has gone.
        for (unsigned i = 0; i < std::max(1u, setup_.threads); ++i) {
            try {
                helpers_.emplace_back([self = shared_from_this()] { self->Work(); });
            } catch (const std::system_error&) {
                break;  // as many helpers as the system gives; with none the walk lists itself (Take)
            }
        }
    }
    return entered;
}

void ListAhead::Enter(Folder* folder) {
    std::lock_guard<std::mutex> g(lock_);
    path_.push_back(folder);
    FeedLocked();
}

void ListAhead::Leave() {
    std::lock_guard<std::mutex> g(lock_);
    // Leave with no folder entered does nothing.
    if (path_.empty()) return;
    // Every child has been entered and listed: no helper holds any of them.
    path_.back()->children.clear();
    path_.pop_back();
    // The window is counted again from the shorter path.
    FeedLocked();
}

ListAhead::Folder* ListAhead::Take(const std::function<bool()>& stopped) {
    std::unique_lock<std::mutex> g(lock_);
    if (path_.empty()) return nullptr;
    Folder& current = *path_.back();
    // The child entered before is done with: its listing's room goes now, not with its parent.
    if (current.next > 0) current.children[current.next - 1].reset();
    // Every child taken: null, and the last child was let go just above.
    if (current.next == current.children.size()) return nullptr;
    Folder* child = current.children[current.next].get();
    ++current.next;
    // The taken child no longer counts toward the window, so one more folder may be queued.
    FeedLocked();
    if (helpers_.empty() && child->state == Folder::State::Queued) {
        // No helper could be started: the walk lists its folders itself.
        child->state = Folder::State::Known;
        // Taken off the queue (searched from queueHead_, the first entry not yet taken) and marked
        // Known while the walk lists it on its own thread.
        queue_.erase(std::find(queue_.begin() + static_cast<std::ptrdiff_t>(queueHead_), queue_.end(), child));
        g.unlock();
        List(*child);
        g.lock();
        child->state = Folder::State::Listed;
        return child;
    }
    // With kStopCheck at 20 ms, `stopped` is asked about every 20 ms until a helper marks the
    // child listed.
    while (child->state != Folder::State::Listed) {
        // Asked without the lock: the walk may hand its reports over meanwhile.
        g.unlock();
        const bool stop = stopped();
        g.lock();
        if (stop) return nullptr;
        if (child->state == Folder::State::Listed) break;
        // Wakes when any folder is listed or after kStopCheck, whichever comes first.
        listed_.wait_for(g, kStopCheck);
    }
    return child;
}

void ListAhead::Abandon() { StopHelpers(false); }

void ListAhead::Finish() { StopHelpers(true); }

void ListAhead::StopHelpers(bool wait) {
    {
        std::lock_guard<std::mutex> g(lock_);
        going_ = true;
        // Emptied under the lock, with queueHead_ reset, so a woken helper finds nothing left to
        // take.
        queue_.clear();
        queueHead_ = 0;
    }
    work_.notify_all();
    // Finish joins each helper; Abandon detaches them, so a helper stuck in a file-system call is
    // not waited for.
    for (std::thread& t : helpers_) wait ? t.join() : t.detach();
    helpers_.clear();
}

void ListAhead::FeedLocked() {
    std::size_t ahead = 0;
    bool queued = false;
    const std::size_t before = queue_.size();
    // The current folder comes first, so its remaining children and their subfolders are queued
    // before its parent's remaining children, as the walk will enter them.
    for (auto level = path_.rbegin(); level != path_.rend(); ++level) {
        Folder& folder = **level;
        for (std::size_t i = folder.next; i < folder.children.size(); ++i) {
            // Leaves both loops once the window is full.
            if (!FeedFolderLocked(*folder.children[i], ahead)) goto full;
        }
    }
full:
    queued = queue_.size() != before;
    // Helpers are woken only when this call queued something.
    if (queued) work_.notify_all();
}

bool ListAhead::FeedFolderLocked(Folder& folder, std::size_t& ahead) {
    // Every folder visited counts, whatever its state. With a window of 3 and a current folder
    // whose untaken children are A (listed, with subfolders A1 and A2) and then B, the count
    // reaches 3 at A2, so B is not queued.
    if (ahead >= setup_.window) return false;
    ++ahead;
    if (folder.state == Folder::State::Known) {
        folder.state = Folder::State::Queued;
        queue_.push_back(&folder);
        return true;
    }
    if (folder.state == Folder::State::Listed) {
        // Its subfolders come right after it in the walk's order.
        for (std::unique_ptr<Folder>& child : folder.children) {
            if (!FeedFolderLocked(*child, ahead)) return false;
        }
    }
    return true;
}

void ListAhead::Work() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        // going_ is tested first, so a stop wins over folders still queued.
        work_.wait(g, [&] { return going_ || queueHead_ < queue_.size(); });
        if (going_) return;
        Folder* folder = queue_[queueHead_++];
        // Once the last queued folder is taken, the vector is emptied and the index reset, so
        // queue_ does not keep growing over the walk.
        if (queueHead_ == queue_.size()) {
            queue_.clear();
            queueHead_ = 0;
        }
        g.unlock();
        List(*folder);
        g.lock();
        // After a stop the result is not published: the folder stays Queued and gets no children.
        if (going_) return;
        // Set under the lock before listed_ is signalled; the walk reads the result fields only
        // after it sees Listed.
        folder->state = Folder::State::Listed;
        for (const std::string& name : folder->listing.folders) {
            auto child = std::make_unique<Folder>();
            child->name = name;
            child->dir = folder->dir;
            if (!child->dir.ends_with(platform::kSeparator)) child->dir += platform::kSeparator;
            child->dir += name;
            child->parent = folder->handle;
            folder->children.push_back(std::move(child));
        }
        // The new children now enter the window and may be queued.
        FeedLocked();
        listed_.notify_all();
    }
}

void ListAhead::List(Folder& folder) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> g(hookLock);
        // Copied under hookLock and called outside it, so a hook that blocks holds no lock.
        hook = beforeOpen;
    }
    if (hook) hook(folder.dir);
    // A new handle each time, even when opening fails, so the folder's children and the walk
    // always find one.
    folder.handle = std::make_shared<platform::FolderHandle>();
    folder.openError = platform::OpenSubfolder(*folder.parent, folder.name, *folder.handle);
    folder.listing.watched = setup_.watched;
    if (folder.openError != 0 || !folder.handle->IsOpen()) return;
    unsigned flags = setup_.flags;
    std::vector<std::string> mounted;
    // As the walk does it (see TFileFinderThread::VisitFolder).
    if ((flags & platform::kListFolders) && setup_.realRoot && setup_.drives->MountedSubfolders(folder.dir, mounted))
        flags |= platform::kMountsKnown;
    folder.listed = platform::ListFolder(*folder.handle, setup_.masks, folder.listing, flags);
    if (folder.listed && (flags & platform::kMountsKnown) && !mounted.empty()) {
        // Mount points are struck from the subfolders, so no child is made for them.
        std::erase_if(folder.listing.folders, [&](const std::string& name) {
            return std::find(mounted.begin(), mounted.end(), name) != mounted.end();
        });
    }
    // A failed listing leaves no subfolders, so Work adds no children for it.
    if (!folder.listed) folder.listing.folders.clear();
}

}  // namespace quavette
