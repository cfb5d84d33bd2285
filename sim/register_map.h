#pragma once
// Where the station keeps what: function codes, register numbers and exception codes.

#include <cstddef>
#include <cstdint>

namespace kt7604::sim {

inline constexpr std::uint8_t kReadRegisters = 0x03;
inline constexpr std::uint8_t kWriteRegister = 0x06;
inline constexpr std::uint8_t kReadAddress = 0x25;
inline constexpr std::uint8_t kExceptionFlag = 0x80;

inline constexpr std::uint8_t kIllegalFunction = 1;
inline constexpr std::uint8_t kIllegalDataAddress = 2;
inline constexpr std::uint8_t kIllegalDataValue = 3;

// Registers 0..4 hold the measurements, 5..12 the eight parameter rows; nothing lies beyond.
inline constexpr std::uint16_t kMeasurementCount = 5;
inline constexpr std::uint16_t kFirstParameterRegister = 5;
inline constexpr std::uint16_t kLastRegister = 12;
inline constexpr std::uint16_t kMaxReadCount = 125;

// Function 6 reaches parameter row r at 0x0A05 + r (the plain number 5 + r works as well).
inline constexpr std::uint16_t kParameterWriteBase = 0x0A05;
// Function 6 to this register sets the bus address.
inline constexpr std::uint16_t kAddressRegister = 0x0B00;
// The address read: function 0x25 to station 250, register 0x0200, count 1.
inline constexpr std::uint8_t kAddressReadStation = 250;
inline constexpr std::uint16_t kAddressReadRegister = 0x0200;

}  // namespace kt7604::sim
