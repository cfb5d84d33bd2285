#include "serial/open_failure_hint.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kt7604 {
namespace {

constexpr char kSerialGroup[] = "dialout";

// The group that owns the device; dialout when it cannot be told.
std::string DeviceGroup(const std::string& device) {
    struct stat status {};
    if (::stat(device.c_str(), &status) != 0) {
        return kSerialGroup;
    }
    const group* entry = ::getgrgid(status.st_gid);
    if (entry == nullptr || entry->gr_name == nullptr || entry->gr_name[0] == '\0') {
        return kSerialGroup;
    }
    return entry->gr_name;
}

}  // namespace

DeviceAccess CheckDeviceAccess(const std::string& device) {
    if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
        return DeviceAccess::Allowed;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return DeviceAccess::Missing;
    }
    return errno == EACCES || errno == EPERM ? DeviceAccess::Denied : DeviceAccess::Allowed;
}

std::string PermissionHint(const std::string& device) {
    const std::string group = DeviceGroup(device);
    return "no permission to open " + device + ": add yourself to the group " + group +
           " with `sudo usermod -aG " + group + " $USER`, then log in again";
}

std::optional<std::string> OpenFailureHint(const std::string& device) {
    if (CheckDeviceAccess(device) != DeviceAccess::Denied) {
        return std::nullopt;
    }
    return PermissionHint(device);
}

}  // namespace kt7604
