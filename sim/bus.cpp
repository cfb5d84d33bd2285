#include "sim/bus.h"

#include "modbus/functions.h"
#include "sensor/registers.h"
#include "sim/request_parser.h"

namespace kt7604::sim {

std::optional<Frame> Bus::Handle(std::span<const std::uint8_t> frame,
                                 std::chrono::milliseconds since_start) {
    const std::optional<ParsedRequest> request = ParseRequest(frame);
    if (!request) {
        return std::nullopt;
    }
    for (BusStation& s : stations_) {
        if (s.silent) {
            continue;
        }
        const bool addressed = request->station == s.station.settings().address ||
                               (request->function == sensor::kAddressReadFunction &&
                                request->station == sensor::kAddressReadStation);
        if (addressed) {
            return s.station.Handle(frame, since_start);
        }
    }
    return std::nullopt;
}

}  // namespace kt7604::sim
