// The mount table: parsing, drive kinds, the lists of drives, the holder of a path, servers,
// the mount points among a folder's subfolders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/Listing.h"
#include "platform/linux/Mounts.h"

#ifndef STATX_ATTR_MOUNT_ROOT
// The statx attribute bit for a mount root, for headers that lack it; the kernel test skips when
// the kernel leaves this bit out of its mask.
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace quavette::platform {
namespace {

// Sets only the fields these tests vary; id and parentId keep their defaults unless Child sets
// them. A root of "/" marks a whole file system, anything else a bind mount of a part.
MountEntry Mount(std::string point, std::string type, std::string source, bool removable = false,
                 std::string root = "/", std::string super = "") {
    MountEntry m;
    m.mountPoint = std::move(point);
    m.fsType = std::move(type);
    m.source = std::move(source);
    m.removable = removable;
    m.root = std::move(root);
    m.superOptions = std::move(super);
    return m;
}

// Eight lines, one of them malformed, so seven entries: proc, "/", "/home", "/srv/My Music",
// "/etc/hosts", "/mnt/nas" and "/media/usb" at indexes 0 to 6. The last line carries a "master:7"
// optional field instead of a "shared:" one.
constexpr const char* kMountInfo =
    "22 28 0:21 / /proc rw,relatime shared:5 - proc proc rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "30 28 8:3 / /home rw,relatime shared:2 - btrfs /dev/sda3 rw,subvolid=5,subvol=/\n"
    "31 28 8:3 /@media /srv/My\\040Music rw,relatime shared:3 - btrfs /dev/sda3 rw,subvolid=257,subvol=/@media\n"
    "32 28 8:2 /var/lib/x /etc/hosts rw,relatime - ext4 /dev/sda2 rw\n"
    "33 28 0:50 / /mnt/nas rw,relatime shared:9 - nfs4 alpha:/export rw,addr=10.0.0.2\n"
    "malformed line\n"
    "34 28 8:17 / /media/usb rw,nosuid master:7 - vfat /dev/sdb1 rw\n";

TEST(MountTable, ParsesMountInfo) {
    const auto table = ParseMountInfo(kMountInfo);
    // The malformed line is dropped rather than kept as an empty entry, which is why the USB line
    // sits at index 6 and not 7.
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[1].mountPoint, "/");
    EXPECT_EQ(table[1].fsType, "ext4");
    EXPECT_EQ(table[1].source, "/dev/sda2");
    EXPECT_EQ(table[3].mountPoint, "/srv/My Music");  // escapes decoded
    EXPECT_EQ(table[3].root, "/@media");
    EXPECT_EQ(table[3].superOptions, "rw,subvolid=257,subvol=/@media");
    EXPECT_EQ(table[3].id, 31);
    EXPECT_EQ(table[3].parentId, 28);
    EXPECT_EQ(table[4].root, "/var/lib/x");
    EXPECT_EQ(table[6].mountPoint, "/media/usb");  // optional fields skipped
}

TEST(MountTable, ParsesProcMounts) {
    // The /proc/mounts form: source, point, type, options, dump, pass; the "#" line is skipped,
    // leaving two entries.
    const auto table = ParseMounts("/dev/sda2 / ext4 rw 0 0\nalpha:/x /mnt/a\\040b nfs rw 0 0\n# comment\n");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].mountPoint, "/mnt/a b");
    EXPECT_EQ(table[1].fsType, "nfs");
}

