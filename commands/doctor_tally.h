#pragma once
// What `doctor` counts while it polls the stations of a bus: per station how each query
// ended and how long the answers took, and for the bus the frames and bytes nobody asked for.
// A frame from a station that had already answered its query means that a second sensor
// answers at its address.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "transport/line_client.h"

namespace kt7604::commands {

struct StationTally {
    int station = 0;
    std::uint64_t polls = 0;
    std::uint64_t answers = 0;  // verified replies
    std::uint64_t timeouts = 0;
    std::uint64_t checkCodeErrors = 0;  // whole length, wrong check code
    std::uint64_t wrongStation = 0;     // a correct frame, but from another station
    std::uint64_t exceptions = 0;
    std::uint64_t cutShort = 0;       // fewer bytes than the reply has
    std::uint64_t malformed = 0;      // a correct check code, but not a reply to the query
    std::uint64_t answeredTwice = 0;  // frames of this station after it had answered
    std::vector<std::chrono::nanoseconds> replyTimes;  // of the answers and exceptions

    bool Heard() const { return polls > timeouts; }
    bool Clean() const { return answers == polls && answeredTwice == 0; }
    // Nearest rank; nullopt before the first answer.
    std::optional<std::chrono::nanoseconds> MedianReplyTime() const;
    std::optional<std::chrono::nanoseconds> WorstReplyTime() const;
};

class DoctorTally {
public:
    explicit DoctorTally(const std::vector<int>& stations);

    // How one query to `station` (sent once, without retries) ended.
    void Add(int station, const transport::Result& r);
    // A whole frame with a correct check code that came while no query waited.
    void AddUnasked(std::span<const std::uint8_t> frame);
    // Bytes that came while no query waited and belong to no frame.
    void AddStrayBytes(std::uint64_t n) { strayBytes_ += n; }

    const std::vector<StationTally>& stations() const { return tallies_; }
    std::uint64_t strayBytes() const { return strayBytes_; }
    // Frames from stations outside the list.
    std::uint64_t strangers() const { return strangers_; }

private:
    StationTally* Find(int station);
    // A frame of `station` that was not the answer to its own query.
    void FrameOf(int station);

    std::vector<StationTally> tallies_;
    std::vector<bool> lastAnswered_;  // per station: whether its last query was answered
    std::uint64_t strayBytes_ = 0;
    std::uint64_t strangers_ = 0;
};

}  // namespace kt7604::commands
