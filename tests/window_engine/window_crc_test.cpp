// The window's split check code: the low-order byte in HiByte, the high-order one in LoByte.

#include "window_engine/window_crc.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "modbus/check_code.h"
#include "tests/support/scripted_port.h"

namespace kt7604 {
namespace {

using testing::Bytes;

// Here j is the index of the last byte that counts, so 5 covers six bytes and -1 covers none. The
// fields hi and lo are the expected HiByte and LoByte.
struct CrcCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int16_t j;
    std::int32_t hi;
    std::uint8_t lo;
};

void PrintTo(const CrcCase& c, std::ostream* os) {
    *os << c.name;
}

class Crc16Table : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crc16Table, LeavesLowOrderByteInHiByteAndHighOrderInLoByte) {
    const CrcCase& c = GetParam();
    // Both start with values that no case expects, so a half left unwritten shows up.
    CrcBytes out{1234, 77};
    Crc16(c.bytes, c.j, out);
    EXPECT_EQ(out.HiByte, c.hi);
    EXPECT_EQ(out.LoByte, c.lo);
}

// With no bytes the start value FFFF comes back unchanged. The digits 1 to 9 give 0x4B37, which
// splits into 37 and 4B. The last case has FF FF where the station 1 query has 00 00 and expects
// the same result, since bytes after j are ignored.
INSTANTIATE_TEST_SUITE_P(
    Frames, Crc16Table,
    ::testing::Values(
        CrcCase{"NoByte", Bytes("01 02"), -1, 0xFF, 0xFF},
        CrcCase{"Station1Query", Bytes("01 03 00 00 00 05 00 00"), 5, 0x85, 0xC9},
        CrcCase{"Station2Query", Bytes("02 03 00 00 00 05 00 00"), 5, 0x85, 0xFA},
        CrcCase{"CheckString", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 8, 0x37, 0x4B},
        CrcCase{"AddressRead", Bytes("FA 25 02 00 00 01 00 00"), 5, 0x99, 0xFE},
        CrcCase{"ParameterRead", Bytes("01 03 00 05 00 01 00 00"), 5, 0x94, 0x0B},
        CrcCase{"OnlyFirstJPlusOneBytesCount", Bytes("01 03 00 00 00 05 FF FF"), 5, 0x85, 0xC9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Crc16, IndexPastTheLastByteFailsAndWritesNothing) {
    const std::vector<std::uint8_t> frame = Bytes("01 03 00 00 00 05 00 00");
    CrcBytes out{42, 43};
    // The frame has 8 bytes, so 7 is the last valid index and 8 is the first past it. At the other
    // end -1 is allowed and -2 is not.
    EXPECT_THROW(Crc16(frame, 8, out), std::out_of_range);
    EXPECT_THROW(Crc16(frame, -2, out), std::out_of_range);
    EXPECT_EQ(out.HiByte, 42);
    EXPECT_EQ(out.LoByte, 43);
}

// The whole 16-bit value is the split bytes put together: LoByte high, HiByte low.
TEST(Crc16, AgreesWithTheWholeValueSplit) {
    const std::vector<std::uint8_t> frame = Bytes("02 06 0A 05 27 10");
    // In a frame the low-order byte goes first, so 0x1C80 is sent as 80 1C.
    EXPECT_EQ(Crc16Value(frame), 0x1C80);
    CrcBytes split;
    Crc16(frame, 5, split);
    EXPECT_EQ(split.HiByte, 0x80);
    EXPECT_EQ(split.LoByte, 0x1C);
}

}  // namespace
}  // namespace kt7604
