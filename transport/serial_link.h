#pragma once
// The byte link over a serial device: the device opened by its path at a baud rate (8N1)
// through the tool's serial port (SystemSerialPort), which discards what the driver held from
// before the open and closes itself when the device goes away. Its frames are told apart by
// the line's silences, so the client waits FrameGap(baud) before each request.

#include <cstdint>
#include <string>

#include "link/byte_link.h"
#include "serial/system_serial_port.h"

namespace kt7604::transport {

class SerialLink : public ByteLink {
public:
    SerialLink(std::string device, int baud);
    ~SerialLink() override;

    // A baud rate the port refuses is LinkFault::Unsupported; a failed open is classified by
    // serial/open_failure.h. It completes from the event loop, as every link's open does.
    void Open(OpenDone done) override;
    void Close() override;
    bool IsOpen() const override { return port_.PortOpen(); }
    bool Write(std::span<const std::uint8_t> bytes) override { return port_.Output(bytes); }
    void SetEvents(LinkEvents events) override { events_ = std::move(events); }
    std::string Describe() const override { return device_; }
    LinkPacing Pacing() const override;

private:
    void OnComm();
    void OnLost();

    std::string device_;
    int baud_;
    SystemSerialPort port_;
    LinkEvents events_;
    // Counts opens and closes, so that the outcome of an open closed meanwhile is dropped.
    std::uint64_t openTicket_ = 0;
};

}  // namespace kt7604::transport
