// Whole files on Windows (AtomicFile.h): read in pieces, and replaced through the folder
// handles of folder_files_win.cpp, whose temporary file takes the target's place in one move.
#include "platform/AtomicFile.h"
#include "platform/FolderFiles.h"
#include "platform/win/WinText.h"
#include "platform/win/win_files.h"

#include <cerrno>

namespace quavette::platform {

namespace {

using win::Handle;
using win::CheckTarget;
using win::LastErrno;
using win::SignatureOf;
using win::Unusable;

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

// "\\?\C:\x" as "C:\x" and "\\?\UNC\s\x" as "\\s\x": the form the program's paths take.
std::wstring ShortForm(std::wstring path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
}

}  // namespace

FileSignature StatSignature(const std::string& path) {
    if (Unusable(path)) return {};
    Handle h(::CreateFileW(win::SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h.valid() ? SignatureOf(h.get()) : FileSignature{};
}

int ReadFileInPieces(const std::string& path, FileSignature& signature,
                     const std::function<bool(std::string_view piece)>& piece) {
    if (Unusable(path)) return EINVAL;
    Handle h(::CreateFileW(win::SystemPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) return LastErrno();
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(h.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return EISDIR;
    }
    // A device or a pipe by that name (NUL, CON, \\.\pipe\...) could answer anything, or wait.
    if (::GetFileType(h.get()) != FILE_TYPE_DISK) return EINVAL;
    // Taken before reading, as on Linux: a change made meanwhile shows as a change next time.
    signature = SignatureOf(h.get());
    char buf[1 << 16];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) return LastErrno();
        if (n == 0 || !piece(std::string_view(buf, n))) break;
    }
    return 0;
}

int CheckReplaceable(const std::string& path) {
    if (Unusable(path)) return EINVAL;
    const DWORD folder = ::GetFileAttributesW(win::SystemPath(FolderOf(path)).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES) return LastErrno();
    if (!(folder & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
    bool readOnly = false;
    return CheckTarget(win::SystemPath(path), readOnly);
}

// Windows keeps no owner or mode bits to carry over. A settings file that is a link is kept a
// link: the file it points to is the one replaced.
WriteOutcome WriteFileAtomically(const std::string& path, std::string_view bytes) {
    if (Unusable(path)) return {EINVAL, {}};
    std::string target = path;
    Handle h(::CreateFileW(win::SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr));
    if (h.valid()) {
        std::wstring buf(32768, L'\0');
        const DWORD n = ::GetFinalPathNameByHandleW(h.get(), buf.data(), 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n > 0 && n < 32768) {
            buf.resize(n);
            std::string narrow;
            if (win::Narrow(ShortForm(buf), narrow)) target = narrow;
        }
        h.reset();
    }
    FolderHandle folder;
    if (int error = OpenFolder(FolderOf(target), Links::Followed, folder)) return {error, {}};
    const ReplaceOutcome r = ReplaceFileIn(folder, NameOf(target), bytes, Durability::Synced);
    return {r.error, r.signature};
}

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
