#pragma once
// The function and exception codes of plain Modbus that the tool speaks, and the most
// registers one read may ask for. What a device speaks beyond them, its own table tells
// (device_frames.h). No I/O.

#include <cstdint>

namespace kt7604 {

inline constexpr std::uint8_t kReadHoldingRegisters = 0x03;
inline constexpr std::uint8_t kWriteSingleRegister = 0x06;
inline constexpr std::uint8_t kExceptionFlag = 0x80;  // function | 0x80 marks an exception reply

// Exception codes: the function, the register or the value was refused.
inline constexpr std::uint8_t kIllegalFunction = 1;
inline constexpr std::uint8_t kIllegalDataAddress = 2;
inline constexpr std::uint8_t kIllegalDataValue = 3;

// Registers one read may ask for at most (its reply's byte count must fit one byte).
inline constexpr std::uint16_t kMaxReadCount = 125;

}  // namespace kt7604
