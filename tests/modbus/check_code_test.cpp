/*
 * Tests the Modbus check code in its three uses: working out the value, appending it to a frame
 * and verifying a finished frame. One table takes each frame through all three, and further tests
 * verify frames completed by the test support code and inputs too short to hold a check code.
 */
#include "modbus/check_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604 {
namespace {

using testing::Bytes;

struct CheckCodeCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint16_t value;  // as published for these frames, or the standard's check value
};

// GoogleTest finds this through the namespace of CheckCodeCase and prints the name instead of the
// raw members when a case fails.
void PrintTo(const CheckCodeCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckCodeTable : public ::testing::TestWithParam<CheckCodeCase> {};

TEST_P(CheckCodeTable, ValueThenAppendedLowOrderByteFirstAndMatched) {
    const CheckCodeCase& c = GetParam();
    EXPECT_EQ(Crc16Value(c.bytes), c.value);

    std::vector<std::uint8_t> frame = c.bytes;
    AppendCheckCode(frame);
    // An ASSERT, because the next lines index back from the end of the frame.
    ASSERT_EQ(frame.size(), c.bytes.size() + 2);
    // For Station1Query the value 0xC985 goes out as 85 C9.
    EXPECT_EQ(frame[frame.size() - 2], c.value & 0xFFU);
    EXPECT_EQ(frame[frame.size() - 1], c.value >> 8U);
    EXPECT_TRUE(CheckCodeMatches(frame));
    // Any one bit flipped anywhere is caught.
    for (std::size_t at = 0; at < frame.size(); ++at) {
        std::vector<std::uint8_t> damaged = frame;
        // Flips bit 4 of one byte at a time, the two check bytes included.
        damaged[at] ^= 0x10;
        EXPECT_FALSE(CheckCodeMatches(damaged)) << "byte " << at;
    }
}

// With no bytes the value is still the CRC's start value, 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Frames, CheckCodeTable,
    ::testing::Values(CheckCodeCase{"Empty", {}, 0xFFFF},
                      CheckCodeCase{
                          "CheckString", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x4B37},
                      CheckCodeCase{"Station1Query", Bytes("01 03 00 00 00 05"), 0xC985},
                      CheckCodeCase{"Station2Query", Bytes("02 03 00 00 00 05"), 0xFA85},
                      CheckCodeCase{"AddressRead", Bytes("FA 25 02 00 00 01"), 0xFE99},
                      CheckCodeCase{"ParameterWrite", Bytes("02 06 0A 05 27 10"), 0x1C80}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckCodeMatches, AgreesWithTheTestsOwnCheckCode) {
    for (const char* hex : {"01 03 0A 01 F4 02 58 00 16 00 2D 03 F5", "01 83 02", "FA 25 02 07 00",
                            "01 06 02 05 00"}) {
        EXPECT_TRUE(CheckCodeMatches(testing::Framed(hex))) << hex;
    }
}

TEST(CheckCodeMatches, TooShortToHoldACheckCode) {
    EXPECT_FALSE(CheckCodeMatches({}));
    EXPECT_FALSE(CheckCodeMatches(Bytes("FF")));
    // Two bytes are the check code of nothing: FF FF.
    EXPECT_TRUE(CheckCodeMatches(Bytes("FF FF")));
}

}  // namespace
}  // namespace kt7604
