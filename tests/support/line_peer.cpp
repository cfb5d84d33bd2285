/*
 * Gives tests one descriptor, fd_, for either a terminal device or a TCP connection. Both
 * constructors leave fd_ at -1 when a step fails, so ok() must hold before the other calls. The
 * reading methods share one pattern: poll for what is left of the deadline, read what is there, go
 * round again when the read gives EINTR or EAGAIN, and stop on end of file or another error.
 */
#include "tests/support/line_peer.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/termios_speed.h"
#include "tests/support/deadline.h"

namespace kt7604::testing {
namespace {

// A rate without a speed code leaves the line at 9600.
speed_t SpeedOf(int baud) {
    return platform::TermiosSpeed(baud).value_or(B9600);
}

}  // namespace

LinePeer::LinePeer(const std::string& path, int baud) {
    // O_NOCTTY keeps the device from becoming the test's controlling terminal; O_NONBLOCK keeps
    // open() and later reads from blocking.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    termios tio{};
    if (::tcgetattr(fd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        if (::tcsetattr(fd_, TCSANOW, &tio) == 0 && SetRate(baud)) {
            return;
        }
    }
    ::close(fd_);
    fd_ = -1;
}

bool LinePeer::SetRate(int baud) {
    // Starting from the current settings changes the speeds alone and leaves the constructor's raw
    // mode in place.
    termios tio{};
    return ::tcgetattr(fd_, &tio) == 0 && ::cfsetispeed(&tio, SpeedOf(baud)) == 0 &&
           ::cfsetospeed(&tio, SpeedOf(baud)) == 0 && ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

LinePeer::LinePeer(const TcpEndpoint& endpoint) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(), &hints,
                      &found) != 0) {
        return;
    }
    // The family comes from the address, so ::1 gets an IPv6 socket. Non-blocking mode is set only
    // after connect(), which could otherwise return EINPROGRESS and count as a failure.
    fd_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && ::connect(fd_, found->ai_addr, found->ai_addrlen) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    ::freeaddrinfo(found);
    if (fd_ >= 0) {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
}

bool LinePeer::ClosedByPeer(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, MillisUntil(deadline)) <= 0) {
            return false;
        }
        std::uint8_t buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // Data is dropped and the wait goes on; a reset connection counts as closed just as an
        // orderly end does.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            return true;
        }
    }
}

LinePeer::~LinePeer() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool LinePeer::Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // send() on a connection, so that a far side gone away is an error and no SIGPIPE.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            n = ::write(fd_, bytes.data(), bytes.size());
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A full output buffer (EAGAIN) also ends here with false, when part of the bytes may
        // already have gone.
        if (n <= 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

std::vector<std::uint8_t> LinePeer::Read(std::size_t count, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<std::uint8_t> got;
    while (got.size() < count) {
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, MillisUntil(deadline)) <= 0) {
            break;
        }
        std::uint8_t buffer[256];
        // The cap leaves surplus bytes for the next call: with count 300, a first read of 256 is
        // followed by one of at most 44.
        const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - got.size()));
        if (n > 0) {
            got.insert(got.end(), buffer, buffer + n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            break;
        }
    }
    return got;
}

std::vector<std::uint8_t> LinePeer::ReadUntilQuiet(std::chrono::milliseconds quiet,
                                                   std::chrono::milliseconds limit) {
    const Clock::time_point end = Clock::now() + limit;
    std::vector<std::uint8_t> got;
    while (Clock::now() < end) {
        pollfd pfd{fd_, POLLIN, 0};
        // Each arrival restarts the quiet time, but the limit caps it: with quiet 50 ms and limit
        // 200 ms, a wait begun at 180 ms lasts about 20.
        const Clock::time_point quietEnd = std::min(end, Clock::now() + quiet);
        if (::poll(&pfd, 1, MillisUntil(quietEnd)) <= 0) {
            break;
        }
        std::uint8_t buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            got.insert(got.end(), buffer, buffer + n);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            break;
        }
    }
    return got;
}

void LinePeer::DiscardInput() {
    ::tcflush(fd_, TCIFLUSH);
}

}  // namespace kt7604::testing
