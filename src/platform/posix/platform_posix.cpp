#include "platform/Platform.h"
#include "platform/Opener.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quavette::platform {

std::string ExecutablePath() {
    std::vector<char> buf(PATH_MAX + 1);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

namespace {

// The system reads a path only up to its first NUL byte. A path that holds one (text from
// set.ini) would name another file than the one meant: such a path is never acted on.
bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

}  // namespace

bool RemoveFile(const std::string& path) { return !HoldsNul(path) && ::unlink(path.c_str()) == 0; }

std::string MainRoot() { return "/"; }

std::string CurrentDir() {
    std::vector<char> buf(PATH_MAX + 1);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
}

bool SetCurrentDir(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string HomeDir() {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    while (home.size() > 1 && home.back() == kSeparator) home.pop_back();
    return home;
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

namespace {

class XdgOpener final : public IOpener {
public:
    bool Open(const std::string& target, const std::string& workingDir) override {
        if (HoldsNul(target) || HoldsNul(workingDir)) return false;
        // A file that is not there: xdg-open would only say so on a terminal nobody reads.
        struct stat st {};
        if (target.starts_with('/') && ::stat(target.c_str(), &st) != 0) return false;
        // Double fork: the intermediate child exits at once and is reaped here, so the player
        // is never our child, never a zombie, and never waited for. The target is passed as one
        // argument vector entry: no shell ever sees it.
        pid_t mid = ::fork();
        if (mid < 0) return false;
        if (mid == 0) {
            ::setsid();
            if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0) ::_exit(127);
            pid_t grandchild = ::fork();
            if (grandchild == 0) {
                const char* argv[] = {"xdg-open", target.c_str(), nullptr};
                ::execvp("xdg-open", const_cast<char* const*>(argv));
                ::_exit(127);
            }
            ::_exit(grandchild < 0 ? 127 : 0);
        }
        int status = 0;
        while (::waitpid(mid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

}  // namespace

IOpener& SystemOpener() {
    static XdgOpener opener;
    return opener;
}

void KeepFreedMemory() {
#ifdef __GLIBC__
    // A block as large as the settings document (under a megabyte for ten thousand folders)
    // would otherwise be mapped afresh for each copy, and the top of the heap given back
    // whenever it frees: each page then faults in again. Blocks of more than 2 MiB (the copies
    // of a library several times larger: 3 MB at 40,000 albums) go on being mapped apart, each
    // copy afresh as before: kept in the heap, each copy, larger than the last, left the last
    // one's room as a hole, and the holes added up to more than the scan ever holds at once (a
    // third more peak memory at 40,000 albums with the bound at 32 MiB, a twentieth at 4 MiB).
    constexpr int kMiB = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, 2 * kMiB);
    mallopt(M_TRIM_THRESHOLD, 8 * kMiB);
#endif
}

bool IsFullPath(std::string_view path) { return path.starts_with('/'); }

std::string PathRoot(std::string_view path) { return IsFullPath(path) ? "/" : ""; }

// Every byte string is a name on Linux: none stands in a lossy form.
bool NameLost(std::string_view) { return false; }

// Names are bytes here, passed on unchanged: a name that is not UTF-8 still names its file.
std::string Utf8Of(std::string_view text) { return std::string(text); }

}  // namespace quavette::platform
