#pragma once
// A byte link: the connection a line client talks through, and nothing more. It opens (or
// says why it would not), carries bytes both ways, closes, and reports when it was lost. The
// line client (transport/qt_line_client.h) frames, times and checks requests over it; a
// serial device is one link, a TCP connection to a serial device server another.
//
// - Open may complete later (a TCP connection does): its outcome always comes from the event
//   loop, never from inside Open, so every caller is written for the slow case.
// - Bytes arrive in pieces that fall wherever the link delivered them. Only a serial line
//   says anything by its silences; on a stream they mean nothing, so whoever reads replies
//   works from a reply's length alone.
// - A link whose far end speaks another framing converts at its own edge and presents RTU
//   frames: a Modbus TCP link takes each written RTU frame (station, PDU, check code), sends
//   station and PDU under its own header, and hands each answer back as the RTU frame it
//   stands for, its check code computed. The client, its checks and the commands then stay
//   the same whatever the link.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "link/link_fault.h"
#include "modbus/reply_check.h"

namespace kt7604 {

// What the client needs to know of the link's timing.
struct LinkPacing {
    // The rate of the serial line the bytes cross, for the time a frame spends on it; 0 when
    // no such time is worth counting (a gateway that answers each request as one message).
    int baud = 0;
    // The silence required before a request goes out (the gap between RTU frames); zero where
    // messages are told apart otherwise.
    std::chrono::nanoseconds frameGap{0};
};

struct LinkEvents {
    // Bytes as they arrived, in order.
    std::function<void(std::span<const std::uint8_t> bytes)> received;
    // The link went away while open; it is closed by then. Never after Close.
    std::function<void(const LinkFailure& why)> lost;
    // What came is no answer, for a reason only the link can see (a Modbus TCP header that
    // does not fit the request): `check` says which, `bytes` is what was judged.
    std::function<void(const ReplyCheck& check, std::span<const std::uint8_t> bytes)> rejected;
};

class ByteLink {
public:
    // Fault None: the link carries bytes from now on. Otherwise why it would not open.
    using OpenDone = std::function<void(const LinkFailure& outcome)>;

    virtual ~ByteLink() = default;

    // Starts opening a closed link; `done` runs exactly once, from the event loop, unless the
    // link is closed or destroyed first.
    virtual void Open(OpenDone done) = 0;
    // Closes the link (a pending open is abandoned); nothing is reported for it afterwards.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Queues all bytes for sending and returns at once; false when the link is not open.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;

    // Where arrived bytes and a loss are reported, from the event loop.
    virtual void SetEvents(LinkEvents events) = 0;

    // The link for messages: the device path, or host:port.
    virtual std::string Describe() const = 0;
    virtual LinkPacing Pacing() const = 0;
};

}  // namespace kt7604
