#pragma once
// The bytes that answer one request, collected as they arrive: when they make a whole reply,
// and what they are worth. No I/O and no clock, so every verdict is tested from bytes alone.

#include <cstdint>
#include <span>
#include <vector>

#include "transport/line_client.h"

namespace kt7604::transport {

struct Verdict {
    Outcome outcome = Outcome::Timeout;  // Reply, Exception, BadReply, or Timeout for no bytes
    std::vector<std::uint8_t> bytes;     // the reply judged (the received bytes for a cut one)
    ReplyCheck check;                    // the bytes held against the request (none: Timeout)
    std::uint8_t exceptionCode = 0;
};

class ReplyAssembler {
public:
    ReplyAssembler(std::span<const std::uint8_t> request, std::size_t replyLength);

    // Adds arrived bytes; returns true once they make a whole reply: as long as its first
    // bytes say (modbus/frame_length.h) when it answers the request's function or is its
    // exception, otherwise the reply length. Bytes past a whole reply are not kept.
    bool Add(std::span<const std::uint8_t> bytes);

    bool Complete() const { return received_.size() >= WholeLength(); }
    bool Empty() const { return received_.empty(); }
    // Bytes still missing from a whole reply.
    std::size_t Missing() const;

    // What came, judged against the request: call when Complete(), or when the time is up
    // (a part of a reply is then a bad reply, nothing at all a timeout).
    Verdict Judge() const;

private:
    std::size_t WholeLength() const;

    std::vector<std::uint8_t> request_;
    std::size_t replyLength_;
    std::vector<std::uint8_t> received_;
};

}  // namespace kt7604::transport
