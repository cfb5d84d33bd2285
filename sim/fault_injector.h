#pragma once
// Faults put on the station's replies for testing the tool: each kind hits every k-th reply
// (counted from 1 over all replies; 0 switches it off). Pushed upload frames are left alone
// unless `pushes` is set; then they are shaped too and counted with the replies.

#include <chrono>
#include <vector>

#include "sim/frame.h"

namespace kt7604::sim {

struct FaultOptions {
    unsigned dropEvery = 0;    // the reply is not sent at all
    unsigned badCrcEvery = 0;  // the low-order check-code byte is inverted
    unsigned shortEvery = 0;   // only the first half of the reply (rounded down, >= 1 byte)
    unsigned splitEvery = 0;   // two writes, the second splitGap after the first
    std::chrono::milliseconds splitGap{10};
    std::chrono::milliseconds delay{0};  // every reply starts this late
    unsigned strayEvery = 0;             // kStrayBytes go out before the reply
    // The reply comes from the next station up (247 wraps to 1), with its check code made
    // right, as if another station on the bus had answered.
    unsigned wrongStationEvery = 0;
    bool pushes = false;  // pushed upload frames get the faults too

    bool operator==(const FaultOptions&) const = default;
};

// Garbage that precedes a reply hit by the stray-bytes fault.
inline constexpr std::uint8_t kStrayBytes[] = {0x00, 0xFF, 0x5A};

// How the replies are framed, for the faults that hit a frame's fields: over Modbus TCP the
// wrong station is the unit id and the corruption hits the transaction id (an ADU has no
// check code to spoil).
enum class ReplyFraming { Rtu, Mbap };

// One write on the line, `after` the previous one (the first: after the request was framed).
struct TimedWrite {
    std::chrono::milliseconds after;
    Frame bytes;

    bool operator==(const TimedWrite&) const = default;
};

class FaultInjector {
public:
    explicit FaultInjector(FaultOptions options, ReplyFraming framing = ReplyFraming::Rtu)
        : options_(options), framing_(framing) {}

    // The writes that carry the next reply; none when it is dropped.
    std::vector<TimedWrite> Shape(Frame reply);

private:
    bool Hits(unsigned every) const { return every != 0 && count_ % every == 0; }

    void WrongStation(Frame& reply) const;
    void Corrupt(Frame& reply) const;

    FaultOptions options_;
    ReplyFraming framing_;
    unsigned long count_ = 0;
};

}  // namespace kt7604::sim
