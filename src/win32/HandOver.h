#pragma once
// The hand-over on the Windows message loop: a search thread's call is queued and the user
// interface thread runs it from its message loop, through a hidden message-only window. A wait
// on that thread (ServeUntil) runs the queued calls itself without dispatching any message, so
// input, painting and timers stay queued meanwhile.
//
// The window must answer its user while a scan hands over thousands of folders: each turn runs
// handed-over work for at most a budget of time and leaves the rest for a later turn, which
// comes through a timer. Posted messages come before input and painting, so a turn that posted
// its own sequel would keep the window from ever answering; a timer comes after them.
#include "finder/HandOver.h"

#include <windows.h>

#include <atomic>
#include <chrono>

namespace quavette::win32 {

class Win32HandOver final : public TaskQueueHandOver {
public:
    static constexpr std::chrono::milliseconds kTurnBudget{5};

    // User interface thread: the constructing thread becomes the main thread. Must outlive
    // every finder that uses it.
    Win32HandOver();
    ~Win32HandOver() override;

protected:
    // Any thread: asks the message loop to run the queued calls.
    void TaskQueued() override;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    // User interface thread: one turn's worth of the queued work.
    void serve();

    HWND hwnd_ = nullptr;
    // Set while a turn runs: a handler that opens a box runs a message loop inside it, whose
    // turns must not run later parts of the work the handler belongs to; the running turn
    // serves what is left once the handler returns.
    bool serving_ = false;
    // Set while a prompt is on its way, so a busy search thread does not flood the queue.
    std::atomic<bool> prompted_{false};
};

}  // namespace quavette::win32
