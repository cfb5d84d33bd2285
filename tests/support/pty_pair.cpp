/*
 * Opens a pseudo-terminal, makes it raw and moves bytes over its far side. The constructor either
 * finishes with an open, non-blocking descriptor and a device path, or throws. Writing and reading
 * share far_, where -1 means closed: Write then takes no bytes and the reads return empty. Because
 * the descriptor is non-blocking, waiting is done in poll with a time limit.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kt7604::testing {
namespace {

[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyPair::PtyPair() {
    far_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (far_ < 0) {
        Fail("posix_openpt");
    }
    termios raw{};
    const char* path = nullptr;
    if (::grantpt(far_) != 0 || ::unlockpt(far_) != 0 || (path = ::ptsname(far_)) == nullptr ||
        ::tcgetattr(far_, &raw) != 0) {
        // close may change errno, which Fail reads, so the first error is kept across it. The
        // destructor doesn't run when a constructor throws, so far_ must be closed here.
        const int error = errno;
        ::close(far_);
        errno = error;
        Fail("pseudo-terminal set-up");
    }
    devicePath_ = path;
    ::cfmakeraw(&raw);
    if (::tcsetattr(far_, TCSANOW, &raw) != 0 ||
        ::fcntl(far_, F_SETFL, ::fcntl(far_, F_GETFL) | O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(far_);
        errno = error;
        Fail("pseudo-terminal raw mode");
    }
}

PtyPair::~PtyPair() {
    CloseFar();
}

bool PtyPair::Write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (far_ < 0) {
            return false;
        }
        const ssize_t n = ::write(far_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // No room for now: wait up to 1000 ms, then go on from done. If there is still no room the
        // result is false, though earlier bytes may already have been sent.
        if (n < 0 && errno == EAGAIN) {
            pollfd writable{far_, POLLOUT, 0};
            if (::poll(&writable, 1, 1000) > 0) {
                continue;
            }
        }
        return false;
    }
    return true;
}

bool PtyPair::Write(std::string_view bytes) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> PtyPair::ReadAvailable() {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    while (far_ >= 0) {
        const ssize_t n = ::read(far_, chunk, sizeof chunk);
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return bytes;
}

std::vector<std::uint8_t> PtyPair::Read(std::size_t count, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<std::uint8_t> bytes = ReadAvailable();
    while (bytes.size() < count && far_ >= 0) {
        // Whole milliseconds, rounded down: with 0.4 ms left the count is 0 and the wait ends.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd readable{far_, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        const std::vector<std::uint8_t> more = ReadAvailable();
        // A hang-up makes poll return at once, so without this exit the loop would spin until the
        // deadline.
        if (more.empty() && (readable.revents & (POLLHUP | POLLERR)) != 0) {
            break;  // no tool side open: nothing will come
        }
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    // May hold more than count bytes, because ReadAvailable takes all that is waiting.
    return bytes;
}

termios PtyPair::ToolSideTermios() const {
    // On the far side of a pseudo-terminal, tcgetattr reports the tool side's settings.
    termios settings{};
    if (::tcgetattr(far_, &settings) != 0) {
        Fail("tcgetattr");
    }
    return settings;
}

void PtyPair::CloseFar() {
    if (far_ >= 0) {
        ::close(far_);
        far_ = -1;
    }
}

}  // namespace kt7604::testing
