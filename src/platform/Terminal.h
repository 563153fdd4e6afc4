#pragma once
// The terminal a program without a window shows its progress on: standard error.
#include <functional>

namespace quavette::platform {

// The width of standard error's terminal in columns; 0 when it is not a terminal or the system
// cannot tell.
int StderrColumns();

// True when standard output goes into a pipe: to another program, which may be a pager holding
// the same terminal, so a line drawn there meanwhile would be drawn over its screen.
bool StdoutIsPipe();

// While it lives, each change of the terminal's size calls `resized` from a thread of its own
// (never from a signal handler). Where the system sends no such notice, nothing is called and
// StderrColumns, asked again, still follows the change.
class ResizeWatch {
public:
    explicit ResizeWatch(std::function<void()> resized);
    ~ResizeWatch();
    ResizeWatch(const ResizeWatch&) = delete;
    ResizeWatch& operator=(const ResizeWatch&) = delete;

private:
    struct State;
    State* state_;
};

}  // namespace quavette::platform
