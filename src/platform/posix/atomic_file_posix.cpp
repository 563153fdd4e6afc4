#include "platform/AtomicFile.h"
#include "platform/posix/posix_files.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quavette::platform {
namespace {

std::string FolderOf(const std::string& path) {
    auto pos = path.rfind('/');
    if (pos == std::string::npos) return ".";
    return pos == 0 ? std::string("/") : path.substr(0, pos);
}

std::string NameOf(const std::string& path) {
    auto pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Follows a symbolic link in the last part of the path (and links it points to) so that the
// replacement lands on the real file and the link is kept. Gives up after 40 steps, as the
// kernel does, leaving the rename to report the loop.
std::string ResolveFinalLink(std::string path) {
    for (int step = 0; step < 40; ++step) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<size_t>(n) >= buf.size()) return path;
        std::string target(buf.data(), static_cast<size_t>(n));
        path = (!target.empty() && target[0] == '/') ? target : FolderOf(path) + "/" + target;
    }
    return path;
}

int CheckTarget(const std::string& target) {
    if (::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // As ReplaceFileIn decides it: the owner's write bit, whoever we are.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return EACCES;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

}  // namespace

FileSignature StatSignature(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return posix::SignatureOf(st);
}

int ReadFileInPieces(const std::string& path, FileSignature& signature,
                     const std::function<bool(std::string_view piece)>& piece) {
    // Without blocking: a FIFO under the name would otherwise hold the open until some writer
    // came. Only a regular file is read; a device such as /dev/zero would never end.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else {
        // The signature is taken before reading: a change made while we read then shows as a
        // changed file the next time we compare, never as an unchanged one.
        signature = posix::SignatureOf(st);
        char buf[1 << 16];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                error = errno;
                break;
            }
            if (!piece(std::string_view(buf, static_cast<std::size_t>(n)))) break;
        }
    }
    ::close(fd);
    return error;
}

int CheckReplaceable(const std::string& path) { return CheckTarget(ResolveFinalLink(path)); }

WriteOutcome WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string target = ResolveFinalLink(path);
    if (int error = CheckTarget(target)) return {error, {}};
    FolderHandle folder;
    if (int error = OpenFolder(FolderOf(target), Links::Followed, folder)) return {error, {}};
    const ReplaceOutcome out = ReplaceFileIn(folder, NameOf(target), bytes, Durability::Synced);
    return {out.error, out.signature};
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return CurrentDir() + "/" + path;
}

}  // namespace quavette::platform
