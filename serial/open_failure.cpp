#include "serial/open_failure.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace kt7604 {
namespace {

constexpr char kSerialGroup[] = "dialout";

std::string GroupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    if (entry == nullptr || entry->gr_name == nullptr || entry->gr_name[0] == '\0') {
        return std::to_string(gid);
    }
    return entry->gr_name;
}

std::string UserName(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    if (entry == nullptr || entry->pw_name == nullptr || entry->pw_name[0] == '\0') {
        return std::to_string(uid);
    }
    return entry->pw_name;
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
            failure.permission = PermissionFactsOf(device);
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
        case LinkFault::Busy:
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

DeviceAccess CheckDeviceAccess(const std::string& device) {
    if (::faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0) {
        return DeviceAccess::Allowed;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return DeviceAccess::Missing;
    }
    return errno == EACCES || errno == EPERM ? DeviceAccess::Denied : DeviceAccess::Allowed;
}

PermissionFacts PermissionFactsOf(const std::string& device) {
    PermissionFacts facts;
    facts.serialGroup = kSerialGroup;
    facts.joinGroup = kSerialGroup;
    struct stat status {};
    if (::stat(device.c_str(), &status) != 0) {
        return facts;
    }
    // Joining the device's group helps only when that group may read and write it, and the
    // group root is never one to join.
    const bool groupMayUse = (status.st_mode & S_IRGRP) != 0 && (status.st_mode & S_IWGRP) != 0;
    const group* entry = ::getgrgid(status.st_gid);
    if (groupMayUse && status.st_gid != 0 && entry != nullptr && entry->gr_name != nullptr &&
        entry->gr_name[0] != '\0') {
        facts.joinGroup = entry->gr_name;
        return facts;
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    facts.joinGroup.clear();
    facts.owner = UserName(status.st_uid);
    facts.group = GroupName(status.st_gid);
    facts.mode = mode;
    return facts;
}

}  // namespace kt7604
