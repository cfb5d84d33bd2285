#pragma once
// Where a line poller hands what it learns: each reading, and each change of a station's
// availability. The publisher is the one the bridge uses; a test records them instead.

#include <cstddef>

#include "sensor/reading.h"

namespace kt7604::bridge {

class ReadingSink {
public:
    virtual ~ReadingSink() = default;
    // Station `station` of line `line` (their indexes in the configuration).
    virtual void Reading(std::size_t line, std::size_t station, const sensor::Reading& reading) = 0;
    virtual void Availability(std::size_t line, std::size_t station, bool online) = 0;
};

}  // namespace kt7604::bridge