TEST(MountTable, KindsOfDrive) {
    struct Row {
        MountEntry m;
        DriveKind kind;
    };
    // The kind comes from type and source together: iso9660 and udf give CdRom whether or not the
    // removable flag is set, while vfat gives Removable only with the flag. A /dev/mapper or
    // non-device source such as "tank/data" is still Fixed. squashfs on a loop device is Pseudo,
    // and an unknown FUSE type is Unknown, while fuse.sshfs is Remote.
    const std::vector<Row> rows = {
        {Mount("/", "ext4", "/dev/sda2"), DriveKind::Fixed},
        {Mount("/data", "xfs", "/dev/mapper/vg-data"), DriveKind::Fixed},
        {Mount("/tank", "zfs", "tank/data"), DriveKind::Fixed},
        {Mount("/media/usb", "vfat", "/dev/sdb1", true), DriveKind::Removable},
        {Mount("/media/cd", "iso9660", "/dev/sr0"), DriveKind::CdRom},
        {Mount("/media/dvd", "udf", "/dev/sr1", true), DriveKind::CdRom},
        {Mount("/mnt/nas", "nfs4", "alpha:/x"), DriveKind::Remote},
        {Mount("/mnt/smb", "cifs", "//beta/music"), DriveKind::Remote},
        {Mount("/mnt/ssh", "fuse.sshfs", "me@gamma:/srv"), DriveKind::Remote},
        {Mount("/tmp", "tmpfs", "tmpfs"), DriveKind::Ram},
        {Mount("/proc", "proc", "proc"), DriveKind::Pseudo},
        {Mount("/snap/x/1", "squashfs", "/dev/loop3"), DriveKind::Pseudo},
        {Mount("/run/user/1000/doc", "fuse.portal", "portal"), DriveKind::Unknown},
    };
    for (const Row& r : rows) EXPECT_EQ(KindOf(r.m), r.kind) << r.m.mountPoint;
}

TEST(MountTable, FixedAndAllDrives) {
    FixedMountSource source({
        Mount("/proc", "proc", "proc"),
        Mount("/", "ext4", "/dev/sda2"),
        Mount("/home", "ext4", "/dev/sda3"),
        Mount("/srv/music", "btrfs", "/dev/sdc1", false, "/@music", "rw,subvol=/@music"),  // a subvolume
        Mount("/etc/hosts", "ext4", "/dev/sda2", false, "/var/lib/hosts"),               // a bind mount
        Mount("/media/usb", "vfat", "/dev/sdb1", true),
        Mount("/media/cd", "iso9660", "/dev/sr0"),
        Mount("/mnt/nas", "nfs4", "alpha:/x"),
        Mount("/dev/shm", "tmpfs", "tmpfs"),
        Mount("/mnt/disk 10", "ext4", "/dev/sdd1"),
        Mount("/mnt/disk 9", "ext4", "/dev/sde1"),
        Mount("/mnt/disk 9", "nfs", "beta:/y"),  // mounted over: the later mount is what is seen
    });
    // Only Fixed kinds, with the bind mount "/etc/hosts" left out and "/mnt/disk 9" too, since the
    // nfs mount over it is what is seen; the subvolume "/srv/music" counts.
    EXPECT_EQ(FixedDrives(source), (std::vector<std::string>{"/", "/home", "/mnt/disk 10", "/srv/music"}));
    // All kinds but Ram and Pseudo: "/mnt/disk 9" now appears once, as the network mount, and
    // natural order puts it before "disk 10".
    EXPECT_EQ(AllDrives(source), (std::vector<std::string>{"/", "/home", "/media/cd", "/media/usb", "/mnt/disk 9",
                                                           "/mnt/disk 10", "/mnt/nas", "/srv/music"}));
}

TEST(MountTable, SystemTableHasARoot) {
    // Reads the running machine's table; MountOf must resolve "/" to an entry whose point is "/"
    // itself.
    const auto table = SystemMounts().Read();
    ASSERT_FALSE(table.empty());
    const MountEntry* root = MountOf(table, "/");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mountPoint, "/");
}

TEST(MountTable, HolderOfAPath) {
    // MountOf picks the longest mount point that holds the path at a component boundary, and at
    // equal points the later entry. So "/homework" falls to "/", the trailing slash of
    // "/home/u/nas/" still matches "/home/u/nas", and the second "/home" hides the first.
    const std::vector<MountEntry> table = {
        Mount("/", "ext4", "/dev/sda2"),
        Mount("/home", "ext4", "/dev/sda3"),
        Mount("/home/u/nas/", "nfs", "alpha:/x"),
        Mount("/home", "nfs", "beta:/home"),  // hides the first /home
    };
    struct Row {
        const char* path;
        const char* source;
    };
    const Row rows[] = {
        {"/", "/dev/sda2"},
        {"/etc", "/dev/sda2"},
        {"/homework", "/dev/sda2"},
        {"/home", "beta:/home"},
        {"/home/u/Music", "beta:/home"},
        {"/home/u/nas", "alpha:/x"},
        {"/home/u/nas/a", "alpha:/x"},
    };
    for (const Row& r : rows) {
        const MountEntry* m = MountOf(table, r.path);
        ASSERT_NE(m, nullptr) << r.path;
        EXPECT_EQ(m->source, r.source) << r.path;
    }
    // An empty table holds no path.
    EXPECT_EQ(MountOf({}, "/x"), nullptr);
}

