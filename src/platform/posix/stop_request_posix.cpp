#include "platform/StopRequest.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace quavette::platform {

namespace {

// The handler only sets a flag and writes a byte to a pipe whose reader wakes the waiting loop;
// both are safe in a signal handler. The pipe stays open until the process ends, so a late
// signal never writes into a file that took over its number.
std::atomic<bool> stopAsked{false};
int stopPipe[2] = {-1, -1};

extern "C" void askToStop(int) {
    const int saved = errno;
    stopAsked.store(true);
    const char byte = 's';
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);  // non-blocking: never stalls
    errno = saved;
}

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

struct StopWatch::State {
    std::thread reader;
};

void HoldStopRequests() {
    const sigset_t set = stopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool StopRequested() { return stopAsked.load(); }

StopWatch::StopWatch(std::function<void()> wake) : state_(new State) {
    if (::pipe2(stopPipe, O_CLOEXEC) != 0) return;  // the signals then end the program as usual
    ::fcntl(stopPipe[1], F_SETFL, ::fcntl(stopPipe[1], F_GETFL) | O_NONBLOCK);
    // Made while the signals are blocked, so the handler never interrupts this reader.
    state_->reader = std::thread([wake = std::move(wake)] {
        char byte = 0;
        for (;;) {
            const ssize_t n = ::read(stopPipe[0], &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n != 1 || byte == 'e') return;
            wake();
        }
    });
    struct sigaction sa {};
    sa.sa_handler = askToStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A signal that came while they were held is delivered now.
    const sigset_t set = stopSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

StopWatch::~StopWatch() {
    if (state_->reader.joinable()) {
        const char end = 'e';
        // Unlike the handler's byte this one must arrive; the reader drains the pipe meanwhile.
        while (::write(stopPipe[1], &end, 1) != 1 && (errno == EAGAIN || errno == EINTR)) std::this_thread::yield();
        state_->reader.join();
    }
    delete state_;
}

}  // namespace quavette::platform
