#pragma once
// `monitor`: the frames a sensor pushes in active-upload mode, found in the byte stream by
// their check code. A frame is a read reply, station 1..247, function 3, an even byte count
// of 2..48 (the sensor's largest read), then the registers and a valid check code. Bytes
// that start no such frame are skipped and counted; a candidate whose check code fails is
// counted as a corrupt frame and the search goes on from its second byte, so one bad byte
// costs at most the frame it hit and sync is always found again.

#include <cstdint>
#include <span>
#include <vector>

namespace kt7604::commands {

class FrameFinder {
public:
    // Takes arrived bytes; returns the whole frames they complete, in order.
    std::vector<std::vector<std::uint8_t>> Feed(std::span<const std::uint8_t> bytes);

    std::uint64_t frames() const { return frames_; }
    std::uint64_t skippedBytes() const { return skipped_; }
    std::uint64_t corruptFrames() const { return corrupt_; }

private:
    std::vector<std::uint8_t> held_;
    std::uint64_t frames_ = 0;
    std::uint64_t skipped_ = 0;
    std::uint64_t corrupt_ = 0;
    // Set after a corrupt candidate until the next frame: the bytes skipped inside the same
    // damaged frame do not count as more corrupt frames.
    bool inCorrupt_ = false;
};

}  // namespace kt7604::commands