// Sets the mount ids that link each entry to the mount it sits on.
MountEntry Child(int id, int parentId, MountEntry m) {
    m.id = id;
    m.parentId = parentId;
    return m;
}

TEST(MountTable, MountPointsAmongAFoldersSubfolders) {
    // In no particular order, as mountinfo may list them; the root sits on a mount outside.
    const auto drives = DriveTableOf({
        Child(21, 20, Mount("/proc", "proc", "proc")),
        Child(20, 1, Mount("/", "ext4", "/dev/sda2")),
        Child(22, 20, Mount("/home", "ext4", "/dev/sda3")),
        Child(23, 22, Mount("/home/u/nas/", "nfs", "alpha:/x")),
        Child(24, 22, Mount("/home/u/nas2", "nfs", "alpha:/y")),
        Child(25, 22, Mount("/home/u-x/y", "ext4", "/dev/sdb1")),      // sorts between /home/u and /home/u/...
        Child(26, 22, Mount("/home/u/deep/a/b", "ext4", "/dev/sdb2")),  // not directly inside /home/u
        Child(27, 20, Mount("/media/old", "vfat", "/dev/sdc1", true)),
        Child(28, 27, Mount("/media/old/sub", "vfat", "/dev/sdc2", true)),
        Child(29, 20, Mount("/media", "tmpfs", "tmpfs")),  // above /media/old, which it hides with its own
        Child(30, 29, Mount("/media/new", "vfat", "/dev/sdd1", true)),
        Child(31, 20, Mount("/srv/part", "ext4", "/dev/sda2", false, "/data")),  // a bind mount of a part
        Child(32, 20, Mount("/etc/hosts", "ext4", "/dev/sda2", false, "/hosts")),
        Child(33, 20, Mount("/net", "autofs", "systemd-1")),
        Child(34, 33, Mount("/net/alpha", "nfs", "alpha:/")),  // an automounter's mount, made
        Child(35, 21, Mount("/proc/sys", "proc", "proc")),
        Child(36, 35, Mount("/proc/sys", "proc", "proc")),  // stacked on the one before
    });
    struct Row {
        const char* dir;
        bool tells;
        std::vector<std::string> names;
    };
    // Only names directly inside the folder count: "/" lists "home" but not "etc", whose "hosts"
    // is one level deeper. "/media" lists only "new", because the later tmpfs on "/media" hides
    // "/media/old" and its "sub". The stacked "/proc/sys" is listed once.
    const std::vector<Row> rows = {
        {"/", true, {"home", "media", "net", "proc"}},
        {"/home", true, {}},
        {"/home/u", true, {"nas", "nas2"}},
        {"/home/u/", true, {"nas", "nas2"}},
        {"/home/u/deep/a", true, {"b"}},
        {"/homework", true, {}},
        {"/media", true, {"new"}},
        {"/media/old", true, {}},
        {"/proc", true, {"sys"}},
        {"/srv", true, {"part"}},
        {"/etc", true, {"hosts"}},
        {"/net", false, {}},         // on the automounter: each entry may be a mount to be made
        {"/net/beta/x", false, {}},  // the same, deeper down
        {"/net/alpha", true, {}},    // on the file system mounted there
        {"relative", false, {}},
    };
    for (const Row& r : rows) {
        // Starting with a stray name shows that each call clears the vector, whether it returns
        // true or false.
        std::vector<std::string> names{"left over"};
        EXPECT_EQ(drives->MountedSubfolders(r.dir, names), r.tells) << r.dir;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, r.names) << r.dir;
    }

    // A table that does not hold the folder cannot tell (test fixtures hold only a few folders).
    const auto partial = DriveTableOf({Mount("/mnt/disk", "ext4", "/dev/sdb1"), Mount("/mnt/disk/usb", "vfat", "/dev/sdc1")});
    std::vector<std::string> names;
    EXPECT_TRUE(partial->MountedSubfolders("/mnt/disk", names));
    EXPECT_EQ(names, std::vector<std::string>{"usb"});
    EXPECT_FALSE(partial->MountedSubfolders("/tmp", names));
    EXPECT_TRUE(names.empty());
}

