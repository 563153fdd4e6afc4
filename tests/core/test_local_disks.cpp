/*
 * Tests LocalDisks, which turns a mountinfo table and a sysfs-like block device tree into the list
 * of mount points of fixed local disks. Each test builds the tree in a TempDir through FakeSys,
 * writes mountinfo lines made by line(), and passes both paths as MountTableFiles; the last test
 * reads the running system instead. Together the cases fix what is left out (pseudo, RAM, network,
 * removable, loop and folder bind mounts), that each mount point appears once, that the order is
 * natural rather than table order, and that a bad or missing table still yields what can be read.
 */
#include "TempDir.h"
#include "platform/LocalDisks.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quavette::platform;
using quavette::testing::TempDir;

namespace {

// A sysfs-like tree: disk folders with a "removable" flag, partitions below them, and one
// "<major>:<minor>" link per device, as /sys/dev/block has.
struct FakeSys {
    // Held by reference, so the TempDir must outlive the FakeSys; every test declares the TempDir
    // first.
    const TempDir& dir;
    void disk(const std::string& name, const std::string& majorMinor, bool removable) const {
        dir.write("devices/" + name + "/removable", removable ? "1\n" : "0\n");
        link(majorMinor, "devices/" + name);
    }
    // A partition gets a folder but no removable file of its own; sdb1 is still expected to be
    // left out, because its disk sdb carries the flag 1.
    void partition(const std::string& disk, const std::string& name, const std::string& majorMinor) const {
        std::filesystem::create_directories(dir.path() / "devices" / disk / name);
        link(majorMinor, "devices/" + disk + "/" + name);
    }
    void link(const std::string& majorMinor, const std::string& target) const {
        std::filesystem::create_directories(dir.path() / "block");
        // The link is relative to the block folder, so "../devices/sda/sda1" leads from block/8:1
        // back into the devices tree, as the links in /sys/dev/block do.
        std::filesystem::create_directory_symlink("../" + target, dir.path() / "block" / majorMinor);
    }
    // Names the mountinfo file and the block folder; each test writes mountinfo only after
    // building the devices.
    MountTableFiles files() const { return {dir.file("mountinfo"), dir.file("block")}; }
};

// Builds one mountinfo line: id, parent 1, "major:minor", root, mount point, options, one optional
// field, the "-" separator, type, source and super options. For example, line(20, "8:1", "/", "/",
// "ext4", "/dev/sda1") gives "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw".
std::string line(int id, const std::string& dev, const std::string& root, const std::string& point,
                 const std::string& type, const std::string& source, const std::string& super = "rw") {
    return std::to_string(id) + " 1 " + dev + " " + root + " " + point + " rw,relatime shared:1 - " + type + " " +
           source + " " + super + "\n";
}

}  // namespace

TEST(LocalDisks, ListsMountedLocalDisksOnly) {
    TempDir dir;
    FakeSys sys{dir};
    sys.disk("sda", "8:0", false);
    sys.partition("sda", "sda1", "8:1");
    sys.partition("sda", "sda2", "8:2");
    sys.disk("sdb", "8:16", true);
    sys.partition("sdb", "sdb1", "8:17");
    sys.disk("nvme0n1", "259:0", false);
    sys.partition("nvme0n1", "nvme0n1p1", "259:1");
    sys.disk("sr0", "11:0", true);
    dir.write("mountinfo",
              line(20, "8:1", "/", "/", "ext4", "/dev/sda1") +
              line(21, "0:5", "/", "/proc", "proc", "proc") +
              line(22, "0:6", "/", "/sys", "sysfs", "sysfs") +
              line(23, "0:7", "/", "/dev", "devtmpfs", "udev") +
              line(24, "0:8", "/", "/run", "tmpfs", "tmpfs") +
              line(25, "0:9", "/", "/tmp", "tmpfs", "tmpfs") +
              line(26, "259:1", "/", "/home", "ext4", "/dev/nvme0n1p1") +
              line(27, "8:2", "/", "/srv/music\\040box", "xfs", "/dev/sda2") +
              line(28, "8:17", "/", "/media/ann/STICK", "vfat", "/dev/sdb1") +
              line(29, "11:0", "/", "/media/ann/CD", "iso9660", "/dev/sr0") +
              line(30, "0:40", "/", "/mnt/nas", "nfs4", "nas:/export") +
              line(31, "0:41", "/", "/mnt/ssh", "fuse.sshfs", "ann@host:/") +
              line(32, "7:0", "/", "/snap/core/1", "squashfs", "/dev/loop0") +
              line(33, "0:42", "/", "/sys/fs/cgroup", "cgroup2", "cgroup2") +
              line(34, "0:43", "/", "/tank", "zfs", "tank"));
    // "/tank" is kept although 0:43 has no sysfs link, and "\040" in the mount point comes back as
    // a space; sdb1 and sr0 drop out through their removable disks.
    EXPECT_EQ(LocalDisks(sys.files()), (std::vector<std::string>{"/", "/home", "/srv/music box", "/tank"}));
}

