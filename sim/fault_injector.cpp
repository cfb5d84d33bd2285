#include "sim/fault_injector.h"

#include <algorithm>
#include <iterator>

namespace kt7604::sim {

std::vector<TimedWrite> FaultInjector::Shape(Frame reply) {
    ++count_;
    if (Hits(options_.dropEvery) || reply.empty()) {
        return {};
    }
    if (Hits(options_.wrongStationEvery) && reply.size() >= 3) {
        reply.resize(reply.size() - 2);
        reply[0] = static_cast<std::uint8_t>(reply[0] % 247 + 1);
        AppendCheckCode(reply);
    }
    if (Hits(options_.badCrcEvery) && reply.size() >= 2) {
        reply[reply.size() - 2] ^= 0xFF;
    }
    if (Hits(options_.shortEvery)) {
        reply.resize(std::max<std::size_t>(1, reply.size() / 2));
    }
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
