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
    // Owner thread. `threads` at least one; at most `most` tasks wait for their end at once.
    OrderedPool(unsigned threads, std::size_t most);
    // Owner thread: the tasks not yet run are dropped with their ends; those running are
    // waited for (unless abandoned), and their ends dropped too. Call Drain first to keep them.
    ~OrderedPool();
    OrderedPool(const OrderedPool&) = delete;
    OrderedPool& operator=(const OrderedPool&) = delete;

    // Owner thread: `work` (may be empty: nothing to run) on a pool thread, then `end` on this
    // one in order. Runs the ends that are due first; with `most` tasks waiting, waits for the
    // oldest to finish and runs its end. An end that throws leaves the tasks after it waiting
    // and the exception to the caller.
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

    // What the pool's threads share with it.
    struct Shared {
        std::mutex lock;
        std::condition_variable work;  // signalled under lock when a task is queued or the threads are to go
        std::condition_variable done;  // signalled under lock when a task's work is over
        std::deque<std::shared_ptr<Task>> queue;  // guarded by lock: tasks whose work has not begun
        bool going = false;                       // guarded by lock
    };

    const std::size_t most_;
    std::deque<std::shared_ptr<Task>> tasks_;  // owner thread only: in order, until their end ran
    const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::vector<std::thread> threads_;         // owner thread only
};

}  // namespace quavette
