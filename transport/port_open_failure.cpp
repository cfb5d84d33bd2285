#include "transport/port_open_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial/open_failure_hint.h"

namespace kt7604::transport {

namespace {

PortFailure Failure(PortProblem problem, const std::string& device, const std::string& why) {
    return {problem, "无法打开串口 " + device + "：" + why};
}

// The same hint as the window's, naming the device's group.
PortFailure Denied(const std::string& device) {
    return Failure(PortProblem::Permission, device, "没有读写权限；" + PermissionHint(device));
}

}  // namespace

PortFailure ClassifyOpenFailure(const std::string& device) {
    switch (CheckDeviceAccess(device)) {
        case DeviceAccess::Missing:
            return Failure(PortProblem::Missing, device, "设备不存在");
        case DeviceAccess::Denied:
            return Denied(device);
        case DeviceAccess::Allowed:
            break;
    }
    struct stat info {};
    if (::stat(device.c_str(), &info) == 0 && !S_ISCHR(info.st_mode)) {
        return Failure(PortProblem::Other, device, "不是串口设备");
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EBUSY) {
            return Failure(PortProblem::Busy, device, "串口已被其他程序占用");
        }
        if (error == EACCES || error == EPERM) {
            return Denied(device);
        }
        if (error == ENOENT || error == ENODEV || error == ENXIO) {
            return Failure(PortProblem::Missing, device, "设备不存在");
        }
        return Failure(PortProblem::Other, device, std::strerror(error));
    }
    ::close(fd);
    // It opens for us now, so what refused the serial port's open was its exclusive mode or
    // its lock file: another program holds the port.
    return Failure(PortProblem::Busy, device, "串口已被其他程序占用");
}

PortFailure LostPort(const std::string& device) {
    return {PortProblem::Lost, "串口 " + device + " 已断开"};
}

}  // namespace kt7604::transport
