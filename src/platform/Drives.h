#pragma once
// Drives and the network, as the finder and the folder controls need them: the roots of the
// drives of each kind, the drive and the network server a path lies on, the servers of the
// network and the shares of one server. How a system finds them is its backend's business: the
// mount table on Linux (drives_linux.cpp), drive letters and the network enumeration on
// Windows (drives_win.cpp).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quavette::platform {

// The classes a drive falls into. Ram and Pseudo drives (memory and system file systems) are
// never offered or walked as drives.
enum class DriveKind { Fixed, Removable, Remote, CdRom, Ram, Pseudo, Unknown };

// The drives as they were at one moment, so that one scan sees one set of drives.
class DriveTable {
public:
    virtual ~DriveTable() = default;
    // The roots of the drives whose kind `want` accepts, each once, in natural order.
    virtual std::vector<std::string> Roots(bool (*want)(DriveKind)) const = 0;
    // The root of the drive holding an absolute path; empty when no drive holds it.
    virtual std::string RootOf(std::string_view path) const = 0;
    // The network server an absolute path lies on; empty for a path on a local drive.
    virtual std::string ServerOf(std::string_view path) const = 0;
    // The servers of the network, each once. May take long: asked only by a search thread.
    virtual std::vector<std::string> Servers() const = 0;
    // The folders that hold one server's shares, each walked as a folder.
    virtual std::vector<std::string> Shares(std::string_view server) const = 0;
    // The names of the subfolders of `dir` that another file system is mounted on, as the table
    // has them, put in `names` (cleared first). `dir` is a folder's absolute path with no link on
    // the way, as a walk from a real root builds it. False, with `names` empty, where the table
    // cannot tell: no mount in it holds `dir`, or `dir` lies on an automounter's file system,
    // whose entries are mounts made only when first looked up; each subfolder must then be
    // looked at on its own. A table without mount points (Windows) never tells.
    virtual bool MountedSubfolders(std::string_view dir, std::vector<std::string>& names) const;
};

class DriveSource {
public:
    virtual ~DriveSource() = default;
    virtual std::shared_ptr<const DriveTable> Read() const = 0;
};

// The running system's drives.
const DriveSource& SystemDrives();

// The local disks: fixed drives only. What the settings window lists.
std::vector<std::string> FixedDrives(const DriveTable& table);
std::vector<std::string> FixedDrives(const DriveSource& source = SystemDrives());
// Fixed, removable, remote and CD-ROM drives; never RAM or pseudo drives.
std::vector<std::string> AllDrives(const DriveTable& table);
std::vector<std::string> AllDrives(const DriveSource& source = SystemDrives());

// A network root stands for the whole network or for one server's shares. Its form is the
// system's: "\\" and "\\SERVER" on Windows, "network:" and "network:SERVER" on Linux, where "//"
// is the root folder. A folder path can never be taken for one.
bool IsNetworkRoot(std::string_view path);
std::string NetworkRoot(std::string_view server = {});
// The server of a network root; empty for the whole network.
std::string_view NetworkRootServer(std::string_view root);

}  // namespace quavette::platform