TEST(LocalDisks, OnePerMountPointAndNoBindMountsOfFolders) {
    TempDir dir;
    FakeSys sys{dir};
    sys.disk("sda", "8:0", false);
    sys.partition("sda", "sda1", "8:1");
    sys.partition("sda", "sda2", "8:2");
    sys.partition("sda", "sda3", "8:3");
    dir.write("mountinfo",
              line(20, "8:1", "/", "/", "ext4", "/dev/sda1") +
              line(21, "8:2", "/", "/data", "ext4", "/dev/sda2") +
              // mounted again over the same point: only the visible one counts, once
              line(22, "8:3", "/", "/data", "ext4", "/dev/sda3") +
              // a folder of / shown elsewhere
              line(23, "8:1", "/var/lib/x", "/etc/hosts", "ext4", "/dev/sda1") +
              // a btrfs subvolume mounted by name is a drive
              line(24, "8:2", "/@home", "/home", "btrfs", "/dev/sda2", "rw,subvol=/@home"));
    // "/etc/hosts" drops out because its root is a folder, while the btrfs "/home" stays because
    // its root matches the subvol= super option.
    EXPECT_EQ(LocalDisks(sys.files()), (std::vector<std::string>{"/", "/data", "/home"}));
}

TEST(LocalDisks, OrderIsTheMountPointsNotTheMountOrder) {
    TempDir dir;
    FakeSys sys{dir};
    sys.disk("sda", "8:0", false);
    // Partitions sda1 to sda4 get devices 8:1 to 8:4.
    for (int i = 1; i <= 4; ++i) sys.partition("sda", "sda" + std::to_string(i), "8:" + std::to_string(i));
    const std::string a = line(20, "8:1", "/", "/", "ext4", "/dev/sda1");
    const std::string b = line(21, "8:2", "/", "/mnt/disk10", "ext4", "/dev/sda2");
    const std::string c = line(22, "8:3", "/", "/mnt/disk2", "ext4", "/dev/sda3");
    const std::string d = line(23, "8:4", "/", "/Data", "ext4", "/dev/sda4");
    // Letter case is ignored ("/Data" before "/mnt") and digit runs compare as numbers (2 before
    // 10).
    const std::vector<std::string> expected{"/", "/Data", "/mnt/disk2", "/mnt/disk10"};
    dir.write("mountinfo", a + b + c + d);
    EXPECT_EQ(LocalDisks(sys.files()), expected);
    // The same lines in another order must give the same list.
    dir.write("mountinfo", d + c + a + b);
    EXPECT_EQ(LocalDisks(sys.files()), expected);
}

TEST(LocalDisks, UnreadableOrOddTableGivesWhatItCan) {
    TempDir dir;
    // Neither file exists here: a missing table yields an empty list, not a failure.
    EXPECT_TRUE(LocalDisks({dir.file("missing"), dir.file("block")}).empty());
    dir.write("mountinfo", "garbage\n\n20 1 8:1 / / rw - ext4\n" + line(21, "8:1", "/", "/", "ext4", "/dev/sda1"));
    // No sysfs entry for the device: taken as fixed.
    EXPECT_EQ(LocalDisks({dir.file("mountinfo"), dir.file("block")}), (std::vector<std::string>{"/"}));
}

TEST(LocalDisks, ThisSystemGivesDistinctAbsoluteMountPoints) {
    const std::vector<std::string> disks = LocalDisks();
    for (const std::string& d : disks) EXPECT_TRUE(d.starts_with('/')) << d;
    // Whatever the machine: one item per mount point.
    for (std::size_t i = 1; i < disks.size(); ++i) EXPECT_NE(disks[i - 1], disks[i]);
}
