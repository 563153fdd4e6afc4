#pragma once
// Handing a call over to the main thread. A search thread never runs a report handler itself:
// it hands the call to the main thread and waits until the handler there has returned. The core
// defines the contract; the windows implement it on the Qt event loop (kit/QtHandOver), tests
// and programs without windows use TaskQueueHandOver and let their main thread serve it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quavette {

class IHandOver {
public:
    virtual ~IHandOver() = default;

    // Any thread. Runs `task` on the main thread and returns once it has returned there; an
    // exception it throws is thrown again here. Called on the main thread, runs `task` at once.
    virtual void Call(const std::function<void()>& task) = 0;

    // Any thread. Queues `task` to run on the main thread after everything queued before it and
    // returns at once, so the caller may go on working meanwhile; the task owns whatever it
    // uses and tells its caller itself when it is done. It must not throw (what it throws is
    // dropped). Called on the main thread, runs `task` at once.
    virtual void Post(std::function<void()> task) = 0;

    // Any thread. Like Post, for work that comes in parts: the main thread calls `step` until it
    // returns true, one part per call, and may run other handed-over tasks and its own events
    // between two calls (never a later part of the same work before an earlier one). What
    // `step` throws ends the work and is dropped. Called on the main thread, runs every part
    // at once.
    virtual void PostSteps(std::function<bool()> step) = 0;

    // Main thread only. Blocks until `done()` is true, meanwhile running the tasks other threads
    // hand over, and nothing else (no input, no painting, no timers). `done` is evaluated on the
    // main thread before each task, without any lock of the hand-over held; whoever makes it
    // true must call Wake() afterwards.
    virtual void ServeUntil(const std::function<bool()>& done) = 0;

    // Any thread. Makes a ServeUntil in progress evaluate its `done` again.
    virtual void Wake() = 0;

    // Any thread. True on the thread that serves this hand-over.
    virtual bool OnMainThread() const = 0;
};

// A hand-over through a plain queue: the thread that constructs it is the main thread, and runs
// the queued tasks in ServeUntil or RunPending.
class TaskQueueHandOver : public IHandOver {
public:
    // Main thread: the constructing thread becomes the main thread.
    TaskQueueHandOver();
    ~TaskQueueHandOver() override;
    TaskQueueHandOver(const TaskQueueHandOver&) = delete;
    TaskQueueHandOver& operator=(const TaskQueueHandOver&) = delete;

    void Call(const std::function<void()>& task) override;
    void Post(std::function<void()> task) override;
    void PostSteps(std::function<bool()> step) override;
    void ServeUntil(const std::function<bool()>& done) override;
    void Wake() override;
    bool OnMainThread() const override;

    // Main thread: runs every task queued so far, in order (not those queued meanwhile);
    // returns how many ran.
    std::size_t RunPending();
    // Main thread: runs queued tasks, and parts of work posted in steps, until the queue is empty
    // or `deadline` has passed (checked after each task or part, so at least one runs); work
    // left half done stays first in the queue. Returns whether anything is left queued.
    bool RunUntil(std::chrono::steady_clock::time_point deadline);
    // Any thread: the number of tasks queued and not yet started.
    std::size_t Pending() const;

protected:
    // Any thread, no lock held: a task was just queued. A subclass prompts its main thread here.
    virtual void TaskQueued() {}

private:
    struct Item {
        const std::function<void()>* task;
        std::exception_ptr error;
        bool finished = false;         // guarded by lock_
        std::condition_variable done;  // signalled under lock_ when finished
        // A posted task: owned here, and the item with it (nobody waits for it).
        std::function<void()> posted;
        // Work posted in steps: owned here like a posted task; runs until it returns true.
        std::function<bool()> steps;
    };
    // Main thread: runs one item outside the lock and tells its caller.
    void RunItem(Item& item);
    // Main thread: one part of an item posted in steps; true once its work is over (the item
    // is then gone).
    bool RunStep(Item& item);
    void Queue(Item* item);

    const std::thread::id main_;
    mutable std::mutex lock_;
    std::condition_variable mainWake_;  // main thread waits here in ServeUntil
    std::deque<Item*> queue_;           // guarded by lock_
    unsigned long long wakes_ = 0;      // guarded by lock_; counts Wake() calls
};

}  // namespace quavette
