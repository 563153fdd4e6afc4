/*
 * Gives the Linux mount table the drive view the program asks for. MountDriveTable keeps one table
 * read once and answers roots, the mount holding a path, servers and shares from that copy;
 * MountedSubfolders is left to the base, which clears the list and returns false. Each Read of a
 * source takes a fresh table.
 */
#include "platform/Mounts.h"

namespace quavette::platform {

namespace {

class MountDriveTable final : public DriveTable {
public:
    explicit MountDriveTable(std::vector<MountEntry> table) : table_(std::move(table)) {}

    std::vector<std::string> Roots(bool (*want)(DriveKind)) const override {
        // The kept table is copied into a FixedMountSource, so Drives filters it the same way it
        // filters a freshly read one.
        return platform::Drives(FixedMountSource(table_), want);
    }
    std::string RootOf(std::string_view path) const override {
        const MountEntry* m = MountOf(table_, path);
        // Empty when the table is empty and no mount holds the path.
        return m ? m->mountPoint : std::string();
    }
    std::string ServerOf(std::string_view path) const override {
        const MountEntry* m = MountOf(table_, path);
        return m ? platform::ServerOf(*m) : std::string();
    }
    std::vector<std::string> Servers() const override { return NetworkServers(table_); }
    std::vector<std::string> Shares(std::string_view server) const override { return NetworkShares(table_, server); }

private:
    const std::vector<MountEntry> table_;
};

class SystemDriveSource final : public DriveSource {
public:
    std::shared_ptr<const DriveTable> Read() const override { return DriveTableOf(SystemMounts().Read()); }
};

}  // namespace

std::shared_ptr<const DriveTable> DriveTableOf(std::vector<MountEntry> table) {
    return std::make_shared<MountDriveTable>(std::move(table));
}

std::shared_ptr<const DriveTable> MountDriveSource::Read() const { return DriveTableOf(mounts_->Read()); }

const DriveSource& SystemDrives() {
    static SystemDriveSource source;
    return source;
}


bool IsNetworkRoot(std::string_view path) { return path.starts_with(kNetworkPrefix); }

std::string NetworkRoot(std::string_view server) {
    std::string r(kNetworkPrefix);
    r += server;
    return r;
}

std::string_view NetworkRootServer(std::string_view root) {
    // "network:nas" gives "nas"; "network:" and any path that lacks the prefix give an empty view.
    return IsNetworkRoot(root) ? root.substr(kNetworkPrefix.size()) : std::string_view();
}

}  // namespace quavette::platform
