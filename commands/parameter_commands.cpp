#include "commands/parameter_commands.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "modbus/words.h"
#include "sensor/number_input.h"
#include "sensor/parameters.h"

namespace kt7604::commands {

namespace {

std::optional<std::uint16_t> RegisterOf(const transport::Result& r) {
    // station, function, byte count 2, the register, check code
    if (!r.ok() || r.reply.size() != 7) {
        return std::nullopt;
    }
    return WordAt(r.reply, 3);
}

}  // namespace

void ReadParameter(transport::LineClient& line, int station, int row, Attempts attempts,
                   std::function<void(const ParameterOutcome&)> done) {
    line.Submit(ParameterReadRequest(station, row, attempts),
                [row, done = std::move(done)](const transport::Result& r) {
                    done({r, row, RegisterOf(r)});
                });
}

void ReadParameterRows(transport::LineClient& line, int station, Attempts attempts,
                       std::function<void(const ParameterRowsOutcome&)> done) {
    line.Submit(ParameterRowsRequest(station, attempts),
                [done = std::move(done)](const transport::Result& r) {
                    ParameterRowsOutcome out{r, std::nullopt};
                    // The transport checked the byte count and length against the request: station,
                    // function, byte count, the eight registers, check code.
                    constexpr std::size_t kReplyBytes = 3 + 2 * sensor::kParameterRows + 2;
                    if (r.ok() && r.reply.size() == kReplyBytes) {
                        std::array<std::uint16_t, sensor::kParameterRows> rows{};
                        for (int i = 0; i < sensor::kParameterRows; ++i) {
                            rows[static_cast<std::size_t>(i)] =
                                WordAt(r.reply, static_cast<std::size_t>(3 + 2 * i));
                        }
                        out.rows = rows;
                    }
                    done(out);
                });
}

std::variant<std::uint16_t, Refusal> PrepareParameterWrite(int row, std::string_view typed) {
    if (!sensor::IsParameterRow(row)) {
        return Refusal::NoSuchRow;
    }
    const std::optional<double> v = ParseNumber(typed);
    if (!v) {
        return Refusal::NotANumber;
    }
    return PrepareParameterValue(row, *v);
}

std::variant<std::uint16_t, Refusal> PrepareParameterValue(int row, double value) {
    if (!sensor::IsParameterRow(row)) {
        return Refusal::NoSuchRow;
    }
    if (!sensor::ParameterInRange(row, value)) {
        return Refusal::OutOfRange;
    }
    // The window rounds a fraction away silently; a commissioning script that writes 1.5 to
    // a row of whole numbers has a mistake in it, and the sensor would keep another value.
    if (row != sensor::kScaledRow && IntegerPart(value) != value) {
        return Refusal::NotWhole;
    }
    // Row 0 travels as value x 10000: 1.23456 would reach the sensor as 1.2346, a value nobody
    // typed. The tolerance only absorbs the binary spelling of a four-decimal value.
    if (row == sensor::kScaledRow) {
        const double scaled = value * sensor::kScaledRowFactor;
        const double fraction = scaled - std::floor(scaled);
        if (std::min(fraction, 1.0 - fraction) > 1e-6) {
            return Refusal::TooFine;
        }
    }
    const std::optional<std::uint16_t> wire = sensor::ParameterWireValue(row, value);
    if (!wire) {
        return Refusal::CannotTravel;
    }
    return *wire;
}

void WriteParameter(transport::LineClient& line, int station, int row, std::uint16_t value,
                    Attempts attempts, std::function<void(const WriteOutcome&)> done) {
    transport::Request write = ParameterWriteRequest(station, row, value, attempts);
    const std::vector<std::uint8_t> sentFrame = write.frame;
    line.Submit(std::move(write), [&line, station, row, value, attempts, sentFrame,
                                   done = std::move(done)](const transport::Result& r) {
        WriteOutcome out{WriteStep::Write, r, value, std::nullopt};
        if (r.ok() && r.reply != sentFrame) {
            // Well formed, but the station says it wrote another register or value.
            out.result.outcome = transport::Outcome::BadReply;
            out.echoDiffers = true;
        }
        if (!out.result.ok()) {
            done(out);
            return;
        }
        ReadParameter(line, station, row, attempts, [value, done](const ParameterOutcome& p) {
            done({WriteStep::ReadBack, p.result, value, p.value});
        });
    });
}

}  // namespace kt7604::commands
