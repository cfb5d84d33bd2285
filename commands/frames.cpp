/*
 * Builds requests ready to send. Each public function lays out the six bytes of its query, and
 * Framed adds the check code, the expected reply length and the attempts. Nothing here checks
 * ranges, so callers must pass a station, row and value that are already valid.
 */
#include "commands/frames.h"

#include <array>

#include "modbus/check_code.h"
#include "modbus/functions.h"
#include "modbus/reply_check.h"
#include "sensor/registers.h"

namespace kt7604::commands {

namespace {

// Keeps the low eight bits, so a caller wanting the high byte shifts first: for 0x0A08, Byte(reg
// >> 8) is 0x0A and Byte(reg) is 0x08.
std::uint8_t Byte(int v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

transport::Request Framed(std::array<std::uint8_t, 6> payload, Attempts attempts) {
    transport::Request r;
    r.frame.assign(payload.begin(), payload.end());
    AppendCheckCode(r.frame);
    r.replyLength = ExpectedReplyLength(r.frame, sensor::kFrames);
    r.timeout = attempts.timeout;
    r.retries = attempts.retries;
    return r;
}

}  // namespace

transport::Request MeasurementRequest(int station, Attempts attempts) {
    return Framed({Byte(station), kReadHoldingRegisters, 0, Byte(sensor::kFirstMeasurementRegister),
                   0, sensor::kMeasurementCount},
                  attempts);
}

// The register's high byte can be a fixed 0, since the rows are read from registers 5 to 12.
transport::Request ParameterReadRequest(int station, int row, Attempts attempts) {
    return Framed(
        {Byte(station), kReadHoldingRegisters, 0, Byte(sensor::ParameterReadRegister(row)), 0, 1},
        attempts);
}

transport::Request ParameterRowsRequest(int station, Attempts attempts) {
    return Framed({Byte(station), kReadHoldingRegisters, 0, Byte(sensor::ParameterReadRegister(0)),
                   0, sensor::kParameterRows},
                  attempts);
}

transport::Request ParameterWriteRequest(int station, int row, std::uint16_t value,
                                         Attempts attempts) {
    const std::uint16_t reg = sensor::ParameterWriteRegister(row);
    // Register and value travel high byte first: value 300 (0x012C) goes out as 01 2C.
    return Framed({Byte(station), kWriteSingleRegister, Byte(reg >> 8), Byte(reg), Byte(value >> 8),
                   Byte(value)},
                  attempts);
}

transport::Request AddressReadRequest(Attempts attempts) {
    return Framed(sensor::kAddressReadRequest, attempts);
}

transport::Request AddressChangeRequest(int station, int newAddress, Attempts attempts) {
    return Framed({Byte(station), kWriteSingleRegister, Byte(sensor::kAddressRegister >> 8),
                   Byte(sensor::kAddressRegister), Byte(newAddress >> 8), Byte(newAddress)},
                  attempts);
}

}  // namespace kt7604::commands
