/*
 * Drives a terminal device through a non-blocking descriptor, so that waiting is done in poll.
 * Open takes the line claim, opens and locks the device, checks that it is a terminal, frames it
 * and flushes it; a step that fails undoes the ones before it. Read polls the device beside a pipe
 * that Interrupt writes to, while Write alternates between writing and polling against one
 * deadline. The descriptor, the pipe and the claim live in State, and Close brings them back to
 * where Open can start again. Configure, Read, Write and Discard need an open device.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/serial_custom_rate.h"
#include "platform/serial_device.h"
#include "platform/termios_speed.h"

namespace kt7604::platform {
namespace {

// To be called straight after the failing call, before another one can change errno.
std::error_code Errno() {
    return {errno, std::generic_category()};
}

// A rate without a speed code is B0 here: it is set as a number (serial_custom_rate.h).
speed_t Speed(int baud) {
    return TermiosSpeed(baud).value_or(B0);
}

// Configure turns away sizes outside 5 to 8, so the default stands for 8 alone.
tcflag_t Size(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

}  // namespace

struct SerialDevice::State {
    int fd = -1;
    // Interrupt writes a byte into wake[1]; a waiting read polls wake[0] beside the device.
    int wake[2] = {-1, -1};
    LineClaim claim;
    LineHolder holder;  // who held the line the last Open found claimed
};

bool OneAndHalfStopBitsSupported() {
    return false;
}

std::string SystemDeviceName(const std::string& device) {
    return device;
}

SerialDevice::SerialDevice() : state_(std::make_unique<State>()) {
    // Non-blocking at both ends: the loops that drain the pipe end when it is empty, and Interrupt
    // does not hang when it is full. Without a pipe both ends stay -1, which poll skips.
    if (::pipe2(state_->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        state_->wake[0] = state_->wake[1] = -1;
    }
}

SerialDevice::~SerialDevice() {
    Close();
    // The pipe outlives Close, so that one object can be opened again and again; it goes only with
    // the object.
    for (int fd : state_->wake) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

const LineHolder& SerialDevice::Holder() const {
    return state_->holder;
}

bool SerialDevice::IsOpen() const {
    return state_->fd >= 0;
}

void SerialDevice::Close() {
    if (state_->fd >= 0) {
        ::close(state_->fd);
        state_->fd = -1;
    }
    // Let go after the descriptor is closed, so that whoever takes the claim next does not run
    // into this one's lock.
    state_->claim.Release();
    // An interruption left over from this opening would make the first Read of the next one return
    // 0.
    char drain[64];
    while (state_->wake[0] >= 0 && ::read(state_->wake[0], drain, sizeof drain) > 0) {
    }
}

std::error_code SerialDevice::Open(const std::string& device, const SerialFraming& framing,
                                   SerialOpenFault& fault) {
    Close();
    state_->holder = {};
    // Claimed before it is opened, so that a program that finds the line held leaves it alone.
    if (state_->claim.Take(device, state_->holder) == LineClaim::Outcome::Held) {
        fault = SerialOpenFault::Held;
        return {EBUSY, std::generic_category()};
    }
    // O_NONBLOCK keeps the open from waiting for a carrier and makes full or empty buffers show as
    // EAGAIN, which Write relies on. O_NOCTTY keeps the device from becoming the controlling
    // terminal. O_CLOEXEC keeps a program started from here from holding the device and its lock.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, since releasing the claim may change errno.
        const int code = errno;
        state_->claim.Release();
        fault = code == ENOENT || code == ENXIO || code == ENODEV  ? SerialOpenFault::Missing
                : code == EACCES || code == EPERM || code == EBUSY ? SerialOpenFault::Refused
                                                                   : SerialOpenFault::Other;
        return {code, std::generic_category()};
    }
    // One holder at a time, as Windows keeps a COM port: a second open of the same device, by
    // this process or another, is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        state_->claim.Release();
        fault = SerialOpenFault::Refused;
        // A lock held elsewhere gives the same code as a claim held elsewhere; only the fault
        // tells the two apart.
        return {code == EWOULDBLOCK ? EBUSY : code, std::generic_category()};
    }
    // From here on Close undoes everything, the claim included, so the failures below need no
    // cleanup of their own.
    state_->fd = fd;
    termios attributes{};
    // Only a terminal has these attributes: a plain file opens and locks, but fails here. The
    // error is taken before Close can change errno.
    if (::tcgetattr(fd, &attributes) != 0) {
        const std::error_code error = Errno();
        Close();
        fault = SerialOpenFault::NotSerial;
        return error;
    }
    if (const std::error_code error = Configure(framing)) {
        Close();
        fault = SerialOpenFault::Other;
        return error;
    }
    Discard(true, true);
    return {};
}

std::error_code SerialDevice::Configure(const SerialFraming& framing) {
    const speed_t speed = Speed(framing.baud);
    if (framing.baud <= 0 || framing.dataBits < 5 || framing.dataBits > 8 ||
        framing.stopBits == SerialStopBits::OneAndHalf) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    termios attributes{};
    // Starts from the settings in force, so that what is not framing keeps its value.
    if (::tcgetattr(state_->fd, &attributes) != 0) {
        return Errno();
    }
    ::cfmakeraw(&attributes);
    // Bits of an earlier framing would otherwise stay: going from odd to even parity must drop
    // PARODD. CRTSCTS goes too, so that no handshake line can hold the output back.
    attributes.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, so a cable without carrier works; CREAD turns the
    // receiver on.
    attributes.c_cflag |= Size(framing.dataBits) | CLOCAL | CREAD;
    switch (framing.parity) {
        case SerialParity::None:
            break;
        case SerialParity::Even:
            attributes.c_cflag |= PARENB;
            break;
        case SerialParity::Odd:
            attributes.c_cflag |= PARENB | PARODD;
            break;
        case SerialParity::Mark:
            // With CMSPAR the parity bit is fixed: PARODD makes it 1 (mark), its absence 0
            // (space).
            attributes.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case SerialParity::Space:
            attributes.c_cflag |= PARENB | CMSPAR;
            break;
    }
    if (framing.stopBits == SerialStopBits::Two) {
        attributes.c_cflag |= CSTOPB;
    }
    // With both at 0 a read returns at once with what is there. The waiting is left to poll, which
    // can watch the wake pipe as well.
    attributes.c_cc[VMIN] = 0;
    attributes.c_cc[VTIME] = 0;
    // A rate without a speed code is set as a number once the rest is in force.
    ::cfsetispeed(&attributes, speed == B0 ? B9600 : speed);
    ::cfsetospeed(&attributes, speed == B0 ? B9600 : speed);
    if (::tcsetattr(state_->fd, TCSANOW, &attributes) != 0) {
        return Errno();
    }
    // For 14400 the device runs at 9600 after the call above and is moved to 14400 here. The order
    // matters: a later tcsetattr with B9600 would undo the number.
    if (speed == B0 && !SetRateAsNumber(state_->fd, framing.baud)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    return {};
}

std::size_t SerialDevice::Read(std::span<std::uint8_t> into, std::chrono::milliseconds timeout,
                               std::error_code& error) {
    error.clear();
    pollfd fds[2] = {{state_->fd, POLLIN, 0}, {state_->wake[0], POLLIN, 0}};
    // A negative timeout would make poll wait without limit, so it becomes 0; the upper bound,
    // about 12 days, keeps the value within an int.
    const int wait =
        static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, 1 << 30));
    const int ready = ::poll(fds, 2, wait);
    if (ready < 0) {
        // A signal ends the wait early and looks like a timeout to the caller.
        if (errno != EINTR) {
            error = Errno();
        }
        return 0;
    }
    // The interruption goes before data: bytes that came at the same moment stay in the driver for
    // the next Read. Draining the whole pipe merges several interruptions into one.
    if ((fds[1].revents & POLLIN) != 0) {
        char drain[64];
        while (::read(state_->wake[0], drain, sizeof drain) > 0) {
        }
        return 0;
    }
    if (fds[0].revents == 0) {
        return 0;
    }
    // Reached for a hangup or an error as well as for data; the read tells which. `into` must have
    // room, because a result of 0 is taken for a closed far side.
    const ssize_t got = ::read(state_->fd, into.data(), into.size());
    if (got > 0) {
        return static_cast<std::size_t>(got);
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return 0;
    }
    // A terminal whose far side is gone reads as end of file or fails (EIO).
    error = got == 0 ? std::make_error_code(std::errc::io_error) : Errno();
    return 0;
}

std::error_code SerialDevice::Write(std::span<const std::uint8_t> bytes,
                                    std::chrono::milliseconds timeout, std::size_t& written) {
    written = 0;
    // One deadline for the whole call, so that a driver taking a few bytes at a time does not
    // start the timeout afresh.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (written < bytes.size()) {
        // Writes before it waits, so even a timeout of 0 hands over what the driver has room for.
        const ssize_t n = ::write(state_->fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            return Errno();
        }
        // Rounded down to whole milliseconds: with 0.4 ms left the call ends here instead of
        // polling with 0 over and over.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // Running out of time is no error; `written` below bytes.size() tells the caller.
            return {};
        }
        pollfd out{state_->fd, POLLOUT, 0};
        if (::poll(&out, 1, static_cast<int>(left.count())) > 0 &&
            (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return std::make_error_code(std::errc::io_error);
        }
    }
    return {};
}

std::error_code SerialDevice::Discard(bool input, bool output) {
    const int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    // With neither asked for, `which` has come out as TCOFLUSH, so the call must end before the
    // flush.
    if (!input && !output) {
        return {};
    }
    return ::tcflush(state_->fd, which) == 0 ? std::error_code() : Errno();
}

void SerialDevice::Interrupt() {
    const char byte = 1;
    // The byte stays in the pipe until a Read drains it, so an interruption just before the poll
    // is not lost. A full pipe refuses the byte, but then a wake-up is already pending.
    [[maybe_unused]] const ssize_t ignored = ::write(state_->wake[1], &byte, 1);
}

NativeHandle SerialDevice::Handle() const {
    // The -1 of a closed device equals kNoHandle.
    return state_->fd;
}

// Does not look at the wake pipe: a pending interruption is kept for the next Read.
std::size_t SerialDevice::ReadReady(std::span<std::uint8_t> into, std::error_code& error) {
    error.clear();
    for (;;) {
        const ssize_t got = ::read(state_->fd, into.data(), into.size());
        if (got > 0) {
            return static_cast<std::size_t>(got);
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return 0;
        }
        // Ready, yet nothing to read (VMIN 0 reads an empty line as end of file): the far side
        // is gone, or the device failed (EIO).
        error = got == 0 ? std::make_error_code(std::errc::io_error) : Errno();
        return 0;
    }
}

}  // namespace kt7604::platform
