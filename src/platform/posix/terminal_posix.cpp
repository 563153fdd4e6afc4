/*
 * Reports stderr's width and whether stdout is a pipe, and turns SIGWINCH into a callback: the
 * handler writes a byte to a pipe, and a reader thread calls back for each byte until the
 * destructor sends 'e'.
 */
#include "platform/Terminal.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quavette::platform {

int StderrColumns() {
    winsize size{};
    // 0 when stderr is not a terminal or its size cannot be read.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool StdoutIsPipe() {
    struct stat st {};
    return ::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode);
}

namespace {

// As for the stop signals (stop_request_posix.cpp): the handler writes a byte to a pipe whose
// reader calls back, and the pipe stays open until the process ends.
int resizePipe[2] = {-1, -1};

extern "C" void noteResize(int) {
    const int saved = errno;
    const char byte = 'r';
    [[maybe_unused]] const ssize_t n = ::write(resizePipe[1], &byte, 1);  // non-blocking: never stalls
    errno = saved;
}

}  // namespace

struct ResizeWatch::State {
    std::thread reader;
    struct sigaction previous {};
};

ResizeWatch::ResizeWatch(std::function<void()> resized) : state_(new State) {
    // The pipe is made once and kept for later watches; if that fails, no reader starts and the
    // destructor does nothing.
    if (resizePipe[0] < 0 && ::pipe2(resizePipe, O_CLOEXEC) != 0) return;
    ::fcntl(resizePipe[1], F_SETFL, ::fcntl(resizePipe[1], F_GETFL) | O_NONBLOCK);
    state_->reader = std::thread([resized = std::move(resized)] {
        char byte = 0;
        for (;;) {
            const ssize_t n = ::read(resizePipe[0], &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n != 1 || byte == 'e') return;
            resized();
        }
    });
    struct sigaction sa {};
    sa.sa_handler = noteResize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &state_->previous);
}

ResizeWatch::~ResizeWatch() {
    if (state_->reader.joinable()) {
        // Restored before the end byte, so no resize byte is written after it; the reader still
        // calls back for any written before.
        sigaction(SIGWINCH, &state_->previous, nullptr);
        const char end = 'e';
        while (::write(resizePipe[1], &end, 1) != 1 && (errno == EAGAIN || errno == EINTR)) std::this_thread::yield();
        state_->reader.join();
    }
    delete state_;
}

}  // namespace quavette::platform
