#include "transport/loop_serial_link.h"

#include "serial/open_failure.h"
#include "transport/line_timing.h"

namespace kt7604::transport {
namespace {

// The platform's report in the terms the classification takes, which looks at the device
// again as this user to tell a refused user from a device held elsewhere.
LinkFault Reported(platform::SerialOpenFault fault) {
    switch (fault) {
        case platform::SerialOpenFault::Missing:
            return LinkFault::Missing;
        case platform::SerialOpenFault::Denied:
        case platform::SerialOpenFault::Busy:
            return LinkFault::Permission;
        default:
            return LinkFault::Other;
    }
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
        const platform::SerialOpen opened = device_.Open(path_, baud_);
        if (opened.fault == platform::SerialOpenFault::RateRefused) {
            outcome = {LinkFault::Unsupported, path_, std::to_string(baud_)};
        } else if (opened.failed()) {
            outcome = ClassifyOpenFailure(path_, Reported(opened.fault), opened.message);
        } else {
            Watch(false);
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
        const platform::IoResult sent = device_.Write(bytes);
        if (sent.closed) {
            // Found out on the next read of the hung-up device, from the loop.
            return true;
        }
        bytes = bytes.subspan(sent.bytes);
        if (bytes.empty()) {
            return true;
        }
    }
    unsent_.insert(unsent_.end(), bytes.begin(), bytes.end());
    Watch(true);
    return true;
}

void LoopSerialLink::OnReady(const toolkit::Readiness& r) {
    if (r.writable && !unsent_.empty()) {
        const platform::IoResult sent = device_.Write(unsent_);
        if (sent.closed) {
            Lose(sent.error);
            return;
        }
        unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<long>(sent.bytes));
        if (unsent_.empty()) {
            Watch(false);
        }
    }
    if (!r.readable && !r.failed) {
        return;
    }
    std::uint8_t buffer[512];
    const platform::IoResult got = device_.Read(buffer);
    if (got.bytes > 0 && events_.received) {
        std::weak_ptr<bool> alive = alive_;
        events_.received(std::span<const std::uint8_t>(buffer, got.bytes));
        if (alive.expired() || !device_.IsOpen()) {
            return;
        }
    }
    if (got.closed || (r.failed && got.bytes == 0)) {
        Lose(got.error);
    }
}

void LoopSerialLink::Lose(const std::string&) {
    Close();
    // The device's going is the news; the system's words for it ("Input/output error") add
    // nothing.
    if (events_.lost) {
        events_.lost({LinkFault::Lost, path_, {}});
    }
}

}  // namespace kt7604::transport
