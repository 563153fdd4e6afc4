#include "finder/HandOver.h"

namespace quavette {

TaskQueueHandOver::TaskQueueHandOver() : main_(std::this_thread::get_id()) {}

TaskQueueHandOver::~TaskQueueHandOver() {
    // Posted tasks nobody served: nobody waits for them either.
    for (Item* item : queue_) {
        if (item->posted || item->steps) delete item;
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
    Queue(item);
}

void TaskQueueHandOver::PostSteps(std::function<bool()> step) {
    auto* item = new Item{};
    item->steps = std::move(step);
    if (OnMainThread()) {
        RunItem(*item);
        return;
    }
    Queue(item);
}

void TaskQueueHandOver::Queue(Item* item) {
    {
        std::lock_guard<std::mutex> g(lock_);
        queue_.push_back(item);
    }
    mainWake_.notify_one();
    TaskQueued();
}

bool TaskQueueHandOver::RunStep(Item& item) {
    bool over = true;
    try {
        over = item.steps();
    } catch (...) {
        // Dropped, and the work with it: work posted in steps reports its own outcome.
    }
    if (over) delete &item;
    return over;
}

void TaskQueueHandOver::RunItem(Item& item) {
    if (item.steps) {
        while (!RunStep(item)) {
        }
        return;
    }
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
    // Only what was queued when it was called: a thread whose task has run may hand the next
    // one over at once, and a loop that also took those could go on for as long as that thread
    // keeps working (each later task has a queued prompt of its own).
    std::size_t due = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        due = queue_.size();
    }
    std::size_t ran = 0;
    for (; ran < due; ++ran) {
        Item* item = nullptr;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (queue_.empty()) break;
            item = queue_.front();
            queue_.pop_front();
        }
        RunItem(*item);
    }
    return ran;
}

bool TaskQueueHandOver::RunUntil(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        Item* item = nullptr;
        {
            std::lock_guard<std::mutex> g(lock_);
            if (queue_.empty()) return false;
            item = queue_.front();
            queue_.pop_front();
        }
        if (item->steps) {
            // Off the queue while a part runs, so that a part serving the queue itself (a wait on
            // the main thread) never enters its own work again; put back first while it has
            // parts left, so that nothing queued after it overtakes it.
            if (!RunStep(*item)) {
                std::lock_guard<std::mutex> g(lock_);
                queue_.push_front(item);
            }
        } else {
            RunItem(*item);
        }
        if (std::chrono::steady_clock::now() >= deadline) return Pending() > 0;
    }
}

void TaskQueueHandOver::ServeUntil(const std::function<bool()>& done) {
    for (;;) {
        // `done` is looked at before every task, so a caller waiting for part of the work stops
        // there even while more keeps arriving (a task may carry many reports). The wake count
        // is taken first, outside the lock for `done` (which may take locks of its own): a
        // Wake() after the look then always ends the wait.
        unsigned long long seen = 0;
        {
            std::lock_guard<std::mutex> g(lock_);
            seen = wakes_;
        }
        if (done()) return;
        std::unique_lock<std::mutex> g(lock_);
        mainWake_.wait(g, [&] { return !queue_.empty() || wakes_ != seen; });
        if (queue_.empty()) continue;
        Item* item = queue_.front();
        queue_.pop_front();
        g.unlock();
        RunItem(*item);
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
