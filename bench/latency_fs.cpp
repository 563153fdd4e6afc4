// A file system that stands for a network share in the performance suite: it passes every
// request through to a local folder, waits a set time before answering each one (a round trip
// to the server), and counts them. The kernel's entry, attribute and negative caches are off,
// so every lookup and status reaches it, as on a share without leases.
//
//   latency_fs BACKING MOUNTPOINT [--latency-us N] [--threads N] [--counts FILE] [-f] [FUSE options]
//
// --latency-us: the wait per request in microseconds (default 1000). --threads: the most
// requests served at once (default 32; libfuse's own default of 10 would be the ceiling of
// any parallel walk measured through it). --counts FILE: where the request counts go, as
// "total N" and one "OPERATION N" line each, whenever the process gets SIGUSR1 and once more
// at unmount; the suite reads the totals before and after a command. SIGUSR2 makes it stop
// answering, as a share whose server went away: every request from then on waits (counted, and
// holding one of the serving threads) until the next SIGUSR2, which answers them all. Unmount
// with `fusermount3 -u MOUNTPOINT` (`-z` while it does not answer).
//
// Each kernel request is one call below and so one wait and one count, except those that
// need no answer (FORGET) or belong to the connection (INIT, DESTROY). A folder is read in
// as many requests as the kernel asks for: each call lists only what fits its buffer.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum Op {
    kGetattr, kReadlink, kMkdir, kUnlink, kRmdir, kSymlink, kRename, kLink, kChmod, kChown, kTruncate,
    kOpen, kRead, kWrite, kStatfs, kFlush, kRelease, kFsync, kOpendir, kReaddir, kReleasedir,
    kFsyncdir, kAccess, kCreate, kUtimens, kMknod, kFallocate, kOpCount
};
constexpr std::array<const char*, kOpCount> kOpNames = {
    "getattr", "readlink", "mkdir", "unlink", "rmdir", "symlink", "rename", "link", "chmod", "chown", "truncate",
    "open", "read", "write", "statfs", "flush", "release", "fsync", "opendir", "readdir", "releasedir",
    "fsyncdir", "access", "create", "utimens", "mknod", "fallocate"};

struct Layer {
    int root = -1;                      // the backing folder
    std::chrono::microseconds latency{1000};
    std::string countsFile;
    std::atomic<unsigned long long> total{0};
    std::array<std::atomic<unsigned long long>, kOpCount> perOp{};
    std::mutex writeLock;               // one writer of countsFile at a time
    std::mutex silentLock;
    std::condition_variable answering;  // signalled under silentLock when silent turns false
    std::atomic<bool> silent{false};    // written under silentLock: no request is answered
};

Layer g;

// Every request passes here first: counted, then answered only after the round trip.
void Request(Op op) {
    g.total.fetch_add(1, std::memory_order_relaxed);
    g.perOp[op].fetch_add(1, std::memory_order_relaxed);
    if (g.latency.count() > 0) std::this_thread::sleep_for(g.latency);
    if (!g.silent.load()) return;
    std::unique_lock<std::mutex> lock(g.silentLock);
    g.answering.wait(lock, [] { return !g.silent.load(); });
}

void ToggleSilence() {
    {
        std::lock_guard<std::mutex> lock(g.silentLock);
        g.silent.store(!g.silent.load());
    }
    g.answering.notify_all();
}

void WriteCounts() {
    if (g.countsFile.empty()) return;
    std::lock_guard<std::mutex> lock(g.writeLock);
    const std::string tmp = g.countsFile + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    std::fprintf(f, "total %llu\n", g.total.load());
    for (int i = 0; i < kOpCount; ++i)
        if (const unsigned long long n = g.perOp[i].load()) std::fprintf(f, "%s %llu\n", kOpNames[i], n);
    std::fclose(f);
    std::rename(tmp.c_str(), g.countsFile.c_str());
}

// The path below the backing folder: "/" is ".", "/a/b" is "a/b".
const char* Rel(const char* path) {
    while (*path == '/') ++path;
    return *path ? path : ".";
}

int Err(int rc) { return rc == -1 ? -errno : 0; }

int Getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    Request(kGetattr);
    if (fi) return Err(fstat(static_cast<int>(fi->fh), st));
    return Err(fstatat(g.root, Rel(path), st, AT_SYMLINK_NOFOLLOW));
}

int Readlink(const char* path, char* buf, size_t size) {
    Request(kReadlink);
    const ssize_t n = readlinkat(g.root, Rel(path), buf, size - 1);
    if (n == -1) return -errno;
    buf[n] = '\0';
    return 0;
}

