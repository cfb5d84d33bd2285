/*
 * Sends one measurement query and, when its reply comes, collects the registers one by one and
 * converts them together into a reading for the caller's handler.
 */
#include "commands/read_measurement.h"

#include <array>

#include "sensor/measurement.h"

namespace kt7604::commands {

std::optional<sensor::Measurement> DecodeMeasurement(std::span<const std::uint8_t> reply) {
    std::array<std::uint16_t, sensor::kMeasurementCount> registers{};
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        const std::optional<std::uint16_t> v = sensor::ReplyRegister(reply, k);
        // One register that cannot be read rejects the whole reply, so a measurement is never
        // built from registers left at zero.
        if (!v) {
            return std::nullopt;
        }
        registers[static_cast<std::size_t>(k)] = *v;
    }
    return sensor::MeasurementFromRegisters(registers);
}

void ReadMeasurement(transport::LineClient& line, int station, Attempts attempts,
                     std::function<void(const MeasurementOutcome&)> done) {
    line.Submit(MeasurementRequest(station, attempts),
                [station, done = std::move(done)](const transport::Result& result) {
                    MeasurementOutcome outcome{result, std::nullopt};
                    if (result.ok()) {
                        // A reply that does not decode still goes to done, with an ok result but
                        // no reading, so a caller has to test reading as well.
                        if (const auto m = DecodeMeasurement(result.reply)) {
                            outcome.reading = sensor::Reading{result.completed, station, *m};
                        }
                    }
                    done(outcome);
                });
}

}  // namespace kt7604::commands
