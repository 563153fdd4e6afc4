#include "finder/OrderedPool.h"

#include <algorithm>
#include <utility>

namespace quavette {

OrderedPool::OrderedPool(unsigned threads, std::size_t most) : most_(std::max<std::size_t>(1, most)) {
    for (unsigned i = 0; i < std::max(1u, threads); ++i) threads_.emplace_back([this] { Run(); });
}

OrderedPool::~OrderedPool() {
    {
        std::lock_guard<std::mutex> g(lock_);
        going_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void OrderedPool::Run() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        work_.wait(g, [&] { return going_ || !queue_.empty(); });
        if (going_) return;
        std::shared_ptr<Task> task = std::move(queue_.front());
        queue_.pop_front();
        g.unlock();
        task->work();
        g.lock();
        task->done = true;
        done_.notify_all();
    }
}

void OrderedPool::Add(std::function<void()> work, std::function<void()> end) {
    Ends(false);
    while (tasks_.size() >= most_) Ends(true);
    auto task = std::make_shared<Task>();
    task->end = std::move(end);
    if (!work) {
        task->done = true;  // nothing to run: due as soon as those before it
        tasks_.push_back(std::move(task));
        Ends(false);
        return;
    }
    task->work = std::move(work);
    tasks_.push_back(task);
    {
        std::lock_guard<std::mutex> g(lock_);
        queue_.push_back(std::move(task));
    }
    work_.notify_one();
}

void OrderedPool::Collect() { Ends(false); }

void OrderedPool::Drain() {
    while (!tasks_.empty()) Ends(true);
}

void OrderedPool::Ends(bool wait) {
    while (!tasks_.empty()) {
        Task& oldest = *tasks_.front();
        {
            std::unique_lock<std::mutex> g(lock_);
            if (!oldest.done) {
                if (!wait) return;
                done_.wait(g, [&] { return oldest.done; });
            }
        }
        wait = false;
        // Out of the list before it runs: an end that throws is not run twice.
        std::shared_ptr<Task> task = std::move(tasks_.front());
        tasks_.pop_front();
        if (task->end) task->end();
    }
}

}  // namespace quavette
