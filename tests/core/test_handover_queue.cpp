// The plain-queue hand-over: calls from other threads run on the main thread, in order, while
// their callers wait; the main thread serves only those.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "finder/HandOver.h"

namespace quavette {
namespace {

TEST(TaskQueueHandOverTest, CallsFromOtherThreadsRunOnTheMainThreadWhileTheCallerWaits) {
    TaskQueueHandOver ho;
    const auto main = std::this_thread::get_id();
    std::vector<int> order;  // touched on the main thread only
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                bool ranOnMain = false;
                ho.Call([&] {
                    ranOnMain = std::this_thread::get_id() == main;
                    order.push_back(t * 100 + i);
                });
                EXPECT_TRUE(ranOnMain);  // the caller sees the task's effect as soon as Call returns
            }
            ++finished;
            ho.Wake();
        });
    }
    ho.ServeUntil([&] { return finished.load() == 3; });
    for (auto& th : threads) th.join();
    ASSERT_EQ(order.size(), 150u);
    // Each thread's calls keep their order.
    for (int t = 0; t < 3; ++t) {
        int last = -1;
        for (int v : order) {
            if (v / 100 == t) {
                EXPECT_GT(v, last);
                last = v;
            }
        }
    }
}

TEST(TaskQueueHandOverTest, ExceptionsReachTheCaller) {
    TaskQueueHandOver ho;
    std::atomic<bool> done{false};
    std::string caught;
    std::thread th([&] {
        try {
            ho.Call([] { throw std::runtime_error("from the handler"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
        ho.Wake();
    });
    ho.ServeUntil([&] { return done.load(); });
    th.join();
    EXPECT_EQ(caught, "from the handler");
}

TEST(TaskQueueHandOverTest, OnTheMainThreadACallRunsAtOnce) {
    TaskQueueHandOver ho;
    int ran = 0;
    ho.Call([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(ho.OnMainThread());
    EXPECT_THROW(ho.Call([] { throw std::logic_error("x"); }), std::logic_error);
}

TEST(TaskQueueHandOverTest, RunPendingServesWhatIsQueued) {
    TaskQueueHandOver ho;
    std::atomic<bool> returned{false};
    int value = 0;
    std::thread th([&] {
        EXPECT_FALSE(ho.OnMainThread());
        ho.Call([&] { value = 42; });
        returned = true;
    });
    while (ho.Pending() == 0) std::this_thread::yield();
    EXPECT_FALSE(returned.load());  // waits until the main thread has run it
    EXPECT_EQ(ho.RunPending(), 1u);
    th.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(value, 42);
}

// A stream of calls must not keep RunPending from returning: the Qt event loop runs it, and
// would otherwise never get back to input and painting while search threads keep reporting.
TEST(TaskQueueHandOverTest, RunPendingLeavesCallsQueuedWhileItRunsForLater) {
    TaskQueueHandOver ho;
    std::atomic<bool> secondRan{false};
    std::thread second;
    std::thread first([&] {
        ho.Call([&] {
            // While the first call runs on the main thread, another thread queues a second one.
            second = std::thread([&] { ho.Call([&] { secondRan = true; }); });
            while (ho.Pending() == 0) std::this_thread::yield();
        });
    });
    while (ho.Pending() == 0) std::this_thread::yield();
    EXPECT_EQ(ho.RunPending(), 1u);
    EXPECT_FALSE(secondRan.load());
    EXPECT_EQ(ho.Pending(), 1u);
    EXPECT_EQ(ho.RunPending(), 1u);
    EXPECT_TRUE(secondRan.load());
    first.join();
    second.join();
}

// Waits that serve (a waiting Start, the finder's destruction) must end once their condition
// holds, not only when the search threads happen to leave the queue empty for a moment.
TEST(TaskQueueHandOverTest, ServeUntilReturnsOnceDoneWhileCallsKeepComing) {
    TaskQueueHandOver ho;
    constexpr int kCalls = 200;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    int served = 0;  // main thread only
    auto producer = [&] {
        while (started.fetch_add(1) < kCalls) {
            ho.Call([&] {
                ++served;
                // Hold the main thread until the other producer has queued its next call, so
                // the queue is never empty between two calls.
                while (ho.Pending() == 0 && started.load() < kCalls) std::this_thread::yield();
            });
        }
        ++finished;
        ho.Wake();
    };
    std::thread a(producer), b(producer);
    ho.ServeUntil([&] { return served >= 5; });
    const int servedWhenDone = served;
    ho.ServeUntil([&] { return finished.load() == 2; });
    a.join();
    b.join();
    EXPECT_EQ(servedWhenDone, 5);
    EXPECT_EQ(served, kCalls);
}

// A posted task returns to its caller at once, runs on the main thread in queue order with the
// calls around it, and a throw in it goes nowhere; on the main thread it runs at once.
TEST(TaskQueueHandOverTest, PostedTasksRunLaterInOrderWithCalls) {
    TaskQueueHandOver ho;
    const auto main = std::this_thread::get_id();
    std::vector<std::string> order;  // touched on the main thread only
    std::atomic<bool> allOnMain{true};
    std::atomic<bool> posted{false};
    std::atomic<bool> finished{false};
    std::thread th([&] {
        ho.Post([&] {
            allOnMain = allOnMain && std::this_thread::get_id() == main;
            order.push_back("first post");
        });
        ho.Post([] { throw std::runtime_error("nobody hears this"); });
        ho.Post([&] { order.push_back("second post"); });
        posted = true;  // before the main thread has served anything
        ho.Call([&] { order.push_back("call"); });
        ho.Post([&] { order.push_back("last post"); });
        finished = true;
        ho.Wake();
    });
    while (ho.Pending() < 4) std::this_thread::yield();
    EXPECT_TRUE(posted.load());
    EXPECT_TRUE(order.empty());
    ho.ServeUntil([&] { return finished.load() && ho.Pending() == 0; });
    th.join();
    EXPECT_TRUE(allOnMain.load());
    EXPECT_EQ(order, (std::vector<std::string>{"first post", "second post", "call", "last post"}));

    int ran = 0;
    ho.Post([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    ho.Post([] { throw std::logic_error("dropped"); });
}

// Posted tasks nobody served are released with the hand-over.
TEST(TaskQueueHandOverTest, UnservedPostedTasksGoWithTheHandOver) {
    auto token = std::make_shared<int>(0);
    {
        TaskQueueHandOver ho;
        std::thread th([&] { ho.Post([token] { ++*token; }); });
        th.join();
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(*token, 0);
}

// Work posted in steps: where a deadline has passed, each serving runs one part and the work
// stays first in the queue, so a task posted after it waits for its last part; a part that
// throws ends the work; with time to spare, or on the main thread, it runs whole.
TEST(TaskQueueHandOverTest, StepsRunPartByPartAheadOfLaterTasks) {
    TaskQueueHandOver ho;
    std::vector<std::string> order;  // touched on the main thread only
    const auto post = [&] {
        std::thread th([&] {
            ho.PostSteps([&, part = 0]() mutable {
                order.push_back("part " + std::to_string(++part));
                return part == 3;
            });
            ho.PostSteps([&, part = 0]() mutable -> bool {
                order.push_back("throw " + std::to_string(++part));
                throw std::runtime_error("ends the work");
            });
            ho.Post([&] { order.push_back("post"); });
        });
        th.join();
    };
    post();
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const std::vector<std::string> expected{"part 1", "part 2", "part 3", "throw 1", "post"};
    for (std::size_t served = 1; served <= expected.size(); ++served) {
        EXPECT_EQ(ho.RunUntil(past), served < expected.size()) << served;
        EXPECT_EQ(order, std::vector<std::string>(expected.begin(), expected.begin() + static_cast<long>(served)));
    }
    EXPECT_FALSE(ho.RunUntil(past));
    EXPECT_EQ(order.size(), expected.size());

    order.clear();
    post();
    EXPECT_FALSE(ho.RunUntil(std::chrono::steady_clock::time_point::max()));
    EXPECT_EQ(order, expected);

    order.clear();
    post();
    EXPECT_EQ(ho.RunPending(), 3u);
    EXPECT_EQ(order, expected);

    order.clear();
    ho.PostSteps([&, part = 0]() mutable {
        order.push_back("part " + std::to_string(++part));
        return part == 3;
    });
    EXPECT_EQ(order, (std::vector<std::string>{"part 1", "part 2", "part 3"}));
}

// A part that waits for other work on the main thread (a nested serve, as a modal wait does)
// never runs its own work again from inside itself: it is off the queue while it runs, and put
// back first once it returns with parts left.
TEST(TaskQueueHandOverTest, APartThatServesTheQueueIsNotEnteredAgain) {
    TaskQueueHandOver ho;
    std::vector<std::string> order;
    bool inside = false;
    std::thread th([&] {
        ho.PostSteps([&, part = 0]() mutable {
            EXPECT_FALSE(inside) << "a part entered from inside a part";
            inside = true;
            order.push_back("part " + std::to_string(++part));
            if (part == 1) ho.RunPending();
            inside = false;
            return part == 2;
        });
        ho.Post([&] { order.push_back("post"); });
    });
    th.join();
    EXPECT_FALSE(ho.RunUntil(std::chrono::steady_clock::time_point::max()));
    EXPECT_EQ(order, (std::vector<std::string>{"part 1", "post", "part 2"}));
}

// Work posted in steps that nobody finished is released with the hand-over.
TEST(TaskQueueHandOverTest, UnfinishedStepsGoWithTheHandOver) {
    auto token = std::make_shared<int>(0);
    {
        TaskQueueHandOver ho;
        std::thread th([&] { ho.PostSteps([token] { return ++*token == 2; }); });
        th.join();
        EXPECT_TRUE(ho.RunUntil(std::chrono::steady_clock::now() - std::chrono::seconds(1)));
        EXPECT_EQ(*token, 1);
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(*token, 1);
}

}  // namespace
}  // namespace quavette
