#include "serial/open_failure.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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

bool IsCharacterDevice(const std::string& device) {
    struct stat status {};
    return ::stat(device.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

}  // namespace

LinkFailure ClassifyOpenFailure(const std::string& device, LinkFault reported,
                                std::string message) {
    LinkFailure failure{LinkFault::Other, device, std::move(message)};
    switch (CheckDeviceAccess(device)) {
        case DeviceAccess::Missing:
            failure.fault = LinkFault::Missing;
            return failure;
        case DeviceAccess::Denied:
            failure.fault = LinkFault::Permission;
            return failure;
        case DeviceAccess::Allowed:
            break;
    }
    switch (reported) {
        case LinkFault::Missing:
            failure.fault = LinkFault::Missing;
            break;
        case LinkFault::Permission:
            // This user may open it, so what refused the open was another holder's exclusive
            // mode or lock file.
            failure.fault = LinkFault::Busy;
            break;
        default:
            if (!IsCharacterDevice(device)) {
                failure.fault = LinkFault::NotSerial;
            }
            break;
    }
    return failure;
}

std::optional<std::string> OpenFailureHint(const LinkFailure& failure) {
    if (failure.fault != LinkFault::Permission) {
        return std::nullopt;
    }
    return PermissionHint(failure.link);
}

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

}  // namespace kt7604
