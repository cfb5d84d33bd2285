#include "transport/serial_link.h"

#include <QMetaObject>

#include "transport/line_timing.h"

namespace kt7604::transport {

SerialLink::SerialLink(std::string device, int baud) : device_(std::move(device)), baud_(baud) {
    port_.SetInputMode(SerialPort::kInputModeBinary);
    port_.SetInputLen(0);
    port_.SetRThreshold(1);
    port_.SetOnComm([this] { OnComm(); });
    port_.SetOnLost([this] { OnLost(); });
}

SerialLink::~SerialLink() {
    port_.SetOnComm({});
    port_.SetOnLost({});
}

void SerialLink::Open(OpenDone done) {
    LinkFailure outcome;
    if (!port_.PortOpen()) {
        if (!port_.SetDevicePath(device_) || !port_.SetSettings(std::to_string(baud_) + ",N,8,1")) {
            outcome = {LinkFault::Unsupported, device_, std::to_string(baud_)};
        } else if (!port_.SetPortOpen(true)) {
            outcome = port_.LastOpenError();
        }
    }
    // The outcome always comes from the event loop, as that of a link that opens slowly does.
    // The port is the context: a link destroyed meanwhile drops the call with it.
    const std::uint64_t ticket = ++openTicket_;
    QMetaObject::invokeMethod(
        &port_,
        [this, ticket, outcome, done = std::move(done)] {
            if (ticket == openTicket_ && done) {
                done(outcome);
            }
        },
        Qt::QueuedConnection);
}

void SerialLink::Close() {
    ++openTicket_;
    port_.SetPortOpen(false);
}

LinkPacing SerialLink::Pacing() const {
    return {baud_, FrameGap(baud_)};
}

void SerialLink::OnComm() {
    if (port_.CommEvent() != SerialPort::kEvReceive) {
        return;
    }
    const std::vector<std::uint8_t> bytes = port_.Input();
    if (!bytes.empty() && events_.received) {
        events_.received(bytes);
    }
}

void SerialLink::OnLost() {
    if (events_.lost) {
        events_.lost({LinkFault::Lost, device_, {}});
    }
}

}  // namespace kt7604::transport
