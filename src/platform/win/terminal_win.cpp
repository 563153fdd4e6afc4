#include "platform/Terminal.h"

#include <windows.h>

namespace quavette::platform {

int StderrColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

bool StdoutIsPipe() { return ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE; }

// A console tells of its new size only to a program reading its input events, which this one
// does not: the width is asked again at each update instead.
struct ResizeWatch::State {};

ResizeWatch::ResizeWatch(std::function<void()>) : state_(nullptr) {}

ResizeWatch::~ResizeWatch() = default;

}  // namespace quavette::platform
