/*
 * Runs slow work on a few threads and hands the ends back to the owner thread in the order the
 * tasks were added. tasks_ holds every task from Add until its end has run, while Shared::queue
 * holds only those whose work has not started; a pool thread pops one, runs its work unlocked,
 * marks it done and signals. Ends, called from Add, Collect and the drains, runs ends from the
 * front of tasks_ while they are done. After each change to tasks_, Tell reports its size to the
 * Backlog, which other threads wait on.
 */
#include "finder/OrderedPool.h"

#include <algorithm>
#include <utility>

namespace quavette {

std::size_t OrderedPool::Backlog::Waiting() const {
    std::lock_guard<std::mutex> g(lock_);
    return waiting_;
}

void OrderedPool::Backlog::Set(std::size_t waiting) {
    bool down = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Only a fall is signalled, since a rise cannot release anyone waiting for fewer.
        down = waiting < waiting_;
        waiting_ = waiting;
    }
    if (down) changed_.notify_all();
}

bool OrderedPool::Backlog::WaitBelow(std::size_t bound, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> g(lock_);
    // The predicate is checked once more at the end, so with `most` 4 and 4 waiting it returns
    // false after `limit` unless Set brought the count to 3 meanwhile.
    return changed_.wait_for(g, limit, [&] { return waiting_ < bound; });
}

OrderedPool::OrderedPool(unsigned threads, std::shared_ptr<Backlog> backlog, std::function<void()> wake)
    : backlog_(std::move(backlog)) {
    shared_->wake = std::move(wake);
    for (unsigned i = 0; i < std::max(1u, threads); ++i)
        threads_.emplace_back([shared = shared_] { Run(shared); });
}

OrderedPool::~OrderedPool() {
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        shared_->going = true;
        shared_->queue.clear();
        // Run calls wake only under this lock, so once it is dropped here no thread calls it
        // again.
        shared_->wake = nullptr;
    }
    shared_->work.notify_all();
    for (std::thread& t : threads_) t.join();
    tasks_.clear();
    // The dropped ends never run; the backlog falls to zero so its waiters are released.
    Tell();
}

void OrderedPool::Tell() {
    if (backlog_) backlog_->Set(tasks_.size());
}

void OrderedPool::Run(const std::shared_ptr<Shared>& shared) {
    std::unique_lock<std::mutex> g(shared->lock);
    for (;;) {
        shared->work.wait(g, [&] { return shared->going || !shared->queue.empty(); });
        if (shared->going) return;
        // Held by shared_ptr, so the Task outlives its removal from tasks_ by Abandon.
        std::shared_ptr<Task> task = std::move(shared->queue.front());
        shared->queue.pop_front();
        g.unlock();
        task->work();
        g.lock();
        task->done = true;
        shared->done.notify_all();
        if (shared->wake) shared->wake();
    }
}

void OrderedPool::Add(std::function<void()> work, std::function<void()> end) {
    Ends(false);
    auto task = std::make_shared<Task>();
    task->end = std::move(end);
    if (!work) {
        task->done = true;  // nothing to run: due as soon as those before it
        tasks_.push_back(std::move(task));
        Tell();
        // When every older task is already done, this end runs here, inside Add.
        Ends(false);
        return;
    }
    task->work = std::move(work);
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        if (shared_->going) return;  // abandoned: dropped as the rest were
        tasks_.push_back(task);
        shared_->queue.push_back(std::move(task));
    }
    Tell();
    shared_->work.notify_one();
}

void OrderedPool::Collect() { Ends(false); }

void OrderedPool::Drain() {
    while (!tasks_.empty()) Ends(true);
}

bool OrderedPool::DrainFor(std::chrono::milliseconds limit) {
    // One deadline for all: with a 100 ms limit and a first task taking 60 ms, the rest share the
    // 40 ms left.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!tasks_.empty()) {
        {
            std::unique_lock<std::mutex> g(shared_->lock);
            const Task& oldest = *tasks_.front();
            if (!shared_->done.wait_until(g, until, [&] { return oldest.done; })) return false;
        }
        Ends(false);
    }
    return true;
}

void OrderedPool::Abandon() {
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        shared_->going = true;
        shared_->queue.clear();
        shared_->wake = nullptr;
    }
    shared_->work.notify_all();
    // Detached, not joined: a work still running ends on its own thread.
    for (std::thread& t : threads_) t.detach();
    threads_.clear();
    tasks_.clear();
    Tell();
}

void OrderedPool::Ends(bool wait) {
    while (!tasks_.empty()) {
        Task& oldest = *tasks_.front();
        {
            std::unique_lock<std::mutex> g(shared_->lock);
            if (!oldest.done) {
                if (!wait) return;
                shared_->done.wait(g, [&] { return oldest.done; });
            }
        }
        // Only the oldest is waited for; later ends run only if their work is already done.
        wait = false;
        // Out of the list before it runs: an end that throws is not run twice.
        std::shared_ptr<Task> task = std::move(tasks_.front());
        tasks_.pop_front();
        // The backlog falls before the end runs.
        Tell();
        if (task->end) task->end();
    }
}

}  // namespace quavette
