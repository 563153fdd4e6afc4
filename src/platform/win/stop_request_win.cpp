#include "platform/StopRequest.h"

#include <atomic>
#include <mutex>

#include <windows.h>

namespace quavette::platform {

namespace {

// The system calls a console control handler in a thread of its own, so it may wake the
// waiting loop directly.
std::atomic<bool> stopAsked{false};
std::mutex wakeMutex;
std::function<void()>* wakeNow = nullptr;

BOOL WINAPI askToStop(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
        stopAsked.store(true);
        std::lock_guard<std::mutex> lock(wakeMutex);
        if (wakeNow) (*wakeNow)();
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

struct StopWatch::State {
    std::function<void()> wake;
};

// Requests are recorded from the start; the loop sees them once it serves.
void HoldStopRequests() { SetConsoleCtrlHandler(askToStop, TRUE); }

bool StopRequested() { return stopAsked.load(); }

StopWatch::StopWatch(std::function<void()> wake) : state_(new State{std::move(wake)}) {
    std::lock_guard<std::mutex> lock(wakeMutex);
    wakeNow = &state_->wake;
}

StopWatch::~StopWatch() {
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        wakeNow = nullptr;
    }
    delete state_;
}

}  // namespace quavette::platform
