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
#include "modbus/reply_check.h"

namespace kt7604::transport {

using SteadyClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

enum class Outcome {
    Reply,    // a reply that passed every check (check code, station, function, byte count, length)
    Timeout,  // nothing came within the timeout, after every retry
    BadReply,   // bytes came but not a correct reply (check says what was wrong)
    Exception,  // the station answered with a Modbus exception (exceptionCode)
    PortError,  // the link was not open or was lost (link)
};

struct Request {
    std::vector<std::uint8_t> frame;  // the whole frame as it goes on the line, check code included
    std::size_t replyLength = 0;      // bytes of the normal reply (an exception reply is 5)
    std::chrono::milliseconds timeout{0};  // per attempt; 0 takes the client's default
    int retries = -1;                      // re-sends after a timeout or a bad reply; -1: default
};

// One sending of a request and what came of it.
struct Attempt {
    Outcome outcome = Outcome::Timeout;  // Reply, Timeout, BadReply or Exception
    std::vector<std::uint8_t> received;  // the bytes that came for it
    ReplyCheck check;                    // those bytes held against the request (none: Timeout)
    // From handing the request to the link until the reply was whole or the time was up.
    SteadyClock::duration roundTrip{};
};

// How a request ended, as data: the words for it are written by whoever shows it.
struct Result {
    Outcome outcome = Outcome::Timeout;
    std::vector<std::uint8_t> reply;  // Reply and Exception: the reply; BadReply: what came
    // Reply, Exception and BadReply: the reply held against the request; for BadReply the
    // checks that failed (all pass when a command found a well-formed reply wanting, as an
    // echo of another value).
    ReplyCheck check;
    std::uint8_t exceptionCode = 0;  // Exception
    LinkFailure link;                // PortError: what happened to the link
    int station = 0;                 // the station the request was for (its first byte)
    int attempts = 0;                // times the request was sent
    std::vector<Attempt> history;    // each sending in order, the last one included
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