// What the system's table tells agrees with what the kernel says of each subfolder, in the
// system folders that hold mount points on every Linux machine.
TEST(MountTable, SystemTableTellsTheMountPointsTheKernelSees) {
    // Each name the table gives as mounted must be exactly a subfolder that statx reports as a
    // mount root.
    const auto drives = DriveTableOf(SystemMounts().Read());
    const std::vector<std::string> parents = {"/", "/dev", "/proc", "/sys", "/sys/fs", "/sys/fs/cgroup", "/sys/kernel", "/run"};

    std::size_t mountsSeen = 0;
    for (const std::string& parent : parents) {
        std::vector<std::string> mounted;
        // Folders the table cannot tell about, or that cannot be listed, are passed over rather
        // than failed.
        if (!drives->MountedSubfolders(parent, mounted)) continue;
        FolderListing listing;
        if (!ListFolder(parent, {}, listing, kListFolders | kMountsKnown)) continue;
        for (const std::string& name : listing.folders) {
            // Avoids a doubled slash for children of "/".
            const std::string path = (parent == "/" ? "" : parent) + "/" + name;
            struct statx sx {};
            // AT_SYMLINK_NOFOLLOW and AT_NO_AUTOMOUNT keep statx from following a link or setting
            // off an automount; a subfolder gone since the listing is skipped.
            if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0) continue;
            // Without the bit in the mask the kernel gives no answer to compare with, so the whole
            // test is skipped rather than failed.
            if (!(sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)) GTEST_SKIP() << "the kernel does not tell mount roots";
            const bool kernelSays = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
            const bool tableSays = std::find(mounted.begin(), mounted.end(), name) != mounted.end();
            EXPECT_EQ(tableSays, kernelSays) << path;
            mountsSeen += kernelSays;
        }
    }
    // Requires at least one real mount root, so the test cannot pass by comparing nothing.
    EXPECT_GT(mountsSeen, 0u);
}

TEST(MountTable, ServersOfNetworkMounts) {
    struct Row {
        MountEntry m;
        const char* server;
    };
    // The server is the host before ':' for NFS, with brackets around an IPv6 address removed, the
    // first component after "//" for CIFS, and the host after "user@" for sshfs, even with an
    // empty path; a local device gives "".
    const std::vector<Row> rows = {
        {Mount("/a", "nfs", "alpha:/export"), "alpha"},
        {Mount("/a", "nfs4", "alpha.lan:/"), "alpha.lan"},
        {Mount("/a", "nfs", "[fe80::1]:/export"), "fe80::1"},
        {Mount("/a", "cifs", "//beta/music"), "beta"},
        {Mount("/a", "fuse.sshfs", "me@gamma:/srv"), "gamma"},
        {Mount("/a", "fuse.sshfs", "gamma:"), "gamma"},
        {Mount("/a", "ext4", "/dev/sda1"), ""},
    };
    for (const Row& r : rows) EXPECT_EQ(ServerOf(r.m), r.server) << r.m.source;
}

TEST(NetworkRoots, AreNeverPaths) {
    EXPECT_TRUE(IsNetworkRoot(NetworkRoot()));
    EXPECT_TRUE(IsNetworkRoot(NetworkRoot("alpha")));
    EXPECT_EQ(NetworkRootServer(NetworkRoot("alpha")), "alpha");
    EXPECT_EQ(NetworkRootServer(NetworkRoot()), "");
    // None of these path-like strings, UNC-style ones included, is taken for a network root.
    for (const char* path : {"/", "//", "//alpha", "//alpha/share", "\\\\", "\\\\alpha"}) EXPECT_FALSE(IsNetworkRoot(path)) << path;
}

TEST(NetworkRoots, ServersAndTheirSharesInTableOrder) {
    const std::vector<MountEntry> table = {
        Mount("/", "ext4", "/dev/sda2"),
        Mount("/mnt/b1", "cifs", "//beta/one"),
        Mount("/mnt/a1", "nfs", "alpha:/one"),
        Mount("/mnt/b2", "cifs", "//beta/two"),
    };
    // Each server once, in the order it first appears, so beta comes before alpha; shares keep
    // table order, and an empty server name has none.
    EXPECT_EQ(NetworkServers(table), (std::vector<std::string>{"beta", "alpha"}));
    EXPECT_EQ(NetworkShares(table, "beta"), (std::vector<std::string>{"/mnt/b1", "/mnt/b2"}));
    EXPECT_TRUE(NetworkShares(table, "").empty());
}

}  // namespace
}  // namespace quavette::platform
