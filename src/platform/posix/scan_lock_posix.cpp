#include "platform/ScanLock.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quavette::platform {
namespace {

// The lock lives on a file of its own beside the settings file: the settings file is replaced by
// rename at every write, so a lock on it would stay with the old file and stop nobody.
std::string LockPathFor(const std::string& settingsPath) {
    std::string real = settingsPath;
    if (char* resolved = ::realpath(settingsPath.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    const auto cut = real.rfind('/');
    const std::string folder = cut == std::string::npos ? std::string() : real.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? real : real.substr(cut + 1);
    return folder + "." + name + ".lock";
}

}  // namespace

ScanLock::Result ScanLock::Acquire(const std::string& settingsPath) {
    Release();
    if (settingsPath.find('\0') != std::string::npos) return Result::Failed;
    // O_NOFOLLOW: a link planted under the lock's name must not make us create or truncate
    // anything elsewhere; the file is never written, only locked.
    const std::string lockPath = LockPathFor(settingsPath);
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Result::Failed;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::Busy : Result::Failed;
    }
    handle_ = fd;
    return Result::Held;
}

void ScanLock::Release() {
    if (handle_ == kNone) return;
    // Closing drops the lock; the file stays for the next scan, since removing it would let a
    // scan that opened it just before lock a file nobody else can find any more.
    ::close(static_cast<int>(handle_));
    handle_ = kNone;
}

}  // namespace quavette::platform
