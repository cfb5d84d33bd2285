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

OpenError ClassifyOpenFailure(const std::string& device, DriverRefusal reported,
                              std::string message) {
    OpenError error{OpenFailure::Other, device, std::move(message)};
    switch (CheckDeviceAccess(device)) {
        case DeviceAccess::Missing:
            error.reason = OpenFailure::Missing;
            return error;
        case DeviceAccess::Denied:
            error.reason = OpenFailure::Permission;
            return error;
        case DeviceAccess::Allowed:
            break;
    }
    switch (reported) {
        case DriverRefusal::NotFound:
            error.reason = OpenFailure::Missing;
            break;
        case DriverRefusal::Refused:
            // This user may open it, so what refused the open was another holder's exclusive
            // mode or lock file.
            error.reason = OpenFailure::Busy;
            break;
        case DriverRefusal::Other:
            break;
    }
    return error;
}

std::string OpenFailureText(const OpenError& error) {
    const std::string head = error.device.empty() ? std::string("无法打开串口：")
                                                  : "无法打开串口 " + error.device + "：";
    switch (error.reason) {
        case OpenFailure::None:
            break;
        case OpenFailure::Missing:
            return head + "设备不存在";
        case OpenFailure::Busy:
            return head + "串口已被其他程序占用";
        case OpenFailure::Permission:
            return head + "没有读写权限；" + PermissionHint(error.device);
        case OpenFailure::Other:
            if (!error.device.empty() && !IsCharacterDevice(error.device)) {
                return head + "不是串口设备";
            }
            return head + (error.message.empty() ? std::string("打开失败") : error.message);
    }
    return {};
}

std::optional<std::string> OpenFailureHint(const OpenError& error) {
    if (error.reason != OpenFailure::Permission) {
        return std::nullopt;
    }
    return PermissionHint(error.device);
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