int Mknod(const char* path, mode_t mode, dev_t rdev) {
    Request(kMknod);
    return Err(mknodat(g.root, Rel(path), mode, rdev));
}

int Mkdir(const char* path, mode_t mode) {
    Request(kMkdir);
    return Err(mkdirat(g.root, Rel(path), mode));
}

int Unlink(const char* path) {
    Request(kUnlink);
    return Err(unlinkat(g.root, Rel(path), 0));
}

int Rmdir(const char* path) {
    Request(kRmdir);
    return Err(unlinkat(g.root, Rel(path), AT_REMOVEDIR));
}

int Symlink(const char* target, const char* path) {
    Request(kSymlink);
    return Err(symlinkat(target, g.root, Rel(path)));
}

int Rename(const char* from, const char* to, unsigned int flags) {
    Request(kRename);
    return Err(renameat2(g.root, Rel(from), g.root, Rel(to), flags));
}

int Link(const char* from, const char* to) {
    Request(kLink);
    return Err(linkat(g.root, Rel(from), g.root, Rel(to), 0));
}

int Chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    Request(kChmod);
    if (fi) return Err(fchmod(static_cast<int>(fi->fh), mode));
    return Err(fchmodat(g.root, Rel(path), mode, 0));
}

int Chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    Request(kChown);
    if (fi) return Err(fchown(static_cast<int>(fi->fh), uid, gid));
    return Err(fchownat(g.root, Rel(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    Request(kTruncate);
    if (fi) return Err(ftruncate(static_cast<int>(fi->fh), size));
    const int fd = openat(g.root, Rel(path), O_WRONLY | O_CLOEXEC);
    if (fd == -1) return -errno;
    const int rc = Err(ftruncate(fd, size));
    close(fd);
    return rc;
}

int Utimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
    Request(kUtimens);
    if (fi) return Err(futimens(static_cast<int>(fi->fh), tv));
    return Err(utimensat(g.root, Rel(path), tv, AT_SYMLINK_NOFOLLOW));
}

int Open(const char* path, fuse_file_info* fi) {
    Request(kOpen);
    const int fd = openat(g.root, Rel(path), (fi->flags & ~O_NOFOLLOW) | O_CLOEXEC);
    if (fd == -1) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    Request(kCreate);
    const int fd = openat(g.root, Rel(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
    if (fd == -1) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    Request(kRead);
    const ssize_t n = pread(static_cast<int>(fi->fh), buf, size, offset);
    return n == -1 ? -errno : static_cast<int>(n);
}

int Write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    Request(kWrite);
    const ssize_t n = pwrite(static_cast<int>(fi->fh), buf, size, offset);
    return n == -1 ? -errno : static_cast<int>(n);
}

int Statfs(const char*, struct statvfs* st) {
    Request(kStatfs);
    return Err(fstatvfs(g.root, st));
}

int Flush(const char*, fuse_file_info*) {
    Request(kFlush);
    return 0;
}

int Release(const char*, fuse_file_info* fi) {
    Request(kRelease);
    close(static_cast<int>(fi->fh));
    return 0;
}

int Fsync(const char*, int datasync, fuse_file_info* fi) {
    Request(kFsync);
    const int fd = static_cast<int>(fi->fh);
    return Err(datasync ? fdatasync(fd) : fsync(fd));
}

int Fallocate(const char*, int mode, off_t offset, off_t length, fuse_file_info* fi) {
    Request(kFallocate);
    if (mode) return -EOPNOTSUPP;
    return -posix_fallocate(static_cast<int>(fi->fh), offset, length);
}

int Access(const char* path, int mask) {
    Request(kAccess);
    return Err(faccessat(g.root, Rel(path), mask, AT_SYMLINK_NOFOLLOW));
}

// An open folder: its stream, and where the last call stopped.
struct Folder {
    DIR* dir = nullptr;
    off_t offset = 0;
    dirent* pending = nullptr;  // read but not yet given, as the last call's buffer was full
};

int Opendir(const char* path, fuse_file_info* fi) {
    Request(kOpendir);
    const int fd = openat(g.root, Rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1) return -errno;
    auto* folder = new Folder;
    folder->dir = fdopendir(fd);
    if (!folder->dir) {
        const int e = errno;
        close(fd);
        delete folder;
        return -e;
    }
    fi->fh = reinterpret_cast<uint64_t>(folder);
    return 0;
}

// Gives entries with their offsets, so that libfuse asks again for each of the kernel's
// requests instead of reading the whole folder at the first one: a large folder costs as
// many round trips as on a share.
int Readdir(const char*, void* buf, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi, fuse_readdir_flags) {
    Request(kReaddir);
    auto* folder = reinterpret_cast<Folder*>(fi->fh);
    if (offset != folder->offset) {
        seekdir(folder->dir, offset);
        folder->pending = nullptr;
        folder->offset = offset;
    }
    for (;;) {
        dirent* entry = folder->pending;
        if (!entry) {
            entry = readdir(folder->dir);
            if (!entry) break;
        }
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        const off_t next = telldir(folder->dir);
        if (fill(buf, entry->d_name, &st, next, static_cast<fuse_fill_dir_flags>(0))) {
            folder->pending = entry;
            break;
        }
        folder->pending = nullptr;
        folder->offset = next;
    }
    return 0;
}

int Releasedir(const char*, fuse_file_info* fi) {
    Request(kReleasedir);
    auto* folder = reinterpret_cast<Folder*>(fi->fh);
    closedir(folder->dir);
    delete folder;
    return 0;
}

int Fsyncdir(const char*, int, fuse_file_info* fi) {
    Request(kFsyncdir);
    return Err(fsync(dirfd(reinterpret_cast<Folder*>(fi->fh)->dir)));
}

void* Init(fuse_conn_info*, fuse_config* cfg) {
    // Nothing cached in the kernel: every lookup, status and miss is a request.
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->use_ino = 1;        // the backing files' numbers, so identities compare as on the share
    cfg->readdir_ino = 1;
    cfg->hard_remove = 1;    // no hidden stand-ins for files removed while open
    cfg->nullpath_ok = 1;
    // SIGUSR1 writes the counts so far, SIGUSR2 stops or resumes the answers, outside a signal
    // handler.
    std::thread([] {
        sigset_t taken;
        sigemptyset(&taken);
        sigaddset(&taken, SIGUSR1);
        sigaddset(&taken, SIGUSR2);
        for (;;) {
            int sig = 0;
            if (sigwait(&taken, &sig) != 0) continue;
            if (sig == SIGUSR1) WriteCounts();
            else ToggleSilence();
        }
    }).detach();
    return nullptr;
}

void Destroy(void*) { WriteCounts(); }

int Usage() {
    std::fprintf(stderr,
                 "usage: latency_fs BACKING MOUNTPOINT [--latency-us N] [--threads N] [--counts FILE] [-f] "
                 "[FUSE options]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const char* backing = argv[1];
    int threads = 32;
    std::vector<std::string> args = {argv[0], argv[2]};
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--latency-us" || a == "--threads" || a == "--counts") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--latency-us") g.latency = std::chrono::microseconds(std::strtol(v.c_str(), nullptr, 10));
            else if (a == "--threads") threads = std::atoi(v.c_str());
            else g.countsFile = v;
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else {
            args.push_back(a);
        }
    }
    if (threads < 1 || g.latency.count() < 0) return Usage();
    g.root = open(backing, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g.root == -1) {
        std::perror(backing);
        return 1;
    }
    // The counts file names a place the caller chose before the mount; relative to where it ran.
    if (!g.countsFile.empty() && g.countsFile[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) g.countsFile = std::string(cwd) + "/" + g.countsFile;
    }
    args.push_back("-o");
    args.push_back("max_threads=" + std::to_string(threads) + ",default_permissions,fsname=latency_fs");

    // SIGUSR1 and SIGUSR2 are blocked in every thread (the serving threads inherit the mask) and
    // taken by a thread of their own, started once the process has gone to the background (Init).
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, SIGUSR1);
    sigaddset(&taken, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);

    fuse_operations ops{};
    ops.getattr = Getattr;
    ops.readlink = Readlink;
    ops.mknod = Mknod;
    ops.mkdir = Mkdir;
    ops.unlink = Unlink;
    ops.rmdir = Rmdir;
    ops.symlink = Symlink;
    ops.rename = Rename;
    ops.link = Link;
    ops.chmod = Chmod;
    ops.chown = Chown;
    ops.truncate = Truncate;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.statfs = Statfs;
    ops.flush = Flush;
    ops.release = Release;
    ops.fsync = Fsync;
    ops.opendir = Opendir;
    ops.readdir = Readdir;
    ops.releasedir = Releasedir;
    ops.fsyncdir = Fsyncdir;
    ops.init = Init;
    ops.destroy = Destroy;
    ops.access = Access;
    ops.create = Create;
    ops.utimens = Utimens;
    ops.fallocate = Fallocate;

    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    return fuse_main(static_cast<int>(cargs.size() - 1), cargs.data(), &ops, nullptr);
}
