/*
 * Answers Modbus requests from the settings the station holds and from surroundings computed for
 * the given time. Handle parses a frame, drops what isn't meant for this station and passes the
 * data bytes to ReadRegisters, WriteRegister or ReadAddress, which return either a normal reply or
 * an exception frame. WriteRegister alone changes settings_, in memory only, and later readings,
 * replies and uploads work with the new values. UploadFrame skips Handle but shares ReadRegisters,
 * so a pushed frame matches a queried one.
 */
#include "sim/station.h"

#include <algorithm>

#include "modbus/functions.h"
#include "modbus/words.h"
#include "sensor/measurement.h"
#include "sensor/registers.h"
#include "sim/request_parser.h"

namespace kt7604::sim {
namespace {

Frame Exception(std::uint8_t station, std::uint8_t function, std::uint8_t code) {
    // Modbus marks a refusal by setting the function's top bit: a refused 06 comes back as 86.
    Frame reply{station, static_cast<std::uint8_t>(function | kExceptionFlag), code};
    AppendCheckCode(reply);
    return reply;
}

Frame AddressReply(std::uint8_t station, std::uint8_t function, std::uint8_t address) {
    Frame reply{station, function, 2, address, 0};
    AppendCheckCode(reply);
    return reply;
}

// Row index of a function-6 register, or nothing when it is not a parameter row.
std::optional<int> ParameterRowOf(std::uint16_t reg) {
    // The rows answer at two register blocks, a write block and the block they are read from; the
    // offset within either gives the same row index 0..7.
    for (const int base :
         {int{sensor::ParameterWriteRegister(0)}, sensor::kFirstParameterRegister}) {
        if (reg >= base && reg < base + sensor::kParameterRows) {
            return reg - base;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Frame> Station::Handle(std::span<const std::uint8_t> frame,
                                     std::chrono::milliseconds since_start) {
    const std::optional<ParsedRequest> request = ParseRequest(frame);
    if (!request) {
        return std::nullopt;
    }
    const bool addressRead = request->function == sensor::kAddressReadFunction;
    // Only the address read may come under the shared station number, since its sender may not
    // know the real address. Anything else for another number stays unanswered, or several
    // stations would talk at once on the bus.
    if (request->station != settings_.address &&
        !(addressRead && request->station == sensor::kAddressReadStation)) {
        return std::nullopt;
    }
    switch (request->function) {
        case kReadHoldingRegisters:
            return ReadRegisters(request->station, request->data, since_start);
        case kWriteSingleRegister:
            return WriteRegister(request->station, request->data);
        case sensor::kAddressReadFunction:
            return ReadAddress(request->station, request->data);
        default:
            return Exception(request->station, request->function, kIllegalFunction);
    }
}

Readings Station::ReadingsAt(std::chrono::milliseconds since_start) const {
    const Readings ambient = still_ ? *still_ : AmbientAt(since_start + phase_, temperatureCentre_);
    Readings out{};
    for (int i = 0; i < sensor::kMeasurementCount; ++i) {
        // Scaled and corrected as numbers (the temperature signed), then clamped to what the
        // register holds.
        long value = sensor::RegisterNumber(i, ambient[i]);
        if (i == 0) {
            // Multiplied before dividing, as whole-number division drops the fraction: 400 at
            // scale 12500 gives 5000000 / 10000 = 500, whereas 400 / 10000 would already be 0.
            value = value * settings_.rows[kScaleRow] / kNeutralScale;
        }
        // Rows hold the correction shifted by 500 to stay unsigned: 520 adds 20, 480 takes off 20,
        // so the sum must be signed.
        value += long{settings_.rows[kFirstCorrectionRow + i]} - kNeutralCorrection;
        out[i] = sensor::RegisterFor(i, value);
    }
    return out;
}

Frame Station::UploadFrame(std::chrono::milliseconds since_start) const {
    // A query without its check code; subspan(2) drops station and function, leaving register 0
    // and the count, the same data a query would carry.
    const std::uint8_t request[] = {settings_.address,        kReadHoldingRegisters, 0, 0, 0,
                                    sensor::kMeasurementCount};
    return ReadRegisters(settings_.address, std::span(request).subspan(2), since_start);
}

Frame Station::ReadRegisters(std::uint8_t station, std::span<const std::uint8_t> data,
                             std::chrono::milliseconds since_start) const {
    const std::optional<RegisterWords> words = ReadRegisterWords(data);
    if (!words || words->word == 0 || words->word > kMaxReadCount) {
        return Exception(station, kReadHoldingRegisters, kIllegalDataValue);
    }
    const unsigned first = words->reg;
    const unsigned count = words->word;
    // Worked out in unsigned int, so a start near 65535 does not wrap past the test. Count 0 was
    // refused above; here it would make the last register first - 1.
    if (first + count - 1 > unsigned{sensor::kLastRegister}) {
        return Exception(station, kReadHoldingRegisters, kIllegalDataAddress);
    }
    const Readings readings = ReadingsAt(since_start);
    Frame reply{station, kReadHoldingRegisters, static_cast<std::uint8_t>(2 * count)};
    for (unsigned reg = first; reg < first + count; ++reg) {
        const std::uint16_t value = reg < sensor::kFirstParameterRegister
                                        ? readings[reg]
                                        : settings_.rows[reg - sensor::kFirstParameterRegister];
        AppendWord(reply, value);
    }
    AppendCheckCode(reply);
    return reply;
}

Frame Station::WriteRegister(std::uint8_t station, std::span<const std::uint8_t> data) {
    const std::optional<RegisterWords> words = ReadRegisterWords(data);
    if (!words) {
        return Exception(station, kWriteSingleRegister, kIllegalDataValue);
    }
    if (words->reg == sensor::kAddressRegister) {
        if (!AddressValid(words->word)) {
            return Exception(station, kWriteSingleRegister, kIllegalDataValue);
        }
        const auto address = static_cast<std::uint8_t>(words->word);
        Frame reply = AddressReply(station, kWriteSingleRegister, address);
        settings_.address = address;
        return reply;
    }
    const std::optional<int> row = ParameterRowOf(words->reg);
    if (!row) {
        return Exception(station, kWriteSingleRegister, kIllegalDataAddress);
    }
    if (!RowValueValid(*row, words->word)) {
        return Exception(station, kWriteSingleRegister, kIllegalDataValue);
    }
    settings_.rows[*row] = words->word;
    // The standard answer to a write: the request itself.
    Frame reply{station, kWriteSingleRegister, data[0], data[1], data[2], data[3]};
    AppendCheckCode(reply);
    return reply;
}

Frame Station::ReadAddress(std::uint8_t station, std::span<const std::uint8_t> data) const {
    const std::optional<RegisterWords> words = ReadRegisterWords(data);
    if (!words || words->word != 1) {
        return Exception(station, sensor::kAddressReadFunction, kIllegalDataValue);
    }
    if (words->reg != sensor::kAddressReadRegister) {
        return Exception(station, sensor::kAddressReadFunction, kIllegalDataAddress);
    }
    // The first byte repeats the number the request used; the present address travels in the data.
    return AddressReply(station, sensor::kAddressReadFunction, settings_.address);
}

}  // namespace kt7604::sim
