// The Modbus TCP frame: ADUs built from the sensor's RTU frames and back, against
// hand-written ADUs.

#include "network/modbus_tcp.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604::network {
namespace {

using testing::Bytes;
using testing::Framed;
using testing::Hex;

struct Built {
    std::string name;
    std::uint16_t transaction;
    std::string rtu;  // without its check code, which Framed adds
    std::string adu;
    friend void PrintTo(const Built& c, std::ostream* os) { *os << c.name; }
};

class RequestAdu : public ::testing::TestWithParam<Built> {};

TEST_P(RequestAdu, CarriesStationAndPduWithoutCheckCode) {
    const Built& c = GetParam();
    // Framed adds the two bytes of check code that the ADU leaves out, and the length field counts
    // the rest: six bytes for ReadMeasurements give 00 06, three for ExceptionReply give 00 03.
    // The id 0x1234 shows that its high byte goes first.
    EXPECT_EQ(Hex(MbapFromRtu(c.transaction, Framed(c.rtu))), Hex(Bytes(c.adu)));
    // And back: the RTU frame with a check code worked out independently.
    EXPECT_EQ(Hex(RtuFromMbap(Bytes(c.adu))), Hex(Framed(c.rtu)));
}

INSTANTIATE_TEST_SUITE_P(Frames, RequestAdu,
                         ::testing::Values(Built{"ReadMeasurements", 1, "01 03 00 00 00 05",
                                                 "00 01 00 00 00 06 01 03 00 00 00 05"},
                                           Built{"WriteRowAtStation7", 0x1234, "07 06 0A 05 30 39",
                                                 "12 34 00 00 00 06 07 06 0A 05 30 39"},
                                           Built{"AddressRead", 0xFFFF, "FA 25 02 00 00 01",
                                                 "FF FF 00 00 00 06 FA 25 02 00 00 01"},
                                           Built{"ExceptionReply", 0x0100, "01 83 02",
                                                 "01 00 00 00 00 03 01 83 02"}),
                         [](const auto& info) { return info.param.name; });

// An RTU frame needs four bytes at least: station, function and two of check code. Three leave no
// room for a function, and neither does an ADU whose length of 1 covers the station alone.
TEST(MbapFrame, TooShortToCarryAPduGivesNothing) {
    EXPECT_TRUE(MbapFromRtu(1, Bytes("01 03 C9")).empty());
    EXPECT_TRUE(RtuFromMbap(Bytes("00 01 00 00 00 01 01")).empty());
}

// The whole length is the six bytes up to the length field plus its value: 6 + 0x0D = 19 and 6 +
// 0x0100 = 262. Five bytes cut the field in half and give no answer, and a seventh byte changes
// nothing.
TEST(MbapFrame, LengthIsKnownFromTheFirstSixBytes) {
    EXPECT_EQ(MbapAduLength(Bytes("00 01 00 00 00")), std::nullopt);
    EXPECT_EQ(MbapAduLength(Bytes("00 01 00 00 00 0D")), 19U);
    EXPECT_EQ(MbapAduLength(Bytes("00 01 00 00 01 00 01")), 262U);
}

}  // namespace
}  // namespace kt7604::network
