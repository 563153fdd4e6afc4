/*
 * Turns the kernel's mount table into MountEntry records and answers questions about it: which
 * mounts are drives and of what kind, which mount holds a path, and which network servers and
 * shares are mounted. ProcMountSource reads /proc/self/mountinfo, or /proc/mounts when that yields
 * nothing, and marks block devices removable from sysfs. Drives and the network queries first
 * narrow a table with Visible, then classify each entry with KindOf. Parsing and classification
 * take plain text or tables, so any MountSource can feed them.
 */
#include "platform/linux/Mounts.h"
#include "platform/Listing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace quavette::platform {

namespace {

// Mount tables escape blanks, tabs, newlines and backslashes as three octal digits.
std::string Unescape(std::string_view s) {
    // An escape is a backslash and three octal digits, the first at most 3 so the value fits a
    // byte: "\040" gives (0<<6)|(4<<3)|0 = 32. Any other backslash is copied as it is.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>(((a - '0') << 6) | ((b - '0') << 3) | (c - '0'));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Runs of spaces and tabs separate fields, so "a  b " gives two fields and no empty ones; the
// views point into line.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> f;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size()) break;
        std::size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        f.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return f;
}

// An empty line in the middle reaches fn as an empty view; a final newline adds no empty line
// after it.
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        fn(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

bool OneOf(std::string_view s, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), s) != set.end();
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadWholeFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// majorMinor is the mountinfo device field, such as "8:1". The first readable flag decides, and
// only "1" means removable; if neither flag can be read the device is not removable.
bool RemovableDevice(std::string_view majorMinor) {
    const std::string base = "/sys/dev/block/" + std::string(majorMinor);
    // A partition has no flag of its own; its disk, one level up, has.
    for (const char* rel : {"/removable", "/../removable"}) {
        std::ifstream in(base + rel);
        char c = 0;
        if (in >> c) return c == '1';
    }
    return false;
}

class ProcMountSource final : public MountSource {
public:
    // Each mountinfo line is parsed on its own so that its third field, the device number, can go
    // to RemovableDevice; lines ParseMountInfo rejects are dropped. Entries from the /proc/mounts
    // fallback are never marked removable.
    std::vector<MountEntry> Read() const override {
        std::string info = ReadWholeFile("/proc/self/mountinfo");
        if (info.empty()) return ParseMounts(ReadWholeFile("/proc/mounts"));
        std::vector<MountEntry> entries;
        ForEachLine(info, [&](std::string_view line) {
            auto f = Fields(line);
            auto one = ParseMountInfo(line);
            if (one.empty() || f.size() < 3) return;
            MountEntry e = std::move(one.front());
            if (e.source.starts_with("/dev/")) e.removable = RemovableDevice(f[2]);
            entries.push_back(std::move(e));
        });
        return entries;
    }
};

// The visible mounts of whole file systems, one per mount point (a later mount on the same
// point hides the earlier one).
std::vector<MountEntry> Visible(const std::vector<MountEntry>& table) {
    // Index of the last entry on each point; with two mounts on "/mnt" only the second passes the
    // check below.
    std::map<std::string_view, std::size_t> last;
    for (std::size_t i = 0; i < table.size(); ++i) last[table[i].mountPoint] = i;
    std::vector<MountEntry> out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const MountEntry& m = table[i];
        if (last[m.mountPoint] != i) continue;
        // A btrfs subvolume counts as whole when its super options name it, e.g. root "/home" with
        // "subvol=/home".
        const bool whole = m.root == "/" ||
                           (m.fsType == "btrfs" && m.superOptions.find("subvol=" + m.root) != std::string::npos);
        if (whole) out.push_back(m);
    }
    return out;
}

// "/mnt/a//" becomes "/mnt/a"; a lone "/" is kept.
std::string_view Trimmed(std::string_view point) {
    while (point.size() > 1 && point.ends_with('/')) point.remove_suffix(1);
    return point;
}

}  // namespace

// Built on first use and shared by all callers; each Read goes back to the kernel.
const MountSource& SystemMounts() {
    static ProcMountSource source;
    return source;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> out;
    ForEachLine(text, [&](std::string_view line) {
        auto f = Fields(line);
        // id parent major:minor root mount-point options [optional...] - type source super-options
        if (f.size() < 9) return;
        // Fields 0 to 5 are fixed, so the "-" is sought from 6: with one optional field it sits at
        // 7, putting the type at 8, the source at 9 and the super options at 10. A line with no
        // separator, or with fewer than two fields after it, is skipped.
        std::size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        if (dash + 2 >= f.size()) return;
        MountEntry e;
        // If parsing fails, from_chars leaves the id at its default.
        std::from_chars(f[0].data(), f[0].data() + f[0].size(), e.id);
        std::from_chars(f[1].data(), f[1].data() + f[1].size(), e.parentId);
        e.root = Unescape(f[3]);
        e.mountPoint = Unescape(f[4]);
        e.fsType = Unescape(f[dash + 1]);
        e.source = Unescape(f[dash + 2]);
        if (dash + 3 < f.size()) e.superOptions = Unescape(f[dash + 3]);
        out.push_back(std::move(e));
    });
    return out;
}

