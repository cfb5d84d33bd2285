/*
 * Routes one request frame to the stations it addresses and splits their replies: the first is
 * returned, later ones from the same address wait in late_ until taken or until the next call
 * clears them.
 */
#include "sim/bus.h"

#include "modbus/functions.h"
#include "sensor/registers.h"
#include "sim/request_parser.h"

namespace kt7604::sim {

std::optional<Frame> Bus::Handle(std::span<const std::uint8_t> frame,
                                 std::chrono::milliseconds since_start) {
    late_.clear();
    const std::optional<ParsedRequest> request = ParseRequest(frame);
    if (!request) {
        return std::nullopt;
    }
    if (request->function == sensor::kAddressReadFunction &&
        request->station == sensor::kAddressReadStation) {
        for (BusStation& s : stations_) {
            if (!s.silent) {
                return s.station.Handle(frame, since_start);
            }
        }
        return std::nullopt;
    }
    std::optional<Frame> first;
    for (BusStation& s : stations_) {
        if (s.silent || request->station != s.station.settings().address) {
            continue;
        }
        std::optional<Frame> reply = s.station.Handle(frame, since_start);
        // A station that gave no reply does not hold first place: if the first of two at one
        // address has none, the second's is returned here.
        if (!first) {
            first = std::move(reply);
        } else if (reply) {
            late_.push_back(std::move(*reply));
        }
    }
    return first;
}

}  // namespace kt7604::sim
