#pragma once
// Several stations on one line, as sensors on one RS-485 pair: each keeps its own address,
// parameter rows and surroundings, and only the addressed one answers. A silent station hears
// everything and answers nothing, as a dead or unplugged sensor would.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/frame.h"
#include "sim/station.h"

namespace kt7604::sim {

struct BusStation {
    Station station;
    bool silent = false;
};

// How long after the first station's reply a second station at the same address sends its
// own: sensors differ in how quickly they answer, and on the wire the two replies follow one
// another.
inline constexpr std::chrono::milliseconds kTwinLag{10};

class Bus {
public:
    explicit Bus(std::vector<BusStation> stations) : stations_(std::move(stations)) {}

    // The reply of the station the frame is for, or nothing when none of the answering ones
    // is addressed. The address read (station 0xFA) is answered by the first station that is
    // not silent: the sensor's documentation allows it only with one sensor on the line.
    // Every station at the addressed address takes the request (a write changes each); the
    // first answers here, the others' replies wait in LateReplies().
    std::optional<Frame> Handle(std::span<const std::uint8_t> frame,
                                std::chrono::milliseconds since_start);
    // The replies of the further stations at the address of the last request, in order.
    std::vector<Frame> TakeLateReplies() { return std::exchange(late_, {}); }

    std::size_t size() const { return stations_.size(); }
    const BusStation& at(std::size_t i) const { return stations_[i]; }

private:
    std::vector<BusStation> stations_;
    std::vector<Frame> late_;
};

// The surroundings of the k-th station of a bus lie this far along the same slow curves, so
// that stations side by side report different values.
inline constexpr std::chrono::milliseconds kStationPhase{37'000};

}  // namespace kt7604::sim
