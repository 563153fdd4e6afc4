#include "platform/LocalDisks.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string_view>

namespace quavette::platform {

namespace {

struct Mount {
    std::string device;  // "<major>:<minor>"
    std::string root;    // the part of the file system mounted here
    std::string mountPoint;
    std::string fsType;
    std::string source;
    std::string superOptions;
};

// Mount tables write blanks, tabs, newlines and backslashes as a backslash and three octal digits.
std::string Unescape(std::string_view s) {
    std::string out;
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

// id parent major:minor root mount-point options [optional fields...] - type source super-options
std::vector<Mount> ParseMountInfo(const std::string& text) {
    std::vector<Mount> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto f = Fields(line);
        if (f.size() < 9) continue;
        std::size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        if (dash + 2 >= f.size()) continue;
        Mount m;
        m.device = std::string(f[2]);
        m.root = Unescape(f[3]);
        m.mountPoint = Unescape(f[4]);
        m.fsType = Unescape(f[dash + 1]);
        m.source = Unescape(f[dash + 2]);
        if (dash + 3 < f.size()) m.superOptions = Unescape(f[dash + 3]);
        out.push_back(std::move(m));
    }
    return out;
}

bool OneOf(std::string_view s, std::initializer_list<std::string_view> set) {
    return std::find(set.begin(), set.end(), s) != set.end();
}

bool NotADisk(const Mount& m) {
    const std::string_view t = m.fsType;
    if (OneOf(t, {"iso9660", "udf"}) || m.source.starts_with("/dev/sr") || m.source.starts_with("/dev/cdrom"))
        return true;  // optical
    if (OneOf(t, {"tmpfs", "ramfs"}) || m.source.starts_with("/dev/ram") || m.source.starts_with("/dev/zram"))
        return true;  // RAM
    if (OneOf(t, {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs",
                  "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "autofs",
                  "efivarfs", "rpc_pipefs", "nsfs", "squashfs", "selinuxfs", "overlay", "nfsd"}))
        return true;  // pseudo, or a read-only image
    if (OneOf(t, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs"}) ||
        t.starts_with("fuse."))
        return true;  // network, or a user-space file system that is no disk of its own
    return false;
}

bool Removable(const std::string& sysDevBlock, const std::string& device) {
    const std::string base = sysDevBlock + "/" + device;
    // A partition has no flag of its own; its disk, one level up, has.
    for (const char* rel : {"/removable", "/../removable"}) {
        std::ifstream in(base + rel);
        char c = 0;
        if (in >> c) return c == '1';
    }
    return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Digit runs by value, ASCII letters without regard to case; ties broken byte-wise, so the
// order is total.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t si = i, sj = j;
            while (si < a.size() && a[si] == '0') ++si;
            while (sj < b.size() && b[sj] == '0') ++sj;
            std::size_t ei = si, ej = sj;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            if (ei - si != ej - sj) return (ei - si) < (ej - sj);
            const int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const char ca = Fold(a[i]), cb = Fold(b[j]);
        if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;
}

}  // namespace

std::vector<std::string> LocalDisks(const MountTableFiles& files) {
    std::ifstream in(files.mountInfo, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<Mount> table = ParseMountInfo(text.str());

    // A later mount on the same point hides the earlier one.
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < table.size(); ++i) last[table[i].mountPoint] = i;

    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Mount& m = table[i];
        if (last[m.mountPoint] != i) continue;
        // A bind mount of a folder inside a file system is not a drive of its own; a btrfs
        // subvolume mounted by name is.
        const bool whole = m.root == "/" ||
                           (m.fsType == "btrfs" && m.superOptions.find("subvol=" + m.root) != std::string::npos);
        if (!whole || NotADisk(m)) continue;
        const bool blockDevice = m.source.starts_with("/dev/");
        if (m.fsType == "zfs" || (blockDevice && !Removable(files.sysDevBlock, m.device))) out.push_back(m.mountPoint);
    }
    std::sort(out.begin(), out.end(), NaturalLess);
    return out;
}

}  // namespace quavette::platform