// The four-column layout: source, mount point, type, options. Root and ids keep their defaults;
// "#" lines and lines with fewer than three fields are skipped.
std::vector<MountEntry> ParseMounts(std::string_view text) {
    std::vector<MountEntry> out;
    ForEachLine(text, [&](std::string_view line) {
        auto f = Fields(line);
        if (f.size() < 3 || f[0].starts_with('#')) return;
        MountEntry e;
        e.source = Unescape(f[0]);
        e.mountPoint = Unescape(f[1]);
        e.fsType = Unescape(f[2]);
        if (f.size() > 3) e.superOptions = Unescape(f[3]);
        out.push_back(std::move(e));
    });
    return out;
}

// The first matching test wins: optical, network, memory, kernel or virtual file systems, zfs,
// then /dev/ devices by their removable flag. So "udf" on a /dev device is CdRom, and an unlisted
// type whose source is not under /dev/ is Unknown.
DriveKind KindOf(const MountEntry& m) {
    const std::string_view t = m.fsType;
    if (OneOf(t, {"iso9660", "udf"}) || m.source.starts_with("/dev/sr") || m.source.starts_with("/dev/cdrom"))
        return DriveKind::CdRom;
    if (OneOf(t, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "fuse.glusterfs",
                  "fuse.sshfs", "sshfs", "fuse.rclone", "davfs", "fuse.davfs2", "fuse.curlftpfs", "fuse.s3fs"}))
        return DriveKind::Remote;
    if (OneOf(t, {"tmpfs", "ramfs"})) return DriveKind::Ram;
    if (OneOf(t, {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
                  "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "autofs",
                  "efivarfs", "rpc_pipefs", "nsfs", "squashfs", "selinuxfs", "overlay", "nfsd"}))
        return DriveKind::Pseudo;
    if (t == "zfs") return DriveKind::Fixed;
    if (m.source.starts_with("/dev/")) return m.removable ? DriveKind::Removable : DriveKind::Fixed;
    return DriveKind::Unknown;
}

// Sorted with NaturalLess, so "/mnt/disk2" comes before "/mnt/disk10".
std::vector<std::string> Drives(const MountSource& source, bool (*want)(DriveKind)) {
    std::vector<std::string> out;
    for (const MountEntry& m : Visible(source.Read())) {
        if (want(KindOf(m))) out.push_back(m.mountPoint);
    }
    std::sort(out.begin(), out.end(), NaturalLess{});
    return out;
}

std::vector<std::string> FixedDrives(const MountSource& source) {
    return Drives(source, [](DriveKind k) { return k == DriveKind::Fixed; });
}

// Ram, Pseudo and Unknown mounts are left out.
std::vector<std::string> AllDrives(const MountSource& source) {
    return Drives(source, [](DriveKind k) {
        return k == DriveKind::Fixed || k == DriveKind::Removable || k == DriveKind::Remote || k == DriveKind::CdRom;
    });
}

// The longest mount point that is a whole-name prefix of path wins. For "/mnt/ab/x", "/mnt/a"
// fails because 'b' follows it rather than '/'. A relative path gives null, and the result points
// into table.
const MountEntry* MountOf(const std::vector<MountEntry>& table, std::string_view path) {
    const MountEntry* best = nullptr;
    std::size_t bestLength = 0;
    for (const MountEntry& m : table) {
        const std::string_view point = Trimmed(m.mountPoint);
        const bool holds = point == "/" ? path.starts_with('/')
                                        : path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
        // A later mount on the same point hides the earlier one, hence ">=".
        if (holds && (!best || point.size() >= bestLength)) {
            best = &m;
            bestLength = point.size();
        }
    }
    return best;
}

// Only Remote mounts have a server. "//host/share" gives "host"; otherwise a "user@" before the
// first colon is dropped, a bracketed address gives what lies inside the brackets, and the rest
// ends at the first colon, so "user@host:/export" gives "host".
std::string ServerOf(const MountEntry& m) {
    if (KindOf(m) != DriveKind::Remote) return {};
    std::string_view s = m.source;
    if (s.starts_with("//") || s.starts_with("\\\\")) {
        s.remove_prefix(2);
        const std::size_t end = s.find_first_of("/\\");
        return std::string(s.substr(0, end));
    }
    if (auto at = s.find('@'); at != std::string_view::npos && at < s.find(':')) s.remove_prefix(at + 1);
    if (s.starts_with('[')) {
        const std::size_t close = s.find(']');
        if (close != std::string_view::npos) return std::string(s.substr(1, close - 1));
    }
    const std::size_t colon = s.find(':');
    return std::string(colon == std::string_view::npos ? s : s.substr(0, colon));
}

// Each server appears once, in the order of its first visible mount; empty results are skipped.
std::vector<std::string> NetworkServers(const std::vector<MountEntry>& table) {
    std::vector<std::string> out;
    for (const MountEntry& m : Visible(table)) {
        std::string server = ServerOf(m);
        if (!server.empty() && std::find(out.begin(), out.end(), server) == out.end()) out.push_back(server);
    }
    return out;
}

// An empty server lists nothing, even though local mounts also give an empty ServerOf.
std::vector<std::string> NetworkShares(const std::vector<MountEntry>& table, std::string_view server) {
    std::vector<std::string> out;
    for (const MountEntry& m : Visible(table)) {
        if (!server.empty() && ServerOf(m) == server) out.push_back(m.mountPoint);
    }
    return out;
}

}  // namespace quavette::platform
