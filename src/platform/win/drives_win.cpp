/*
 * Lists the machine's drive letters and answers questions about paths on Windows. Each read of
 * SystemDrives builds a new WindowsDriveTable, which records every logical drive's root and kind,
 * and the server of any drive mapped to a share. RootOf and ServerOf read a path either as a
 * "\\SERVER\SHARE\" root, through SplitUnc, or as a drive letter; for a drive letter, ServerOf
 * then looks the root up in that record. Servers and Shares walk the network's resource tree
 * through the recursive Enumerate. The free functions at the end treat "\\" and "\\SERVER" as
 * network roots.
 */
#include "platform/Drives.h"

#include "platform/Listing.h"
#include "platform/win/WinText.h"

#include <winnetwk.h>

#include <algorithm>

namespace quavette::platform {

namespace {

DriveKind KindOf(UINT type) {
    switch (type) {
        case DRIVE_FIXED: return DriveKind::Fixed;
        case DRIVE_REMOVABLE: return DriveKind::Removable;
        case DRIVE_REMOTE: return DriveKind::Remote;
        case DRIVE_CDROM: return DriveKind::CdRom;
        case DRIVE_RAMDISK: return DriveKind::Ram;
        default: return DriveKind::Unknown;
    }
}

// Only ASCII a to z change; every other byte, multibyte code page bytes included, passes through
// unchanged.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

// "\\SERVER\SHARE\..." split: the server, and the end of the "\\SERVER\SHARE\" root.
bool SplitUnc(std::string_view path, std::string_view& server, std::size_t& rootEnd) {
    // Example: "\\SRV\music\a.mp3" gives server "SRV" and rootEnd 12, just past the backslash
    // after the share. "\\SRV\" fails because its share is empty, and "\\\x" fails because its
    // server is.
    if (!path.starts_with("\\\\") || path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) return false;
    const std::size_t serverEnd = path.find('\\', 2);
    if (serverEnd == std::string_view::npos || serverEnd == 2) return false;
    server = path.substr(2, serverEnd - 2);
    const std::size_t shareEnd = path.find('\\', serverEnd + 1);
    rootEnd = shareEnd == std::string_view::npos ? path.size() : shareEnd + 1;
    return rootEnd > serverEnd + 1;
}

// "\\SERVER\SHARE" of a drive letter mapped to a share; empty for a local drive.
std::string ConnectionOf(const std::string& root) {
    // WNetGetConnectionW takes the bare device "C:", so the root's backslash is cut. Any failure,
    // a local drive included, yields an empty string.
    const std::wstring local = win::Widen(root.substr(0, 2));
    wchar_t remote[1024];
    DWORD size = 1024;
    if (::WNetGetConnectionW(local.c_str(), remote, &size) != NO_ERROR) return {};
    return win::NarrowOrEmpty(remote);
}

// The disk resources below `container` (null: the top of the network) whose display type
// `want` accepts, by their remote names; containers are looked into up to `depth` levels.
void Enumerate(NETRESOURCEW* container, int depth, DWORD want, std::vector<std::string>& out) {
    HANDLE e = nullptr;
    if (::WNetOpenEnumW(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, container, &e) != NO_ERROR) return;
    std::vector<unsigned char> buf(16 * 1024);
    for (;;) {
        // A count of all ones asks for as many entries as fit. ERROR_MORE_DATA with no entries
        // means not even one fit; size then holds the size needed, so the buffer grows and the
        // call repeats. Any other error, ERROR_NO_MORE_ITEMS included, ends the loop.
        DWORD count = static_cast<DWORD>(-1);
        DWORD size = static_cast<DWORD>(buf.size());
        const DWORD r = ::WNetEnumResourceW(e, &count, buf.data(), &size);
        if (r == ERROR_MORE_DATA && count == 0) {
            buf.resize(size);
            continue;
        }
        if (r != NO_ERROR && r != ERROR_MORE_DATA) break;
        auto* items = reinterpret_cast<NETRESOURCEW*>(buf.data());
        for (DWORD i = 0; i < count; ++i) {
            NETRESOURCEW& item = items[i];
            if (item.dwDisplayType == want && item.lpRemoteName) {
                std::string name;
                if (win::Narrow(item.lpRemoteName, name)) out.push_back(name);
            } else if (depth > 0 && (item.dwUsage & RESOURCEUSAGE_CONTAINER)) {
                Enumerate(&item, depth - 1, want, out);
            }
        }
    }
    ::WNetCloseEnum(e);
}

class WindowsDriveTable final : public DriveTable {
public:
    WindowsDriveTable() {
        // The first call returns the length needed. The list holds roots such as "C:\", each ended
        // by a NUL, with one more NUL at the end, which stops the walk.
        const DWORD need = ::GetLogicalDriveStringsW(0, nullptr);
        std::wstring list(need + 1, L'\0');
        const DWORD got = ::GetLogicalDriveStringsW(need, list.data());
        for (std::size_t pos = 0; pos < got && list[pos];) {
            const std::wstring root(list.c_str() + pos);
            pos += root.size() + 1;
            Drive d;
            d.root = Upper(win::NarrowOrEmpty(root));
            // A root that cannot be narrowed is skipped; pos has already moved past it.
            if (d.root.empty()) continue;
            d.kind = KindOf(::GetDriveTypeW(root.c_str()));
            if (d.kind == DriveKind::Remote) {
                std::string_view server;
                std::size_t end = 0;
                const std::string connection = ConnectionOf(d.root);
                if (SplitUnc(connection, server, end)) d.server = Upper(server);
            }
            drives_.push_back(std::move(d));
        }
    }

