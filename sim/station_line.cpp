/*
 * Opens the descriptor the station talks through, either a new pseudo-terminal or a named serial
 * device, and puts the line into raw mode at the wanted rate. Both open functions fill a
 * StationLine step by step and return it only when each step has worked; otherwise they return no
 * line and a message built from errno.
 */
#include "sim/station_line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

#include "platform/termios_speed.h"

namespace kt7604::sim {
namespace {

// Call it straight after the failing call, before something else can overwrite errno.
std::string Failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Raw 8N1 at `baud`; without raw mode the pseudo-terminal would echo requests back.
bool MakeRaw(int fd, int baud) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // cfmakeraw sets eight bits without parity but leaves the stop bits alone.
    tio.c_cflag &= ~(CSTOPB | PARENB);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    const std::optional<speed_t> speed = platform::TermiosSpeed(baud);
    if (!speed || ::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0) {
        // A rate without a matching speed_t need not have set errno, and Failure would then report
        // a stale reason.
        errno = EINVAL;
        return false;
    }
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

LineOpen OpenPseudoTerminal(int baud) {
    StationLine line;
    line.fd.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!line.fd) {
        return {std::nullopt, Failure("cannot open a pseudo-terminal")};
    }
    if (::grantpt(line.fd.get()) != 0 || ::unlockpt(line.fd.get()) != 0) {
        return {std::nullopt, Failure("cannot unlock the pseudo-terminal")};
    }
    char name[128];
    if (::ptsname_r(line.fd.get(), name, sizeof name) != 0) {
        return {std::nullopt, Failure("cannot name the pseudo-terminal")};
    }
    line.toolPath = name;
    // Has to follow unlockpt: a peer that is still locked can't be opened.
    line.heldPeer.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!line.heldPeer) {
        return {std::nullopt, Failure("cannot open " + line.toolPath)};
    }
    if (!MakeRaw(line.heldPeer.get(), baud)) {
        return {std::nullopt, Failure("cannot set up " + line.toolPath)};
    }
    return {std::move(line), {}};
}

std::optional<int> FarEndRate(int masterFd) {
    termios tio{};
    if (::tcgetattr(masterFd, &tio) != 0) {
        return std::nullopt;
    }
    return platform::BaudOfTermiosSpeed(::cfgetospeed(&tio));
}

LineOpen OpenSerialDevice(const std::string& path, int baud) {
    StationLine line;
    line.fd.reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!line.fd) {
        return {std::nullopt, Failure("cannot open the serial device " + path)};
    }
    if (!MakeRaw(line.fd.get(), baud)) {
        return {std::nullopt, Failure(path + " is not a usable serial device")};
    }
    line.toolPath = path;
    return {std::move(line), {}};
}

}  // namespace kt7604::sim
