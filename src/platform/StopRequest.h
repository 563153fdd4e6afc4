#pragma once
// The user's or the system's request to stop a program that runs without a window: Ctrl+C, or
// the request to end that a service manager or a closing console sends. The program stops the
// way the window's Cancel does, so every file it leaves is consistent.
#include <functional>

namespace quavette::platform {

// From the start of main: a request that comes before a StopWatch exists waits for it (and is
// then seen at once) instead of ending the program half-way through its preparation. Threads
// made afterwards inherit this.
void HoldStopRequests();

// Whether a stop was asked for since HoldStopRequests.
bool StopRequested();

// While it lives, each request sets StopRequested and calls `wake` from a thread of its own (never
// from a signal handler), so a loop waiting for work looks at StopRequested again.
class StopWatch {
public:
    explicit StopWatch(std::function<void()> wake);
    ~StopWatch();
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

private:
    struct State;
    State* state_;
};

}  // namespace quavette::platform
