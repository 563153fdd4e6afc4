#pragma once
// The Linux backend of Drives.h: drives and network servers read from the mount table. Linux has
// no drive letters: a "drive" is a mounted file system, named by its mount point. The table is
// read through MountSource so that tests hand in fixtures; SystemMounts() reads the running
// system's. The bodies are in mounts_linux.cpp and drives_linux.cpp.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Drives.h"

namespace quavette::platform {

struct MountEntry {
    std::string mountPoint;    // where it is mounted, escapes ("\040") decoded
    std::string fsType;        // "ext4", "nfs4", "fuse.sshfs", ...
    std::string source;        // "/dev/sda1", "server:/export", "//server/share", ...
    std::string root = "/";    // the part of the file system mounted here; "/" for all of it
    std::string superOptions;  // the file system's own options ("subvol=/@home", ...)
    bool removable = false;    // backed by a block device whose media can be removed
    // The mount's id and the id of the mount it sits on (mountinfo's first two fields); 0 where
    // the table does not say (/proc/mounts, fixtures).
    int id = 0;
    int parentId = 0;
};

class MountSource {
public:
    virtual ~MountSource() = default;
    // The mount table in mount order, later mounts after the ones they may hide.
    virtual std::vector<MountEntry> Read() const = 0;
};

// /proc/self/mountinfo (else /proc/mounts), removable flags from /sys/dev/block.
const MountSource& SystemMounts();

// A fixed table, for tests and for callers that already hold one.
class FixedMountSource final : public MountSource {
public:
    explicit FixedMountSource(std::vector<MountEntry> entries) : entries_(std::move(entries)) {}
    std::vector<MountEntry> Read() const override { return entries_; }

private:
    std::vector<MountEntry> entries_;
};

// The entries of /proc/self/mountinfo text; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// The entries of /proc/mounts (fstab format) text; malformed lines are skipped.
std::vector<MountEntry> ParseMounts(std::string_view text);

// What kind of drive a mount is: CD-ROM (iso9660, udf, /dev/sr*), remote (NFS, CIFS/SMB, sshfs
// and other network file systems), RAM (tmpfs, ramfs), pseudo (proc, sysfs, cgroup, squashfs
// images...), else fixed or removable when a block device (or ZFS) backs it; Unknown otherwise.
DriveKind KindOf(const MountEntry& m);

// Mount points of the visible mounts of whole file systems (not bind mounts of a part of one)
// whose kind `want` accepts, one per mount point, in natural order of the mount point.
std::vector<std::string> Drives(const MountSource& source, bool (*want)(DriveKind));
// The local disks: fixed drives only. What the settings window lists.
std::vector<std::string> FixedDrives(const MountSource& source);
// Fixed, removable, remote and CD-ROM drives; never RAM or pseudo file systems.
std::vector<std::string> AllDrives(const MountSource& source);

// The visible mount holding an absolute path: the one with the longest mount point that is the
// path or a folder above it. Null when the table has none (an empty table).
const MountEntry* MountOf(const std::vector<MountEntry>& table, std::string_view path);

// The server a network file system comes from ("host" of "host:/export", "//host/share",
// "user@host:/path", "[fe80::1]:/x"); empty for a mount that is not remote.
std::string ServerOf(const MountEntry& m);

// Network roots (see Drives.h) are not paths: "network:" stands for every mounted network file
// system, and "network:SERVER" for the ones of one server. A path (always absolute here,
// starting with "/", so "//" is the root folder) can never be taken for one.
inline constexpr std::string_view kNetworkPrefix = "network:";

// Servers of the visible remote mounts, in table order, each once.
std::vector<std::string> NetworkServers(const std::vector<MountEntry>& table);
// Mount points of one server's visible remote mounts, in table order.
std::vector<std::string> NetworkShares(const std::vector<MountEntry>& table, std::string_view server);

// The drives of a mount table as the finder and the folder controls see them; each Read() takes
// a fresh copy of the source's table.
class MountDriveSource final : public DriveSource {
public:
    explicit MountDriveSource(std::shared_ptr<const MountSource> mounts) : mounts_(std::move(mounts)) {}
    std::shared_ptr<const DriveTable> Read() const override;

private:
    std::shared_ptr<const MountSource> mounts_;
};

// The drive view of one table already read.
std::shared_ptr<const DriveTable> DriveTableOf(std::vector<MountEntry> table);

}  // namespace quavette::platform
