#include "platform/linux/Mounts.h"

#include <algorithm>

namespace quavette::platform {

namespace {

std::string_view WithoutTrailingSlash(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return path;
}

// True when `inner` lies strictly below `outer` (both without a trailing separator).
bool Below(std::string_view inner, std::string_view outer) {
    if (outer == "/") return inner.size() > 1 && inner.starts_with('/');
    return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
}

class MountDriveTable final : public DriveTable {
public:
    explicit MountDriveTable(std::vector<MountEntry> table) : table_(std::move(table)) {
        // A walk asks about every folder it enters, so the mount points are sorted once here
        // and each question is a binary search. Every mount counts, bind mounts of a part of a
        // file system too, except one that a mount above it has hidden.
        for (std::size_t i = 0; i < table_.size(); ++i) {
            const std::string_view point = WithoutTrailingSlash(table_[i].mountPoint);
            if (!point.starts_with('/') || Hidden(i)) continue;
            if (point == "/") heldEverywhere_ = true;
            points_.emplace_back(point);
            if (table_[i].fsType == "autofs") automounters_.emplace_back(point);
        }
        std::sort(points_.begin(), points_.end());
        points_.erase(std::unique(points_.begin(), points_.end()), points_.end());
    }

    std::vector<std::string> Roots(bool (*want)(DriveKind)) const override {
        return platform::Drives(FixedMountSource(table_), want);
    }
    std::string RootOf(std::string_view path) const override {
        const MountEntry* m = MountOf(table_, path);
        return m ? m->mountPoint : std::string();
    }
    std::string ServerOf(std::string_view path) const override {
        const MountEntry* m = MountOf(table_, path);
        return m ? platform::ServerOf(*m) : std::string();
    }
    std::vector<std::string> Servers() const override { return NetworkServers(table_); }
    std::vector<std::string> Shares(std::string_view server) const override { return NetworkShares(table_, server); }

    bool MountedSubfolders(std::string_view dir, std::vector<std::string>& names) const override {
        names.clear();
        if (!dir.starts_with('/')) return false;
        dir = WithoutTrailingSlash(dir);
        // Most tables hold the root and an automounter or two far from the walk (systemd's
        // binfmt_misc): the holder of `dir` is looked up only where it could be one.
        const bool nearAutomounter = std::any_of(automounters_.begin(), automounters_.end(),
                                                 [&](const std::string& a) { return dir == a || Below(dir, a); });
        if (!heldEverywhere_ || nearAutomounter) {
            const MountEntry* holder = MountOf(table_, dir);
            if (!holder || holder->fsType == "autofs") return false;
        }
        // The mount points below `dir` all start with it and so stand together in sorted order,
        // from the first one not less than `dir` on.
        const std::string_view base = dir == "/" ? std::string_view() : dir;
        for (auto it = std::lower_bound(points_.begin(), points_.end(), base); it != points_.end(); ++it) {
            const std::string_view point = *it;
            if (!point.starts_with(base)) break;
            if (point.size() <= base.size() + 1 || point[base.size()] != '/') continue;
            const std::string_view rest = point.substr(base.size() + 1);
            if (rest.find('/') == std::string_view::npos) names.emplace_back(rest);
        }
        return true;
    }

private:
    // A mount is hidden when another mount sits above its mount point on the mount it was made
    // on (or on one of that one's own, hidden the same way): its mount point may not even exist
    // in what is seen there now. Told by the mount tree, as mountinfo lists mounts in no
    // guaranteed order (a container's root may come after its /proc); a table without ids hides
    // nothing.
    bool Hidden(std::size_t i, int depth = 0) const {
        const MountEntry& m = table_[i];
        if (m.parentId == 0 || m.parentId == m.id || depth > 64) return false;
        const std::string_view point = WithoutTrailingSlash(m.mountPoint);
        for (std::size_t j = 0; j < table_.size(); ++j) {
            const MountEntry& other = table_[j];
            if (j != i && other.parentId == m.parentId && Below(point, WithoutTrailingSlash(other.mountPoint))) return true;
        }
        for (std::size_t j = 0; j < table_.size(); ++j) {
            if (table_[j].id == m.parentId) return Hidden(j, depth + 1);
        }
        return false;
    }

    const std::vector<MountEntry> table_;
    std::vector<std::string> points_;        // every visible mount point, sorted bytewise
    std::vector<std::string> automounters_;  // mount points of automounters (autofs)
    bool heldEverywhere_ = false;            // the root folder is a mount point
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
    return IsNetworkRoot(root) ? root.substr(kNetworkPrefix.size()) : std::string_view();
}

}  // namespace quavette::platform