    std::vector<std::string> Roots(bool (*want)(DriveKind)) const override {
        std::vector<std::string> out;
        for (const Drive& d : drives_) {
            if (want(d.kind)) out.push_back(d.root);
        }
        std::sort(out.begin(), out.end(), NaturalLess{});
        return out;
    }

    std::string RootOf(std::string_view path) const override {
        std::string_view server;
        std::size_t end = 0;
        if (SplitUnc(path, server, end)) {
            std::string root(path.substr(0, end));
            // "\\SRV\music" and "\\SRV\music\" both give "\\SRV\music\"; a drive path such as
            // "c:x" gives "C:\".
            if (root.back() != '\\') root += '\\';
            return root;
        }
        if (path.size() >= 2 && path[1] == ':') return Upper(path.substr(0, 2)) + "\\";
        return {};
    }

    std::string ServerOf(std::string_view path) const override {
        std::string_view server;
        std::size_t end = 0;
        if (SplitUnc(path, server, end)) return Upper(server);
        const std::string root = RootOf(path);
        // The root is looked up among the drives read at construction. A local drive's server is
        // empty, and so is the result for a root that is not listed.
        for (const Drive& d : drives_) {
            if (d.root == root) return d.server;
        }
        return {};
    }

    std::vector<std::string> Servers() const override {
        std::vector<std::string> names;
        // Containers are looked into up to three levels down. Names then lose their leading "\\",
        // and repeats are dropped, keeping the order first seen.
        Enumerate(nullptr, 3, RESOURCEDISPLAYTYPE_SERVER, names);
        std::vector<std::string> out;
        for (const std::string& n : names) {
            std::string server = n.starts_with("\\\\") ? n.substr(2) : n;
            if (!server.empty() && std::find(out.begin(), out.end(), server) == out.end()) out.push_back(server);
        }
        return out;
    }

    std::vector<std::string> Shares(std::string_view server) const override {
        std::vector<std::string> out;
        if (server.empty()) return out;
        std::wstring remote = L"\\\\" + win::Widen(server);
        NETRESOURCEW container{};
        container.dwScope = RESOURCE_GLOBALNET;
        container.dwType = RESOURCETYPE_DISK;
        container.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
        container.dwUsage = RESOURCEUSAGE_CONTAINER;
        container.lpRemoteName = remote.data();
        // Depth 0 lists only the server's direct entries.
        Enumerate(&container, 0, RESOURCEDISPLAYTYPE_SHARE, out);
        return out;
    }

private:
    struct Drive {
        std::string root;  // "C:\"
        DriveKind kind = DriveKind::Unknown;
        std::string server;  // of a drive letter mapped to a share, in capitals
    };
    std::vector<Drive> drives_;
};

class SystemDriveSource final : public DriveSource {
public:
    // Every call queries the system again; a table a caller already holds stays as it was.
    std::shared_ptr<const DriveTable> Read() const override { return std::make_shared<WindowsDriveTable>(); }
};

}  // namespace

const DriveSource& SystemDrives() {
    static SystemDriveSource source;
    return source;
}


// "\\" is the whole network and "\\SERVER" one server; "\\SERVER\SHARE" is a folder, and the
// "\\?\" and "\\.\" prefixes name long paths and devices.
bool IsNetworkRoot(std::string_view path) {
    if (!path.starts_with("\\\\")) return false;
    const std::string_view server = path.substr(2);
    // Example: "\\" (empty server) and "\\SRV" are roots; "\\SRV\music", "\\?" and "\\." are not.
    return server.find_first_of("\\/") == std::string_view::npos && server != "?" && server != ".";
}

std::string NetworkRoot(std::string_view server) { return "\\\\" + std::string(server); }

std::string_view NetworkRootServer(std::string_view root) {
    // The result is empty for anything that is not a network root, and for "\\" itself.
    return IsNetworkRoot(root) ? root.substr(2) : std::string_view();
}

}  // namespace quavette::platform
