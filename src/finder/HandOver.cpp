#include "finder/HandOver.h"

namespace quavette {

TaskQueueHandOver::TaskQueueHandOver() : main_(std::this_thread::get_id()) {}

TaskQueueHandOver::~TaskQueueHandOver() {
    // Posted tasks nobody served: nobody waits for them either.
    for (Item* item : queue_) {
        if (item->posted) delete item;
    }
}

bool TaskQueueHandOver::OnMainThread() const { return std::this_thread::get_id() == main_; }

void TaskQueueHandOver::Call(const std::function<void()>& task) {
    if (OnMainThread()) {
        task();
        return;
    }
    Item item;
    item.task = &task;
    {
        std::lock_guard<std::mutex> g(lock_);
        queue_.push_back(&item);
    }
    mainWake_.notify_one();
    TaskQueued();
    std::unique_lock<std::mutex> g(lock_);
    item.done.wait(g, [&] { return item.finished; });
    g.unlock();
    if (item.error) std::rethrow_exception(item.error);
}

void TaskQueueHandOver::Post(std::function<void()> task) {
    if (OnMainThread()) {
        try {
            task();
        } catch (...) {
        }
        return;
    }
    auto* item = new Item{};
    item->posted = std::move(task);
    item->task = &item->posted;
    {
        std::lock_guard<std::mutex> g(lock_);
        queue_.push_back(item);
    }
    mainWake_.notify_one();
    TaskQueued();
}

void TaskQueueHandOver::RunItem(Item& item) {
    if (item.posted) {
        try {
            item.posted();
        } catch (...) {
            // Dropped: a posted task reports its own outcome.
        }
        delete &item;
        return;
    }
    try {
        (*item.task)();
    } catch (...) {
        item.error = std::current_exception();
    }
    std::lock_guard<std::mutex> g(lock_);
    item.finished = true;
    // Notified under the lock: the caller may destroy `item` as soon as it sees `finished`.
    item.done.notify_one();
}

std::size_t TaskQueueHandOver::RunPending() {
    // Only what is queued now: search threads that keep reporting would otherwise hold the
    // caller (the Qt event loop) here for as long as the scan lasts. A later call has its own
    // turn.
    std::size_t due = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        due = queue_.size();
    }
    std::size_t ran = 0;
    while (ran < due) {
        Item* item = nullptr;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (queue_.empty()) return ran;
            item = queue_.front();
            queue_.pop_front();
        }
        RunItem(*item);
        ++ran;
    }
    return ran;
}

void TaskQueueHandOver::ServeUntil(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        // `done` is looked at between any two tasks: with search threads that keep reporting,
        // the queue may never be empty, and the wait must still end once its condition holds.
        // The wake count is taken before the look (which runs outside the lock, so `done` may
        // take locks of its own): a Wake() after the look then always ends the wait.
        const unsigned long long seen = wakes_;
        g.unlock();
        const bool finished = done();
        g.lock();
        if (finished) return;
        if (!queue_.empty()) {
            Item* item = queue_.front();
            queue_.pop_front();
            g.unlock();
            RunItem(*item);
            g.lock();
            continue;
        }
        mainWake_.wait(g, [&] { return !queue_.empty() || wakes_ != seen; });
    }
}

void TaskQueueHandOver::Wake() {
    {
        std::lock_guard<std::mutex> g(lock_);
        ++wakes_;
    }
    mainWake_.notify_all();
}

std::size_t TaskQueueHandOver::Pending() const {
    std::lock_guard<std::mutex> g(lock_);
    return queue_.size();
}

}  // namespace quavette
