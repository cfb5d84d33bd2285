#pragma once
// Modbus TCP on a byte stream, converted at the edge so that the line client above sees RTU
// frames: each written RTU request goes out as an ADU under a new transaction id, and the
// answering ADU comes back as the RTU frame it stands for, its check code computed. What only
// an ADU can get wrong is judged here:
//  - a reply under the transaction id of an earlier request (one that timed out, was sent
//    again, or was answered already) is late: it is skipped whole and never taken for the
//    answer to this one;
//  - any other transaction id, a protocol id that is not 0, or a length field that does not
//    fit the reply asked for (or its exception) is a fault, as a ReplyCheck;
//  - the unit id, function, byte count and length are the line client's checks, on the RTU
//    frame: unit and PDU are handed on as they arrive, so that a reply cut short is a cut
//    reply above too, and the check code once the ADU is whole.
// No I/O and no clock: tested from bytes alone.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "modbus/reply_check.h"

namespace kt7604::network {

class ModbusTcpStream {
public:
    // The replies are those of `device` (its own functions and writes as its table tells).
    explicit ModbusTcpStream(const DeviceFrames& device) : device_(device) {}

    // The ADU that carries `rtu` (a request with its check code). Transaction ids go up by
    // one per request on a connection, from 1.
    std::vector<std::uint8_t> Request(std::span<const std::uint8_t> rtu);

    struct Taken {
        std::vector<std::uint8_t> rtu;  // bytes of the RTU frame to hand on, in order
        // An ADU that is no answer to the request: its header's faults (the other checks all
        // pass: only the header was judged).
        std::optional<ReplyCheck> fault;
        std::vector<std::uint8_t> faulty;  // with a fault: that ADU's header and function code
    };

    // Takes bytes as they arrived from the stream.
    Taken Take(std::span<const std::uint8_t> bytes);

    // The connection was made again: ids start over and nothing received is kept.
    void Reset();

private:
    enum class State { Header, Passing, Skipping };

    void StepHeader(Taken& out);
    void StepPassing(Taken& out);
    void StepSkipping();
    bool Stale(std::uint16_t transaction) const;
    // The awaited request is answered or given up: a reply to it from now on is late.
    void Retire();

    DeviceFrames device_;
    std::uint16_t nextTransaction_ = 1;
    std::optional<std::uint16_t> awaited_;  // the request's id, until its reply is whole
    std::size_t expectedRtu_ = 0;           // the normal reply's RTU length (0: unknown)
    std::deque<std::uint16_t> earlier_;     // ids of requests answered or given up
    std::vector<std::uint8_t> buffer_;      // received, not yet dealt with
    State state_ = State::Header;
    std::size_t left_ = 0;              // Passing/Skipping: bytes of the ADU still to come
    std::vector<std::uint8_t> passed_;  // Passing: unit and PDU handed on so far
};

}  // namespace kt7604::network
