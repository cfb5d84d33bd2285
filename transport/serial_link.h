#pragma once
// The byte link over a serial device: the device opened by its path at a baud rate (8N1)
// through the serial device it is given (serial/serial_channel.h), which discards what the
// driver held from before the open and closes itself when the device goes away. Its frames
// are told apart by the line's silences, so the client waits FrameGap(baud) before each
// request.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/byte_link.h"
#include "serial/serial_channel.h"

namespace kt7604::transport {

class SerialLink : public ByteLink {
public:
    // `port` is the device the link drives; it opens `device` with it.
    SerialLink(std::unique_ptr<SerialChannel> port, std::string device, int baud);
    ~SerialLink() override;

    // A baud rate the port refuses is LinkFault::Unsupported; a failed open is classified by
    // serial/open_failure.h. It completes from the event loop, as every link's open does.
    void Open(OpenDone done) override;
    void Close() override;
    bool IsOpen() const override { return port_->IsOpen(); }
    bool Write(std::span<const std::uint8_t> bytes) override { return port_->Write(bytes); }
    void SetEvents(LinkEvents events) override { events_ = std::move(events); }
    std::string Describe() const override { return device_; }
    LinkPacing Pacing() const override;

private:
    void OnArrived();
    void OnLost();

    std::unique_ptr<SerialChannel> port_;
    std::string device_;
    int baud_;
    LinkEvents events_;
    std::vector<std::uint8_t> arrived_;  // one arrival, handed on at once
    // Counts opens and closes, so that the outcome of an open closed meanwhile is dropped.
    std::uint64_t openTicket_ = 0;
};

}  // namespace kt7604::transport
