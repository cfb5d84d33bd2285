#pragma once
// Several stations on one line, as sensors on one RS-485 pair: each keeps its own address,
// parameter rows and surroundings, and only the addressed one answers. A silent station hears
// everything and answers nothing, as a dead or unplugged sensor would.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/frame.h"
#include "sim/station.h"

namespace kt7604::sim {

struct BusStation {
    Station station;
    bool silent = false;
};

class Bus {
public:
    explicit Bus(std::vector<BusStation> stations) : stations_(std::move(stations)) {}

    // The reply of the station the frame is for, or nothing when none of the answering ones
    // is addressed. The address read (station 0xFA) is answered by the first station that is
    // not silent: the sensor's documentation allows it only with one sensor on the line.
    std::optional<Frame> Handle(std::span<const std::uint8_t> frame,
                                std::chrono::milliseconds since_start);

    std::size_t size() const { return stations_.size(); }
    const BusStation& at(std::size_t i) const { return stations_[i]; }

private:
    std::vector<BusStation> stations_;
};

// The surroundings of the k-th station of a bus lie this far along the same slow curves, so
// that stations side by side report different values.
inline constexpr std::chrono::milliseconds kStationPhase{37'000};

}  // namespace kt7604::sim
