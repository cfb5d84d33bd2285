#pragma once
// Where a line poller hands what it learns: each reading, each change of a station's
// availability and health, the parameter rows it read and what became of each command, and
// the state of its line. The publisher is the one the bridge uses; a test records them instead.

#include <cstddef>
#include <cstdint>

#include "bridge/bridge_health.h"
#include "bridge/parameter_command.h"
#include "bridge/station_health.h"
#include "sensor/reading.h"

namespace kt7604::bridge {

class ReadingSink {
public:
    virtual ~ReadingSink() = default;
    // Station `station` of line `line` (their indexes in the configuration).
    virtual void Reading(std::size_t line, std::size_t station, const sensor::Reading& reading) = 0;
    virtual void Availability(std::size_t line, std::size_t station, bool online) = 0;
    // A parameter row as read from the station (its register value).
    virtual void Parameter(std::size_t /*line*/, std::size_t /*station*/, int /*row*/,
                           std::uint16_t /*value*/) {}
    virtual void CommandDone(std::size_t /*line*/, std::size_t /*station*/,
                             const CommandResult& /*result*/) {}
    // The station's health changed.
    virtual void Health(std::size_t /*line*/, std::size_t /*station*/,
                        const StationHealth& /*health*/) {}
    virtual void LineChanged(std::size_t /*line*/, LineState /*state*/) {}
};

}  // namespace kt7604::bridge
