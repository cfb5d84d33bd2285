#include "transport/serial_link.h"

#include <QMetaObject>

#include "transport/line_timing.h"

namespace kt7604::transport {

SerialLink::SerialLink(std::unique_ptr<SerialChannel> port, std::string device, int baud)
    : port_(std::move(port)), device_(std::move(device)), baud_(baud) {
    port_->SetEvents([this] { OnArrived(); }, [this] { OnLost(); });
}

SerialLink::~SerialLink() {
    port_->SetEvents({}, {});
}

void SerialLink::Open(OpenDone done) {
    LinkFailure outcome;
    if (!port_->IsOpen()) {
        const LineSettings settings{baud_, Parity::None, 8, StopBits::One};
        if (!IsStandardBaudRate(baud_) || !port_->Apply(settings)) {
            port_->ClearError();
            outcome = {LinkFault::Unsupported, device_, std::to_string(baud_)};
        } else {
            outcome = port_->Open(device_);
        }
    }
    // The outcome always comes from the event loop, as that of a link that opens slowly does.
    // The port is the context: a link destroyed meanwhile drops the call with it.
    const std::uint64_t ticket = ++openTicket_;
    QMetaObject::invokeMethod(
        port_.get(),
        [this, ticket, outcome, done = std::move(done)] {
            if (ticket == openTicket_ && done) {
                done(outcome);
            }
        },
        Qt::QueuedConnection);
}

void SerialLink::Close() {
    ++openTicket_;
    port_->Close();
}

LinkPacing SerialLink::Pacing() const {
    return {baud_, FrameGap(baud_)};
}

void SerialLink::OnArrived() {
    arrived_.clear();
    port_->ReadInto(arrived_);
    if (!arrived_.empty() && events_.received) {
        events_.received(arrived_);
    }
}

void SerialLink::OnLost() {
    if (events_.lost) {
        events_.lost({LinkFault::Lost, device_, {}});
    }
}

}  // namespace kt7604::transport
