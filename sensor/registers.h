#pragma once
// Where the KT7604 keeps what, and the frames it speaks beyond plain Modbus. Every program that
// talks to the sensor (the window, kt7604ctl, the bridge, the simulator) takes these from here.

#include <array>
#include <cstdint>

#include "modbus/device_frames.h"
#include "modbus/functions.h"

namespace kt7604::sensor {

// Registers 0..4 hold the five measurements, in whole units (see measurement.h).
inline constexpr std::uint16_t kFirstMeasurementRegister = 0;
inline constexpr int kMeasurementCount = 5;

// The window's data query reads 1..24 registers from a one-byte start address.
inline constexpr int kMinQueryCount = 1;
inline constexpr int kMaxQueryCount = 24;

// Parameter rows 0..7. Row r is read at register start + r + 5 (start is the query's start
// address, normally 0) and written with function 6 at 0x0A00 + r + 5.
inline constexpr int kParameterRows = 8;
inline constexpr int kFirstParameterRegister = 5;
// The last register the sensor holds: nothing lies beyond the parameter rows.
inline constexpr int kLastRegister = kFirstParameterRegister + kParameterRows - 1;
inline constexpr std::uint8_t kParameterWriteBlock =
    0x0A;  // high-order byte of the written register

constexpr std::uint16_t ParameterReadRegister(int row, int start = 0) {
    return static_cast<std::uint16_t>(start + row + kFirstParameterRegister);
}
constexpr std::uint16_t ParameterWriteRegister(int row) {
    return static_cast<std::uint16_t>(kParameterWriteBlock * 256 + row + kFirstParameterRegister);
}

// The address read is a function of the sensor's own, sent to a fixed station whatever the
// sensor's address, so only one sensor may be on the line. Its reply is FA 25 02 aa 00 CRC:
// seven bytes, the address at byte 3.
inline constexpr std::uint8_t kAddressReadStation = 0xFA;
inline constexpr std::uint8_t kAddressReadFunction = 0x25;
inline constexpr std::uint16_t kAddressReadRegister = 0x0200;
inline constexpr std::uint16_t kAddressReadCount = 1;
inline constexpr std::array<std::uint8_t, 6> kAddressReadRequest = {
    kAddressReadStation,         kAddressReadFunction,   kAddressReadRegister >> 8,
    kAddressReadRegister & 0xFF, kAddressReadCount >> 8, kAddressReadCount & 0xFF};
inline constexpr int kAddressReadReplyLength = 7;
inline constexpr int kAddressReplyAddressByte = 3;

// The address change writes the new address with function 6 to register 0x0B00 of the present
// address. The sensor answers ss 06 02 nn 00 CRC (seven bytes, the new address at byte 3).
inline constexpr std::uint16_t kAddressRegister = 0x0B00;
inline constexpr int kAddressChangeReplyLength = 7;

// The two above in the terms of the frame rules (modbus/frame_length.h, modbus/reply_check.h),
// which every framer and check of the sensor's frames is given.
inline constexpr std::size_t kAddressRequestLength = 8;
inline constexpr OwnFunction kOwnFunctions[] = {
    {kAddressReadFunction, kAddressRequestLength, kAddressReadReplyLength}};
inline constexpr CountedWriteReply kCountedWrites[] = {
    {kAddressRegister, kAddressChangeReplyLength}};
inline constexpr DeviceFrames kFrames{kOwnFunctions, kCountedWrites};

// Station addresses a sensor can hold on a Modbus line (0 is broadcast, 248..255 reserved).
inline constexpr int kMinStation = 1;
inline constexpr int kMaxStation = 247;

// The address and line rate a sensor leaves the factory with.
inline constexpr int kFactoryStation = 1;
inline constexpr int kFactoryBaud = 9600;

}  // namespace kt7604::sensor
