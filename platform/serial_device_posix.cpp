#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/serial_device.h"

namespace kt7604::platform {
namespace {

speed_t Speed(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B0;
    }
}

SerialOpenFault FaultOf(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return SerialOpenFault::Missing;
        case EACCES:
        case EPERM:
            return SerialOpenFault::Denied;
        case EBUSY:
            return SerialOpenFault::Busy;
        case ENOTTY:
            return SerialOpenFault::NotSerial;
        default:
            return SerialOpenFault::Other;
    }
}

// Whether a program holds the device by the old lock-file convention of serial lines
// (/var/lock/LCK..NAME holding its process id), as programs on other serial libraries do.
bool HeldByLockFile(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    std::string base = path.rfind("/dev/", 0) == 0 ? path.substr(5) : name;
    for (char& c : base) {
        if (c == '/') {
            c = '_';
        }
    }
    std::ifstream file("/var/lock/LCK.." + base);
    long pid = 0;
    if (!(file >> pid) || pid <= 0 || pid == static_cast<long>(::getpid())) {
        return false;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

SerialOpen SerialDevice::Open(const std::string& path, int baud) {
    Close();
    const speed_t speed = Speed(baud);
    if (speed == B0) {
        return {SerialOpenFault::RateRefused, std::to_string(baud)};
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {FaultOf(errno), std::strerror(errno)};
    }
    auto fail = [fd](SerialOpenFault fault, const std::string& message) {
        ::close(fd);
        return SerialOpen{fault, message};
    };
    // Held by this process alone: another holder's lock, or its exclusive mode (which the
    // open itself refused above, with EBUSY, for anyone but root), is Busy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return fail(errno == EWOULDBLOCK ? SerialOpenFault::Busy : FaultOf(errno),
                    std::strerror(errno == EWOULDBLOCK ? EBUSY : errno));
    }
    if (HeldByLockFile(path)) {
        return fail(SerialOpenFault::Busy, std::strerror(EBUSY));
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        return fail(
            errno == ENOTTY || errno == EINVAL ? SerialOpenFault::NotSerial : FaultOf(errno),
            std::strerror(errno));
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // One byte, no timer: with the descriptor non-blocking, a read with nothing there fails
    // with EAGAIN, so that a read of nothing (end of file) says the far end has hung up. (With
    // VMIN 0 a terminal reads nothing there as zero bytes too.)
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        return fail(SerialOpenFault::RateRefused, std::to_string(baud));
    }
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH);
    handle_ = fd;
    return {};
}

void SerialDevice::Close() {
    if (handle_ != kNoHandle) {
        const int fd = static_cast<int>(handle_);
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        handle_ = kNoHandle;
    }
}

IoResult SerialDevice::Read(std::span<std::uint8_t> buffer) {
    if (handle_ == kNoHandle) {
        return {0, true, {}};
    }
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer.data(), buffer.size());
        if (n > 0) {
            return {static_cast<std::size_t>(n), false, {}};
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return {};
        }
        // A terminal whose far end hung up reads as end of file (or EIO) for good.
        return {0, true, n < 0 ? std::strerror(errno) : std::string()};
    }
}

IoResult SerialDevice::Write(std::span<const std::uint8_t> bytes) {
    if (handle_ == kNoHandle) {
        return {0, true, {}};
    }
    for (;;) {
        const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        if (n >= 0) {
            return {static_cast<std::size_t>(n), false, {}};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return {};
        }
        return {0, true, std::strerror(errno)};
    }
}

}  // namespace kt7604::platform
