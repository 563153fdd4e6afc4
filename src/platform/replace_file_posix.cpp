#include "platform/ReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quavette::platform {
namespace {

std::string FolderOf(const std::string& path) {
    const auto pos = path.rfind('/');
    if (pos == std::string::npos) return ".";
    return pos == 0 ? std::string("/") : path.substr(0, pos);
}

std::string NameOf(const std::string& path) {
    const auto pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Makes the rename durable. Some file systems cannot sync a folder; the new file is in place
// either way, so that is not a failure of the write.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A name of our own beside the target: the process id keeps two running copies apart, the
// counter two writes of one process, and O_EXCL | O_NOFOLLOW refuses anything already there,
// a planted link included.
int OpenTemporary(int dirfd, const std::string& name, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    // Asked once: a scan names thousands of these. A child of ours that wrote one would share
    // the number, but O_EXCL below still keeps the two apart.
    static const pid_t pid = ::getpid();
    const std::string stem = "." + name + "." + std::to_string(pid) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = stem + std::to_string(counter.fetch_add(1)) + ".tmp";
        const int fd = ::openat(dirfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

int ReplaceFileNoFollow(const std::string& path, std::string_view bytes, Durability durability) {
    // Every step names its file inside the folder, so the folder's path is looked up once
    // rather than at each of them.
    const std::string name = NameOf(path);
    const int dirfd = ::open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return errno;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closeDir{dirfd};

    struct stat old {};
    const bool hadOld = ::fstatat(dirfd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (hadOld && S_ISDIR(old.st_mode)) return EISDIR;

    std::string temp;
    const int fd = OpenTemporary(dirfd, name, temp);
    if (fd < 0) return errno;
    if (hadOld && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
        // A file that is ours already needs no change of owner (a scan replaces thousands).
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
                // Only a privileged process may give a file away; the file then stays ours.
            }
        }
    }
    int error = WriteAll(fd, bytes);
    if (error == 0 && durability == Durability::Synced && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    // rename() never follows a link at the new name: the link itself is replaced.
    if (error == 0 && ::renameat(dirfd, temp.c_str(), dirfd, name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(dirfd, temp.c_str(), 0);
        return error;
    }
    if (durability == Durability::Synced) SyncFolder(FolderOf(path));
    return 0;
}

std::string ErrorText(int error) {
    char buf[256] = {};
    // GNU strerror_r may return a static text instead of filling buf.
    const char* text = ::strerror_r(error, buf, sizeof buf);
    return text ? std::string(text) : std::string("Input/output error");
}

}  // namespace quavette::platform
