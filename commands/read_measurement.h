#pragma once
// `read`: one measurement query to one station, its reply decoded into a reading. The bridge
// polls its stations with the same operation.

#include <functional>
#include <optional>

#include "commands/frames.h"
#include "sensor/reading.h"
#include "transport/line_client.h"

namespace kt7604::commands {

struct MeasurementOutcome {
    transport::Result result;
    std::optional<sensor::Reading> reading;  // set only for a verified reply
};

// The five values of a verified reply to MeasurementRequest; nullopt for anything else.
std::optional<sensor::Measurement> DecodeMeasurement(std::span<const std::uint8_t> reply);

// Queries `station` once (with the attempts' retries); `done` gets the reading, timed when
// the reply was complete, or the failure.
void ReadMeasurement(transport::LineClient& line, int station, Attempts attempts,
                     std::function<void(const MeasurementOutcome&)> done);

}  // namespace kt7604::commands
