/*
 * Turns one reply into the timed writes that carry it. The faults are applied in a fixed order,
 * each working on what the one before left. The count advances once per call, dropped and empty
 * replies included, so faults with different intervals share one numbering and can hit the same
 * reply.
 */
#include "sim/fault_injector.h"

#include <algorithm>
#include <iterator>

namespace kt7604::sim {

namespace {

// Where a Modbus TCP reply holds its unit id and the low byte of its transaction id.
constexpr std::size_t kMbapUnit = 6;
constexpr std::size_t kMbapTransactionLow = 1;

// The remainder does the wrapping: 246 gives 247, and 247 gives 0 + 1.
std::uint8_t NextStation(std::uint8_t station) {
    return static_cast<std::uint8_t>(station % 247 + 1);
}

}  // namespace

void FaultInjector::WrongStation(Frame& reply) const {
    if (framing_ == ReplyFraming::Mbap) {
        if (reply.size() > kMbapUnit) {
            reply[kMbapUnit] = NextStation(reply[kMbapUnit]);
        }
        return;
    }
    if (reply.size() >= 3) {
        reply.resize(reply.size() - 2);
        reply[0] = NextStation(reply[0]);
        AppendCheckCode(reply);
    }
}

void FaultInjector::Corrupt(Frame& reply) const {
    if (framing_ == ReplyFraming::Mbap) {
        if (reply.size() > kMbapTransactionLow) {
            reply[kMbapTransactionLow] ^= 0xFF;
        }
        return;
    }
    if (reply.size() >= 2) {
        reply[reply.size() - 2] ^= 0xFF;
    }
}

std::vector<TimedWrite> FaultInjector::Shape(Frame reply) {
    ++count_;
    if (Hits(options_.dropEvery) || reply.empty()) {
        return {};
    }
    if (Hits(options_.wrongStationEvery)) {
        WrongStation(reply);
    }
    // Corruption has to follow the station change, which would otherwise replace the spoiled check
    // code with a valid one.
    if (Hits(options_.badCrcEvery)) {
        Corrupt(reply);
    }
    if (Hits(options_.shortEvery)) {
        reply.resize(std::max<std::size_t>(1, reply.size() / 2));
    }
    // Strays go in after the shortening, so they stay whole: 7 reply bytes shorten to 3, become 6
    // with the strays, and split into 3 and 3.
    if (Hits(options_.strayEvery)) {
        reply.insert(reply.begin(), std::begin(kStrayBytes), std::end(kStrayBytes));
    }
    if (Hits(options_.splitEvery) && reply.size() >= 2) {
        const auto middle = reply.begin() + static_cast<std::ptrdiff_t>(reply.size() / 2);
        return {TimedWrite{options_.delay, Frame(reply.begin(), middle)},
                TimedWrite{options_.splitGap, Frame(middle, reply.end())}};
    }
    return {TimedWrite{options_.delay, std::move(reply)}};
}

}  // namespace kt7604::sim
