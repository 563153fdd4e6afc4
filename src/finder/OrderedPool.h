#pragma once
// A few threads that run tasks for one owner thread and give their ends back in the order the
// tasks were given: the owner hands over slow work (say, a file written on a network share) and
// goes on, and the consequences (say, the entries recorded for each file written) still follow
// one another as if every task had run on the owner's thread, one after the other.
//
// Threads. Made, used and destroyed by one owner thread; a task's `work` runs on one of the
// pool's threads, its `end` on the owner's, inside Add, Collect or Drain, never before the
// ends of the tasks given before it. A task is owned by the pool from Add until its end has
// run; what work and end share is theirs to keep safe (work is over before end begins). The
// pool's threads hold only the pool's queue (shared), never the pool: after Abandon a work
// still running (a write on a share that stopped answering) ends on its own, and nobody waits.
//
// The owner never waits in Add: an owner that is a window's main thread must keep answering its
// user while every work hangs. What keeps the tasks few is the Backlog, which the pool keeps
// up to date for any thread: whoever feeds the owner (a search thread handing it folders) waits
// there for room before it hands more over.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quavette {

class OrderedPool {
public:
    // The number of tasks of a pool that wait for their end, for any thread. The owner's ends
    // make it go down, so a thread waiting for room waits for the owner to Collect (see `wake`).
    class Backlog {
    public:
        // `most`: the tasks waiting at which there is no room.
        explicit Backlog(std::size_t most) : most_(most) {}
        // Any thread: true once fewer than `most` tasks wait, waiting no longer than `limit`.
        bool WaitForRoom(std::chrono::milliseconds limit) { return WaitBelow(most_, limit); }
        // Any thread: true once no task waits, waiting no longer than `limit`.
        bool WaitForNone(std::chrono::milliseconds limit) { return WaitBelow(1, limit); }
        // Any thread.
        std::size_t Waiting() const;

    private:
        friend class OrderedPool;
        // The owner thread, for its pool.
        void Set(std::size_t waiting);
        bool WaitBelow(std::size_t bound, std::chrono::milliseconds limit);

        const std::size_t most_;
        mutable std::mutex lock_;
        std::condition_variable changed_;  // signalled under lock_ when waiting_ goes down
        std::size_t waiting_ = 0;          // guarded by lock_
    };

    // Owner thread. `threads` at least one. `backlog` (may be null) is kept told how many tasks
    // wait for their end. `wake` (may be empty) is called on a pool thread each time a work is
    // over, so the owner can come and Collect the ends that are due: under the pool's lock, so
    // never after Abandon or the destructor has returned; it must not call the pool.
    OrderedPool(unsigned threads, std::shared_ptr<Backlog> backlog = nullptr, std::function<void()> wake = {});
    // Owner thread: the tasks not yet run are dropped with their ends; those running are
    // waited for (unless abandoned), and their ends dropped too. Call Drain first to keep them.
    ~OrderedPool();
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    // Owner thread: `work` (may be empty: nothing to run) on a pool thread, then `end` on this
    // one in order. Runs the ends that are due first, and never waits for a work. An end that
    // throws leaves the tasks after it waiting and the exception to the caller.
    void Add(std::function<void()> work, std::function<void()> end);
    // Owner thread: runs the ends of the oldest tasks that have finished, up to the first that
    // has not.
    void Collect();
    // Owner thread: waits for every task and runs every end.
    void Drain();
    // Owner thread: as Drain, but waits no longer than `limit` in all; false when tasks were
    // still running then (their ends have not run).
    bool DrainFor(std::chrono::milliseconds limit);
    // Owner thread: drops every task whose end has not run, without waiting for a work still
    // running: its thread finishes it alone and goes. The pool takes no task after this.
    void Abandon();
    // Owner thread: tasks given whose end has not run yet.
    std::size_t Waiting() const { return tasks_.size(); }

private:
    struct Task {
        std::function<void()> work;
        std::function<void()> end;
        bool done = false;  // guarded by Shared::lock
    };
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);
    // Owner thread: runs the ends of finished tasks in order; with `wait`, first waits until
    // the oldest has finished.
    void Ends(bool wait);
    // Owner thread: tells the backlog how many tasks wait now.
    void Tell();

    // What the pool's threads share with it.
    struct Shared {
        std::mutex lock;
        std::condition_variable work;  // signalled under lock when a task is queued or the threads are to go
        std::condition_variable done;  // signalled under lock when a task's work is over
        std::deque<std::shared_ptr<Task>> queue;  // guarded by lock: tasks whose work has not begun
        bool going = false;                       // guarded by lock
        std::function<void()> wake;               // guarded by lock; dropped when the threads go
    };

    const std::shared_ptr<Backlog> backlog_;
    std::deque<std::shared_ptr<Task>> tasks_;  // owner thread only: in order, until their end ran
    const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::vector<std::thread> threads_;         // owner thread only
};

}  // namespace quavette
