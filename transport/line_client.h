#pragma once
// One client per line: requests go out one at a time, and each ends in a verified reply or a
// classified failure. The commands and the bridge see the line only through this interface;
// the Qt adapter (qt_line_client.h) implements it over a byte link, and tests may implement
// it with a script.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "link/link_fault.h"

namespace kt7604::transport {

using SteadyClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

enum class Outcome {
    Reply,    // a reply that passed every check (check code, station, function, byte count, length)
    Timeout,  // nothing came within the timeout, after every retry
    BadReply,   // bytes came but not a correct reply (reason says what was wrong)
    Exception,  // the station answered with a Modbus exception (exceptionCode)
    PortError,  // the link was not open or was lost (link)
};

struct Request {
    std::vector<std::uint8_t> frame;  // the whole frame as it goes on the line, check code included
    std::size_t replyLength = 0;      // bytes of the normal reply (an exception reply is 5)
    std::chrono::milliseconds timeout{0};  // per attempt; 0 takes the client's default
    int retries = -1;                      // re-sends after a timeout or a bad reply; -1: default
};

struct Result {
    Outcome outcome = Outcome::Timeout;
    std::vector<std::uint8_t> reply;  // Reply and Exception: the reply; BadReply: what came
    std::string reason;               // BadReply: what was wrong, in Chinese
    std::uint8_t exceptionCode = 0;   // Exception
    LinkFailure link;                 // PortError: what happened to the link
    int attempts = 0;                 // times the request was sent
    // Last attempt: from handing the request to the driver until the reply was complete.
    SteadyClock::duration roundTrip{};
    // When the reply was complete, or the failure was known.
    WallClock::time_point completed{};

    bool ok() const { return outcome == Outcome::Reply; }
};

using ResultHandler = std::function<void(const Result&)>;
// Bytes that arrive while no request waits for a reply (frames a sensor pushes on its own),
// with the time they arrived.
using UnsolicitedHandler =
    std::function<void(std::span<const std::uint8_t> bytes, WallClock::time_point arrived)>;

class LineClient {
public:
    virtual ~LineClient() = default;

    // Queues a request. Requests go out in the order submitted, one at a time, each after the
    // silence the protocol requires between frames. `done` runs exactly once, from the event
    // loop, never from inside Submit.
    virtual void Submit(Request request, ResultHandler done) = 0;

    // Where bytes go that no request is waiting for; empty drops them.
    virtual void SetUnsolicited(UnsolicitedHandler handler) = 0;

    // Requests queued or in flight.
    virtual std::size_t Pending() const = 0;
};

}  // namespace kt7604::transport
