#pragma once
// The "fixed drives" of this system: Linux has no drive letters, so a drive is a mounted local
// disk file system, named by its mount point. Read from the mount table; the files are passed in
// so tests use fixtures.
#include <string>
#include <vector>

namespace quavette::platform {

struct MountTableFiles {
    std::string mountInfo = "/proc/self/mountinfo";
    // Holds one entry per block device, "<major>:<minor>", leading to the device's folder whose
    // "removable" file (or its disk's, one level up, for a partition) says whether the media
    // can be taken out.
    std::string sysDevBlock = "/sys/dev/block";
};

// Mount points of the visible mounts of whole file systems that a local, non-removable block
// device backs (or a ZFS pool); never pseudo, RAM (tmpfs, ramfs), optical or network file
// systems. One item per mount point, in natural order of the mount point, so the same disks
// give the same positions from one run to the next. Empty when the table cannot be read.
std::vector<std::string> LocalDisks(const MountTableFiles& files = {});

}  // namespace quavette::platform
