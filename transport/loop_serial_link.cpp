#include "transport/loop_serial_link.h"

#include "serial/open_failure.h"
#include "transport/line_timing.h"

namespace kt7604::transport {
namespace {

// How long a write may wait for the driver: a request goes whole at once where the driver
// takes it without waiting (POSIX); on Windows the overlapped write it starts needs the time
// to finish.
constexpr std::chrono::milliseconds kWriteWait{100};

// The platform's report in the terms the classification takes, which looks at the device
// again as this user to tell a refused user from a device held elsewhere.
LinkFault Reported(platform::SerialOpenFault fault) {
    switch (fault) {
        case platform::SerialOpenFault::Missing:
            return LinkFault::Missing;
        case platform::SerialOpenFault::Refused:
            return LinkFault::Permission;
        case platform::SerialOpenFault::Held:
            return LinkFault::Busy;
        case platform::SerialOpenFault::NotSerial:
        case platform::SerialOpenFault::Other:
            break;
    }
    return LinkFault::Other;
}

}  // namespace

LoopSerialLink::LoopSerialLink(toolkit::EventLoop& loop, std::string device, int baud)
    : loop_(loop), path_(std::move(device)), baud_(baud) {}

LoopSerialLink::~LoopSerialLink() {
    *alive_ = false;
    Close();
}

LinkPacing LoopSerialLink::Pacing() const {
    return {baud_, FrameGap(baud_)};
}

void LoopSerialLink::Open(OpenDone done) {
    LinkFailure outcome;
    if (!device_.IsOpen()) {
        platform::SerialOpenFault fault = platform::SerialOpenFault::Other;
        platform::SerialFraming framing;
        framing.baud = baud_;
        const std::error_code error = device_.Open(path_, framing, fault);
        if (!error) {
            Watch(false);
        } else if (fault == platform::SerialOpenFault::Other &&
                   error == std::errc::invalid_argument) {
            // It opened as a serial device, then refused the line's rate.
            outcome = {LinkFault::Unsupported, path_, std::to_string(baud_)};
        } else {
            outcome = ClassifyOpenFailure(path_, Reported(fault), error.message());
            if (outcome.fault == LinkFault::Busy) {
                outcome.holder = {device_.Holder().program, device_.Holder().process};
            }
        }
    }
    // The outcome always comes from the event loop, as that of a link that opens slowly does.
    const std::uint64_t ticket = ++ticket_;
    std::weak_ptr<bool> alive = alive_;
    loop_.Post([this, alive, ticket, outcome, done = std::move(done)] {
        if (!alive.expired() && ticket == ticket_ && done) {
            done(outcome);
        }
    });
}

void LoopSerialLink::Watch(bool write) {
    if (watch_ == 0) {
        watch_ = loop_.Watch(device_.Handle(), true, write,
                             [this](const toolkit::Readiness& r) { OnReady(r); });
    } else {
        loop_.SetInterest(watch_, true, write);
    }
}

void LoopSerialLink::Close() {
    ++ticket_;
    if (watch_ != 0) {
        loop_.Unwatch(watch_);
        watch_ = 0;
    }
    unsent_.clear();
    device_.Close();
}

bool LoopSerialLink::Write(std::span<const std::uint8_t> bytes) {
    if (!device_.IsOpen()) {
        return false;
    }
    if (unsent_.empty()) {
        std::size_t written = 0;
        if (device_.Write(bytes, kWriteWait, written)) {
            // Found out on the next read of the device that went away, from the loop.
            return true;
        }
        bytes = bytes.subspan(written);
        if (bytes.empty()) {
            return true;
        }
    }
    // What the driver would not take now goes when it is writable again.
    unsent_.insert(unsent_.end(), bytes.begin(), bytes.end());
    Watch(true);
    return true;
}

void LoopSerialLink::OnReady(const toolkit::Readiness& r) {
    if (r.writable && !unsent_.empty()) {
        std::size_t written = 0;
        if (device_.Write(unsent_, kWriteWait, written)) {
            Lose();
            return;
        }
        unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<long>(written));
        if (unsent_.empty()) {
            Watch(false);
        }
    }
    if (!r.readable && !r.failed) {
        return;
    }
    std::uint8_t buffer[512];
    std::error_code error;
    const std::size_t got = device_.ReadReady(buffer, error);
    if (got > 0 && events_.received) {
        std::weak_ptr<bool> alive = alive_;
        events_.received(std::span<const std::uint8_t>(buffer, got));
        if (alive.expired() || !device_.IsOpen()) {
            return;
        }
    }
    if (error || (r.failed && got == 0)) {
        Lose();
    }
}

void LoopSerialLink::Lose() {
    Close();
    // The device's going is the news; the system's words for it ("Input/output error") add
    // nothing.
    if (events_.lost) {
        events_.lost({LinkFault::Lost, path_, {}});
    }
}

}  // namespace kt7604::transport
