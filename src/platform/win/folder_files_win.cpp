// Folders and files in them on Windows (FolderFiles.h). A folder handle is opened
// without FILE_SHARE_DELETE: while we hold it nobody can rename, delete or swap the folder, so
// the file operations may name files by the folder's final path (GetFinalPathNameByHandleW)
// without that path leading anywhere else. The new content of a file goes to a temporary file in
// the same folder, which then takes the target's place with MoveFileExW: a reader sees the old
// file or the new one, never a part.
#include "platform/FolderFiles.h"
#include "platform/Platform.h"
#include "platform/win/WinText.h"
#include "platform/win/win_files.h"

#include <algorithm>

#include <cerrno>
#include <cstring>

namespace quavette::platform {

namespace win {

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

bool Unusable(const std::string& path) {
    return path.empty() || path.find('\0') != std::string::npos || path.find_first_of("*?") != std::string::npos;
}

int LastErrno() { return win::ErrnoOf(::GetLastError()); }

// What Windows itself would refuse: a folder in the way, a read-only file (MoveFileExW will not
// replace one, and a user marks a playlist read-only to keep it).
int CheckTarget(const std::wstring& target, bool& readOnly) {
    const DWORD a = ::GetFileAttributesW(target.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        return e == ERROR_FILE_NOT_FOUND ? 0 : win::ErrnoOf(e);
    }
    if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return EISDIR;
    if (a & FILE_ATTRIBUTE_READONLY) {
        readOnly = true;
        return EACCES;
    }
    return 0;
}

}  // namespace win

namespace {

using win::Handle;
using win::CheckTarget;
using win::LastErrno;
using win::SignatureOf;
using win::Unusable;

// A junction or symbolic link at path, as its folder's listing tells it: the find data of a
// search for the name itself may describe the link's target instead (Wine does so). The last
// letter becomes "?" to make it a search of the folder; the hits are narrowed to the name.
bool IsLinkAt(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut + 1 >= path.size()) return false;
    const std::wstring name = path.substr(cut + 1);
    std::wstring pattern = path;
    pattern.back() = L'?';
    WIN32_FIND_DATAW d{};
    win::FindHandle h(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0));
    if (!h.valid()) return false;
    do {
        if (::CompareStringOrdinal(d.cFileName, -1, name.c_str(), static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
            return (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(d.dwReserved0);
        }
    } while (::FindNextFileW(h.get(), &d));
    return false;
}

HANDLE OpenFolderHandle(const std::wstring& path, bool noFollow) {
    // Shared for reading and writing, not for deleting: the folder stays where it is while held.
    return ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
}

int Checked(HANDLE h, FolderHandle& out) {
    if (h == INVALID_HANDLE_VALUE) return LastErrno();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(h);
        return ENOTDIR;
    }
    out = FolderHandle(reinterpret_cast<FolderHandle::Native>(h));
    return 0;
}

HANDLE NativeOf(const FolderHandle& f) { return reinterpret_cast<HANDLE>(f.Get()); }

// The held folder's own path, in the long form ("\\?\C:\..."), to name files inside it.
std::wstring FinalPath(const FolderHandle& f) {
    std::wstring buf(32768, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(NativeOf(f), buf.data(), 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= 32768) return {};
    buf.resize(n);
    return buf;
}

bool BadName(const std::string& name) {
    return name.empty() || name == "." || name == ".." || name.find_first_of("\\/:*?\"<>|") != std::string::npos ||
           name.find('\0') != std::string::npos;
}

// Whether the file at `target` holds exactly `bytes`: a plain file, not a link, of their size
// and content. Reads no further than one byte past their end.
bool HoldsBytes(const std::wstring& target, std::string_view bytes, FileSignature& signature) {
    Handle h(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        ((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) != bytes.size())
        return false;
    std::string buffer(bytes.size() + 1, '\0');
    std::size_t got = 0;
    while (got < buffer.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - got, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(h.get(), buffer.data() + got, chunk, &n, nullptr)) return false;
        if (n == 0) break;
        got += n;
    }
    if (got != bytes.size() || std::memcmp(buffer.data(), bytes.data(), bytes.size()) != 0) return false;
    signature = SignatureOf(h.get());
    return true;
}

ReplaceOutcome Replace(const std::wstring& folder, const std::string& name, std::string_view bytes,
                       Durability durability, WhenSame same, NewSignature signature) {
    ReplaceOutcome out;
    const std::wstring target = folder + L"\\" + win::Widen(name);
    out.error = CheckTarget(target, out.readOnly);
    // A read-only file that holds the bytes already is kept like any other: nothing would change.
    if ((out.error == 0 || out.readOnly) && same == WhenSame::Keep) {
        FileSignature held;
        if (HoldsBytes(target, bytes, held)) {
            ReplaceOutcome kept;
            kept.kept = true;
            kept.signature = held;
            return kept;
        }
    }
    if (out.error != 0) return out;
    // One temporary name per file: a killed writer's is reused; a live writer holds its own
    // open without sharing, so it can be neither removed nor opened here.
    const std::wstring temp = folder + L"\\." + win::Widen(name) + L".tmp";
    ::DeleteFileW(temp.c_str());
    Handle h(::CreateFileW(temp.c_str(), GENERIC_WRITE | GENERIC_READ, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
    if (!h.valid()) {
        out.error = LastErrno();
        return out;
    }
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
    if (out.error == 0 && signature == NewSignature::Read) out.signature = SignatureOf(h.get());
    h.reset();
    DWORD moveFlags = MOVEFILE_REPLACE_EXISTING;
    if (durability == Durability::Synced) moveFlags |= MOVEFILE_WRITE_THROUGH;
    if (out.error == 0 && !::MoveFileExW(temp.c_str(), target.c_str(), moveFlags)) out.error = LastErrno();
    if (out.error != 0) {
        ::DeleteFileW(temp.c_str());
        out.signature = {};
    }
    return out;
}

}  // namespace

// Opened without FILE_SHARE_DELETE (see the top of this file).
const bool kOpenFolderHoldsIt = true;

void FolderHandle::Close() {
    if (native_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = kNone;
}

void CloseFolders(std::vector<FolderHandle>& handles) noexcept {
    // One call per handle is all the system has.
    handles.clear();
}

int OpenFolder(const std::string& path, Links links, FolderHandle& out) {
    out.Close();
    if (Unusable(path)) return EINVAL;
    const std::wstring wide = win::SystemPath(path);
    if (links == Links::Refused) {
        // No component may be a link: each is looked at from the root down while the parent
        // cannot be swapped, the last one opened as itself.
        std::wstring full = wide;
        const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (need) {
            std::wstring buf(need, L'\0');
            const DWORD got = ::GetFullPathNameW(wide.c_str(), need, buf.data(), nullptr);
            if (got && got < need) full.assign(buf.c_str(), got);
        }
        std::size_t start = full.starts_with(L"\\\\?\\") ? 4 : 0;
        std::size_t pos = full.find(L'\\', full.find(L'\\', start) + 1);  // past the drive root
        while (pos != std::wstring::npos) {
            const std::wstring prefix = full.substr(0, pos);
            if (IsLinkAt(prefix)) return ELOOP;
            pos = full.find(L'\\', pos + 1);
        }
        if (IsLinkAt(full)) return ELOOP;
        return Checked(OpenFolderHandle(full, true), out);
    }
    return Checked(OpenFolderHandle(wide, false), out);
}

int OpenSubfolder(const FolderHandle& parent, const std::string& name, FolderHandle& out) {
    out.Close();
    if (BadName(name)) return EINVAL;
    const std::wstring path = FinalPath(parent) + L"\\" + win::Widen(name);
    if (IsLinkAt(path)) return ELOOP;
    return Checked(OpenFolderHandle(path, true), out);
}

int DuplicateFolder(const FolderHandle& folder, FolderHandle& out) {
    out.Close();
    if (!folder.IsOpen()) return EBADF;
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, NativeOf(folder), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return LastErrno();
    out = FolderHandle(reinterpret_cast<FolderHandle::Native>(copy));
    return 0;
}

FileSignature IdentityOf(const FolderHandle& folder) {
    return folder.IsOpen() ? SignatureOf(NativeOf(folder)) : FileSignature{};
}

ReplaceOutcome ReplaceFileIn(const FolderHandle& folder, const std::string& name, std::string_view bytes,
                             Durability durability, WhenSame same, NewSignature signature, Presence) {
    if (BadName(name)) return {EINVAL, false, {}};
    const std::wstring path = FinalPath(folder);
    if (path.empty()) return {EBADF, false, {}};
    return Replace(path, name, bytes, durability, same, signature);
}

int DeleteFileIn(const FolderHandle& folder, const std::string& name) {
    if (BadName(name)) return EINVAL;
    const std::wstring path = FinalPath(folder);
    if (path.empty()) return EBADF;
    const std::wstring target = path + L"\\" + win::Widen(name);
    const DWORD a = ::GetFileAttributesW(target.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return LastErrno();
    if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return EISDIR;
    if (a & FILE_ATTRIBUTE_READONLY) return EACCES;
    return ::DeleteFileW(target.c_str()) ? 0 : LastErrno();
}

int ReadFileIn(const FolderHandle& folder, const std::string& name, std::string& bytes, std::size_t limit) {
    bytes.clear();
    if (BadName(name)) return EINVAL;
    const std::wstring path = FinalPath(folder);
    if (path.empty()) return EBADF;
    const std::wstring target = path + L"\\" + win::Widen(name);
    Handle h(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) return LastErrno();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h.get(), &info)) return LastErrno();
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return EINVAL;
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > limit) return E2BIG;
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - got, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(h.get(), bytes.data() + got, chunk, &n, nullptr)) {
            bytes.clear();
            return LastErrno();
        }
        if (n == 0) break;
        got += n;
    }
    if (got > limit) {
        bytes.clear();
        return E2BIG;
    }
    bytes.resize(got);
    return 0;
}

ReplaceOutcome ReplaceFileInFolder(const std::string& folder, const std::string& name, std::string_view bytes,
                                   Durability durability, WhenSame same, NewSignature signature) {
    FolderHandle f;
    if (int error = OpenFolder(folder, Links::Refused, f)) return {error, false, {}};
    return ReplaceFileIn(f, name, bytes, durability, same, signature);
}

int DeleteFileInFolder(const std::string& folder, const std::string& name) {
    FolderHandle f;
    if (int error = OpenFolder(folder, Links::Refused, f)) return error;
    return DeleteFileIn(f, name);
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace quavette::platform
