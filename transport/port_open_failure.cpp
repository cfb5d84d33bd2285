#include "transport/port_open_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kt7604::transport {

namespace {

PortFailure Failure(PortProblem problem, const std::string& device, const std::string& why) {
    return {problem, "无法打开串口 " + device + "：" + why};
}

}  // namespace

PortFailure ClassifyOpenFailure(const std::string& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0) {
        if (errno == EACCES) {
            return Failure(PortProblem::Permission, device,
                           "没有访问权限（把用户加入 dialout 组：sudo usermod -aG dialout $USER，"
                           "然后重新登录）");
        }
        return Failure(PortProblem::Missing, device, "设备不存在");
    }
    if (!S_ISCHR(info.st_mode)) {
        return Failure(PortProblem::Other, device, "不是串口设备");
    }
    if (::access(device.c_str(), R_OK | W_OK) != 0) {
        return Failure(PortProblem::Permission, device,
                       "没有读写权限（把用户加入 dialout 组：sudo usermod -aG dialout $USER，"
                       "然后重新登录）");
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EBUSY) {
            return Failure(PortProblem::Busy, device, "串口已被其他程序占用");
        }
        if (error == EACCES || error == EPERM) {
            return Failure(PortProblem::Permission, device,
                           "没有读写权限（把用户加入 dialout 组：sudo usermod -aG dialout $USER，"
                           "然后重新登录）");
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
