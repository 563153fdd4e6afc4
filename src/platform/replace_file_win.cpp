// Whole-file reading and replacement on Windows: one replacement for set.ini (AtomicFile.h) and
// for playlists (ReplaceFile.h). The new content goes to a temporary file in the same folder,
// which then takes the target's place with MoveFileExW: a reader sees the old file or the new
// one, never a part.
#include "platform/AtomicFile.h"
#include "platform/Platform.h"
#include "platform/ReplaceFile.h"
#include "platform/WinText.h"

#include <cerrno>
#include <cstring>

namespace quavette::platform {

namespace {

using win::Handle;

FileSignature SignatureOf(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return {};
    std::int64_t s = 0, ns = 0;
    win::UnixTimeOf(info.ftLastWriteTime, s, ns);
    return {true,
            info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
            (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
            s,
            ns};
}

std::string FolderOf(const std::string& path) {
    const auto pos = path.find_last_of("\\/");
    if (pos == std::string::npos) return ".";
    // "C:\x" lives in "C:\", whose separator belongs to the root.
    return (pos == 2 && path[1] == ':') ? path.substr(0, 3) : path.substr(0, pos);
}

std::string NameOf(const std::string& path) {
    const auto pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

bool Unusable(const std::string& path) {
    return path.empty() || path.find('\0') != std::string::npos || path.find_first_of("*?") != std::string::npos;
}

int LastErrno() { return win::ErrnoOf(::GetLastError()); }

// What Windows itself would refuse: a folder in the way, a read-only file (MoveFileExW will not
// replace one, and a user marks a playlist read-only to keep it), a folder that is not there.
int CheckTarget(const std::string& path) {
    if (Unusable(path)) return EINVAL;
    const DWORD folder = ::GetFileAttributesW(win::SystemPath(FolderOf(path)).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES) return LastErrno();
    if (!(folder & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
    const DWORD a = ::GetFileAttributesW(win::SystemPath(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        return e == ERROR_FILE_NOT_FOUND ? 0 : win::ErrnoOf(e);
    }
    if (a & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (a & FILE_ATTRIBUTE_READONLY) return EACCES;
    return 0;
}

WriteOutcome Replace(const std::string& path, std::string_view bytes, Durability durability) {
    if (int error = CheckTarget(path)) return {error, {}};
    // One temporary name per process beside the target; CREATE_NEW never opens what is there.
    const std::string temp =
        FolderOf(path) + "\\." + NameOf(path) + "." + std::to_string(::GetCurrentProcessId()) + ".tmp";
    const std::wstring wtemp = win::SystemPath(temp);
    ::DeleteFileW(wtemp.c_str());
    Handle h(::CreateFileW(wtemp.c_str(), GENERIC_WRITE | GENERIC_READ, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
    if (!h.valid()) return {LastErrno(), {}};
    WriteOutcome out;
    std::string_view rest = bytes;
    while (!rest.empty() && out.error == 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(h.get(), rest.data(), chunk, &written, nullptr) || written == 0) {
            out.error = LastErrno();
            break;
        }
        rest.remove_prefix(written);
    }
    if (out.error == 0 && durability == Durability::Synced && !::FlushFileBuffers(h.get())) out.error = LastErrno();
    if (out.error == 0) out.signature = SignatureOf(h.get());
    h.reset();
    DWORD moveFlags = MOVEFILE_REPLACE_EXISTING;
    if (durability == Durability::Synced) moveFlags |= MOVEFILE_WRITE_THROUGH;
    if (out.error == 0 && !::MoveFileExW(wtemp.c_str(), win::SystemPath(path).c_str(), moveFlags)) {
        out.error = LastErrno();
    }
    if (out.error != 0) {
        ::DeleteFileW(wtemp.c_str());
        return {out.error, {}};
    }
    return out;
}

}  // namespace

FileSignature StatSignature(const std::string& path) {
    if (Unusable(path)) return {};
    Handle h(::CreateFileW(win::SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h.valid() ? SignatureOf(h.get()) : FileSignature{};
}

int ReadWholeFile(const std::string& path, std::string& bytes, FileSignature& signature) {
    bytes.clear();
    if (Unusable(path)) return EINVAL;
    Handle h(::CreateFileW(win::SystemPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) return LastErrno();
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return EISDIR;
    }
    // Taken before reading, as on Linux: a change made meanwhile shows as a change next time.
    signature = SignatureOf(h.get());
    char buf[1 << 16];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) return LastErrno();
        if (n == 0) break;
        bytes.append(buf, n);
    }
    return 0;
}

int CheckReplaceable(const std::string& path) { return CheckTarget(path); }

// Windows keeps no owner or mode bits to carry over, and a link at the name is replaced itself.
WriteOutcome WriteFileAtomically(const std::string& path, std::string_view bytes) {
    return Replace(path, bytes, Durability::Synced);
}

int ReplaceFileNoFollow(const std::string& path, std::string_view bytes, Durability durability) {
    return Replace(path, bytes, durability).error;
}

std::string ErrorText(int error) { return std::strerror(error); }

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || Unusable(path)) return path;
    const std::wstring wide = win::Widen(path);
    const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (need == 0) return path;
    std::wstring full(need, L'\0');
    const DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
    if (got == 0 || got >= need) return path;
    full.resize(got);
    std::string out = win::NarrowOrEmpty(full);
    return out.empty() ? path : out;
}

}  // namespace quavette::platform
