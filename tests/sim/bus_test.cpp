/*
 * Sends request frames with a check code to a bus of simulated stations and checks the reply or
 * its absence. The builders take a station address, so the same request can go to several stations
 * and the answers be compared. Tests build a new bus through ThreeStations, so a row or address
 * written in one test does not reach the next. Within a test, order matters: the write or address
 * change goes first, and the later reads show which stations it touched.
 */
#include "sim/bus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/frame.h"
#include "tests/support/scripted_port.h"

namespace kt7604::sim {
namespace {

using kt7604::testing::Hex;
using std::chrono::milliseconds;

// A read of registers 0..4 or of row 2 (register 7) at `station`, with its check code.
Frame ReadMeasurements(std::uint8_t station) {
    Frame f{station, 0x03, 0x00, 0x00, 0x00, 0x05};
    AppendCheckCode(f);
    return f;
}
Frame ReadRow2(std::uint8_t station) {
    Frame f{station, 0x03, 0x00, 0x07, 0x00, 0x01};
    AppendCheckCode(f);
    return f;
}
// The write goes to register 0x0A07, while ReadRow2 reads the same row at 0x0007. The value fills
// the low byte, so 7 travels as 00 07.
Frame WriteRow2(std::uint8_t station, std::uint8_t value) {
    Frame f{station, 0x06, 0x0A, 0x07, 0x00, value};
    AppendCheckCode(f);
    return f;
}

// Indexes 0, 1 and 2 hold addresses 1, 2 and 5, which leaves 3 and 4 as absent addresses between
// them. The silent flags go by index, not address, and need three entries because the loop reads
// silent[0] to silent[2].
Bus ThreeStations(std::vector<bool> silent = {false, false, false}) {
    std::vector<BusStation> stations;
    const std::uint8_t addresses[] = {1, 2, 5};
    for (int i = 0; i < 3; ++i) {
        StationSettings s;
        s.address = addresses[i];
        stations.push_back({Station(s, i * kStationPhase), silent[i]});
    }
    return Bus(std::move(stations));
}

TEST(Bus, OnlyTheAddressedStationAnswersFromItsOwnAddress) {
    Bus bus = ThreeStations();
    for (std::uint8_t station : {1, 2, 5}) {
        const std::optional<Frame> reply = bus.Handle(ReadMeasurements(station), milliseconds(0));
        ASSERT_TRUE(reply.has_value()) << int{station};
        EXPECT_EQ(reply->size(), 15U);
        EXPECT_EQ((*reply)[0], station);
        EXPECT_TRUE(CheckCodeMatches(*reply));
    }
    for (std::uint8_t absent : {3, 4, 6, 247}) {
        EXPECT_FALSE(bus.Handle(ReadMeasurements(absent), milliseconds(0))) << int{absent};
    }
}

TEST(Bus, StationsSideBySideReportDifferentSurroundings) {
    Bus bus = ThreeStations();
    const Frame first = *bus.Handle(ReadMeasurements(1), milliseconds(5000));
    const Frame second = *bus.Handle(ReadMeasurements(2), milliseconds(5000));
    // Compares the ten data bytes alone: the address byte differs between two stations even when
    // their measurements are equal.
    EXPECT_NE(Hex({first.begin() + 3, first.begin() + 13}),
              Hex({second.begin() + 3, second.begin() + 13}));
}

TEST(Bus, EachStationKeepsItsOwnParameterRows) {
    Bus bus = ThreeStations();
    ASSERT_TRUE(bus.Handle(WriteRow2(2, 7), milliseconds(0)));
    // Fourteen characters are the first five bytes in hex, which leaves out the check code.
    EXPECT_EQ(Hex(*bus.Handle(ReadRow2(2), milliseconds(0))).substr(0, 14), "02 03 02 00 07");
    EXPECT_EQ(Hex(*bus.Handle(ReadRow2(1), milliseconds(0))).substr(0, 14), "01 03 02 00 0A");
    EXPECT_EQ(Hex(*bus.Handle(ReadRow2(5), milliseconds(0))).substr(0, 14), "05 03 02 00 0A");
    EXPECT_EQ(bus.at(1).station.settings().rows[2], 7);
    EXPECT_EQ(bus.at(0).station.settings().rows[2], 10);
}

TEST(Bus, ASilentStationHearsButNeverAnswersWhileTheOthersDo) {
    Bus bus = ThreeStations({false, true, false});
    EXPECT_FALSE(bus.Handle(ReadMeasurements(2), milliseconds(0)));
    EXPECT_FALSE(bus.Handle(WriteRow2(2, 7), milliseconds(0)));
    EXPECT_TRUE(bus.Handle(ReadMeasurements(1), milliseconds(0)));
    EXPECT_TRUE(bus.Handle(ReadMeasurements(5), milliseconds(0)));
}

TEST(Bus, AddressReadIsAnsweredByTheFirstStationThatIsNotSilent) {
    const Frame request{0xFA, 0x25, 0x02, 0x00, 0x00, 0x01, 0x99, 0xFE};
    Bus all = ThreeStations();
    EXPECT_EQ(Hex(*all.Handle(request, milliseconds(0))), "FA 25 02 01 00 57 48");
    Bus firstDead = ThreeStations({true, false, false});
    const std::optional<Frame> reply = firstDead.Handle(request, milliseconds(0));
    ASSERT_TRUE(reply.has_value());
    // Byte 3 of this reply is the station's address: 1 in the reply above, 2 here with index 0
    // silent.
    EXPECT_EQ((*reply)[3], 2);
}

TEST(Bus, AnAddressChangeMovesOnlyThatStation) {
    Bus bus = ThreeStations();
    Frame change{0x02, 0x06, 0x0B, 0x00, 0x00, 0x09};
    AppendCheckCode(change);
    ASSERT_TRUE(bus.Handle(change, milliseconds(0)));
    EXPECT_FALSE(bus.Handle(ReadMeasurements(2), milliseconds(0)));
    EXPECT_TRUE(bus.Handle(ReadMeasurements(9), milliseconds(0)));
    EXPECT_TRUE(bus.Handle(ReadMeasurements(1), milliseconds(0)));
}

}  // namespace
}  // namespace kt7604::sim
