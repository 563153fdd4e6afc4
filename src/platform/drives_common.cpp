#include "platform/Drives.h"

// Which kinds of drive a scan offers, the same on every system; each backend only says what
// kind each of its drives is.
namespace quavette::platform {

namespace {

bool Fixed(DriveKind k) { return k == DriveKind::Fixed; }
bool Offered(DriveKind k) {
    return k == DriveKind::Fixed || k == DriveKind::Removable || k == DriveKind::Remote || k == DriveKind::CdRom;
}

}  // namespace

bool DriveTable::MountedSubfolders(std::string_view, std::vector<std::string>& names) const {
    names.clear();
    return false;
}

std::vector<std::string> FixedDrives(const DriveTable& table) { return table.Roots(Fixed); }
std::vector<std::string> FixedDrives(const DriveSource& source) { return FixedDrives(*source.Read()); }
std::vector<std::string> AllDrives(const DriveTable& table) { return table.Roots(Offered); }
std::vector<std::string> AllDrives(const DriveSource& source) { return AllDrives(*source.Read()); }

}  // namespace quavette::platform
