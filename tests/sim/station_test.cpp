/*
 * Drives a simulated Modbus RTU station with whole frames and compares its replies byte by byte.
 * Requests go in as hex text, Bytes turns them into a frame, Handle answers or stays silent, and
 * Hex turns the reply back for comparison. A station keeps its settings between requests, so the
 * parameterised cases build a new one each time, while the fixture tests send several requests to
 * one station to see writes take effect. Time is passed in as an argument, so readings are
 * repeatable without waiting. The last tests check the drifting surroundings that supply the
 * readings.
 */
#include "sim/station.h"

#include <gtest/gtest.h>

#include <random>

#include <string>
#include <vector>

#include "modbus/functions.h"
#include "sensor/registers.h"
#include "tests/support/scripted_port.h"

namespace kt7604::sim {
namespace {

using kt7604::testing::Bytes;
using kt7604::testing::Hex;
using std::chrono::milliseconds;

// At time 0 the surroundings read 500 lux, 600 ppm, 22.5 degC, 45.0 %RH, 1013.2 hPa.
constexpr milliseconds kStart{0};

// Both frames are written with their check code, so a change to a request's bytes needs a new code
// at its end, or the station will not answer.
struct Exchange {
    const char* name;
    std::string request;
    std::string reply;  // empty: the station stays silent
};

void PrintTo(const Exchange& e, std::ostream* os) {
    *os << e.name;
}

class FreshStation : public ::testing::TestWithParam<Exchange> {};

TEST_P(FreshStation, AnswersByteForByte) {
    const Exchange& e = GetParam();
    // Default settings put the station at address 1, with rows 10000, 1, 10 and five times 500.
    Station station;
    const std::optional<Frame> reply = station.Handle(Bytes(e.request), kStart);
    if (e.reply.empty()) {
        // GoogleTest evaluates the streamed text only when the check fails, that is when a reply
        // exists, so the dereference never meets an empty optional.
        EXPECT_FALSE(reply.has_value()) << Hex(*reply);
    } else {
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(Hex(*reply), e.reply);
    }
}

// Registers 0 to 4 are measurements and 5 to 12 are rows 0 to 7; a row can be written at its plain
// register or with 0A as the high byte. The count is judged before the map: 126 gives exception 3,
// while 125 is a legal count that runs past the map and gives 2. A successful row write is echoed,
// but an address change answers from the old address with the new one in the fourth byte. The new
// address is checked as a full 16-bit value, so 0105 is refused although its low byte is 5.
INSTANTIATE_TEST_SUITE_P(
    Requests, FreshStation,
    ::testing::Values(
        Exchange{"ReadMeasurements", "01 03 00 00 00 05 85 C9",
                 "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 02 D6"},
        Exchange{"ReadParameterRows", "01 03 00 05 00 08 54 0D",
                 "01 03 10 27 10 00 01 00 0A 01 F4 01 F4 01 F4 01 F4 01 F4 6F F9"},
        Exchange{"ReadLastRegister", "01 03 00 0C 00 01 44 09", "01 03 02 01 F4 B8 53"},
        Exchange{"ReadJustBeyondTheMap", "01 03 00 0D 00 01 15 C9", "01 83 02 C0 F1"},
        Exchange{"ReadToolMaximumOf24", "01 03 00 00 00 18 45 C0", "01 83 02 C0 F1"},
        Exchange{"ReadRegister255", "01 03 00 FF 00 01 B4 3A", "01 83 02 C0 F1"},
        Exchange{"ReadRegisterFFFF", "01 03 FF FF 00 01 84 2E", "01 83 02 C0 F1"},
        Exchange{"ReadCount0", "01 03 00 00 00 00 45 CA", "01 83 03 01 31"},
        Exchange{"ReadCount126", "01 03 00 00 00 7E C5 EA", "01 83 03 01 31"},
        Exchange{"ReadCount125OutsideTheMap", "01 03 00 00 00 7D 85 EB", "01 83 02 C0 F1"},
        Exchange{"ReadWithoutCountField", "01 03 00 00 00 19 84", "01 83 03 01 31"},
        Exchange{"UnknownFunction4", "01 04 00 00 00 05 30 09", "01 84 01 82 C0"},
        Exchange{"UnknownShortFunction2B", "01 2B 0E 01 B4 70", "01 AB 01 9E F0"},
        Exchange{"WriteRow0Echoes", "01 06 0A 05 4E 20 AE 6B", "01 06 0A 05 4E 20 AE 6B"},
        Exchange{"WriteRow0AtPlainRegister", "01 06 00 05 4E 20 AD B3", "01 06 00 05 4E 20 AD B3"},
        Exchange{"WriteRow0Lowest", "01 06 0A 05 07 D0 99 BF", "01 06 0A 05 07 D0 99 BF"},
        Exchange{"WriteRow0Highest", "01 06 0A 05 C3 50 CA DF", "01 06 0A 05 C3 50 CA DF"},
        Exchange{"WriteRow0BelowRange", "01 06 0A 05 07 CF D8 77", "01 86 03 02 61"},
        Exchange{"WriteRow0AboveRange", "01 06 0A 05 C3 51 0B 1F", "01 86 03 02 61"},
        Exchange{"WriteMode2", "01 06 0A 06 00 02 EB D2", "01 06 0A 06 00 02 EB D2"},
        Exchange{"WriteMode0", "01 06 0A 06 00 00 6A 13", "01 86 03 02 61"},
        Exchange{"WriteMode3", "01 06 0A 06 00 03 2A 12", "01 86 03 02 61"},
        Exchange{"WriteIntervalHighest", "01 06 0A 07 C3 50 6B 1F", "01 06 0A 07 C3 50 6B 1F"},
        Exchange{"WriteIntervalAboveRange", "01 06 0A 07 C3 51 AA DF", "01 86 03 02 61"},
        Exchange{"WriteRow3ToolCode14", "01 06 0A 08 00 0E 8A 14", "01 06 0A 08 00 0E 8A 14"},
        Exchange{"WriteRow3Zero", "01 06 0A 08 00 00 0B D0", "01 86 03 02 61"},
        Exchange{"WriteRow3Above1000", "01 06 0A 08 03 E9 CA AE", "01 86 03 02 61"},
        Exchange{"WriteRow7Highest", "01 06 0A 0C 03 E8 4A AF", "01 06 0A 0C 03 E8 4A AF"},
        Exchange{"WriteBeyondRow7", "01 06 0A 0D 00 01 DA 11", "01 86 02 C3 A1"},
        Exchange{"WriteBelowRow0", "01 06 0A 04 00 01 0A 13", "01 86 02 C3 A1"},
        Exchange{"WriteMeasurementRegister", "01 06 00 00 00 01 48 0A", "01 86 02 C3 A1"},
        Exchange{"AddressRead", "FA 25 02 00 00 01 99 FE", "FA 25 02 01 00 57 48"},
        Exchange{"AddressReadAtOwnAddress", "01 25 02 00 00 01 8C 75", "01 25 02 01 00 B2 9C"},
        Exchange{"AddressReadCount2", "FA 25 02 00 00 02 D9 FF", "FA A5 03 6A A0"},
        Exchange{"AddressReadOtherRegister", "FA 25 02 01 00 01 C8 3E", "FA A5 02 AB 60"},
        Exchange{"AddressReadForOtherStation", "02 25 02 00 00 01 8C 46", ""},
        Exchange{"AddressChange", "01 06 0B 00 00 05 4B ED", "01 06 02 05 00 BB D8"},
        Exchange{"AddressChangeTo247", "01 06 0B 00 00 F7 CA 68", "01 06 02 F7 00 FE B8"},
        Exchange{"AddressChangeTo0", "01 06 0B 00 00 00 8B EE", "01 86 03 02 61"},
        Exchange{"AddressChangeTo248", "01 06 0B 00 00 F8 8A 6C", "01 86 03 02 61"},
        Exchange{"AddressChangeTo0105", "01 06 0B 00 01 05 4A 7D", "01 86 03 02 61"},
        Exchange{"WrongCrc", "01 03 00 00 00 05 85 C8", ""},
        Exchange{"CrcBytesSwapped", "01 03 00 00 00 05 C9 85", ""},
        Exchange{"OtherStation", "02 03 00 00 00 05 85 FA", ""},
        Exchange{"StationZero", "00 03 00 00 00 05 84 18", ""},
        Exchange{"ThreeBytes", "01 83 02", ""}, Exchange{"NoBytes", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

class StationFixture : public ::testing::Test {
protected:
    // Silence comes back as an empty string, so a test can compare it like any reply.
    std::string Ask(const std::string& request) {
        const std::optional<Frame> reply = station.Handle(Bytes(request), kStart);
        return reply ? Hex(*reply) : std::string();
    }

    Station station;
};

TEST_F(StationFixture, WrittenRowReadsBackAtBothWriteAddresses) {
    ASSERT_EQ(Ask("01 06 0A 05 4E 20 AE 6B"), "01 06 0A 05 4E 20 AE 6B");
    EXPECT_EQ(station.settings().rows[0], 20000);
    // Plain register 12 is row 7.
    ASSERT_EQ(Ask("01 06 00 0C 01 F5 88 1E"), "01 06 00 0C 01 F5 88 1E");
    // Both writes show in one read: 4E 20 is 20000 in row 0, and the closing 01 F5 is 501 in row
    // 7.
    EXPECT_EQ(Ask("01 03 00 05 00 08 54 0D"),
              "01 03 10 4E 20 00 01 00 0A 01 F4 01 F4 01 F4 01 F4 01 F5 70 53");
}

TEST_F(StationFixture, RefusedWriteChangesNothing) {
    // A copy taken before the writes. The three refusals below cover a bad value, a bad register
    // and a bad address.
    const StationSettings before = station.settings();
    ASSERT_EQ(Ask("01 06 0A 05 C3 51 0B 1F"), "01 86 03 02 61");
    ASSERT_EQ(Ask("01 06 0A 0D 00 01 DA 11"), "01 86 02 C3 A1");
    ASSERT_EQ(Ask("01 06 0B 00 00 F8 8A 6C"), "01 86 03 02 61");
    EXPECT_EQ(station.settings(), before);
}

TEST_F(StationFixture, AfterAnAddressChangeOnlyTheNewAddressIsAnswered) {
    ASSERT_EQ(Ask("01 06 0B 00 00 05 4B ED"), "01 06 02 05 00 BB D8");
    EXPECT_EQ(Ask("01 03 00 00 00 05 85 C9"), "");
    // The same read now goes to station 5, and the check code differs because the address byte is
    // part of it.
    EXPECT_EQ(Ask("05 03 00 00 00 05 84 4D"), "05 03 0A 01 F4 02 58 00 16 00 2D 03 F5 0C 52");
    // Station FA still reaches the sensor after the change, so its address can be read without
    // knowing it. The fourth byte reports 5.
    EXPECT_EQ(Ask("FA 25 02 00 00 01 99 FE"), "FA 25 02 05 00 55 88");
}

TEST_F(StationFixture, CorrectionsAndScalingMoveTheReadings) {
    const Readings plain = station.ReadingsAt(kStart);
    station = Station(StationSettings{1, {20000, 1, 10, 510, 400, 490, 1000, 1}});
    const Readings corrected = station.ReadingsAt(kStart);
    // Row 0 scales in ten-thousandths, so 20000 doubles the light, and rows 3 to 7 correct by
    // their value less 500. With 510 the light becomes 500 * 2 + 10 = 1010.
    EXPECT_EQ(corrected[0], plain[0] * 2 + 10);
    EXPECT_EQ(corrected[1], plain[1] - 100);
    EXPECT_EQ(corrected[2], plain[2] - 10);
    EXPECT_EQ(corrected[3], plain[3] + 500);
    EXPECT_EQ(corrected[4], plain[4] - 499);
    // Temperature 22 degC corrected by -499 degC falls below zero: -477 degC, in two's
    // complement; humidity 45 %RH corrected by -499 stops at the bottom of its unsigned range.
    station = Station(StationSettings{1, {10000, 1, 10, 500, 500, 1, 1, 500}});
    // 65536 - 477 = 65059.
    EXPECT_EQ(station.ReadingsAt(kStart)[2], 65059);
    EXPECT_EQ(station.ReadingsAt(kStart)[3], 0);
}

TEST_F(StationFixture, ASubZeroTemperatureHeldStillIsCorrectedAsASignedNumber) {
    station.HoldSurroundings({500, 600, 65531, 45, 1013});  // -5 degC
    EXPECT_EQ(Ask("01 03 00 02 00 01 25 CA"), "01 03 02 FF FB B8 37");
    // Row 5 at 510: ten degrees more, +5 degC.
    ASSERT_EQ(Ask("01 06 0A 0A 01 FE 2A 00"), "01 06 0A 0A 01 FE 2A 00");
    // The held 65531 must be read as -5 before the correction: -5 + 10 = 5. Added as an unsigned
    // number it would be 65541, more than a register holds.
    EXPECT_EQ(station.ReadingsAt(kStart)[2], 5);
    // Row 5 at 496: four degrees less than -5 degC, -9 degC.
    ASSERT_EQ(Ask("01 06 0A 0A 01 F0 AB C4"), "01 06 0A 0A 01 F0 AB C4");
    // The new row value replaces the earlier one, so the sum starts again from the held -5 and not
    // from +5. -9 is stored as 65536 - 9 = 65527.
    EXPECT_EQ(station.ReadingsAt(kStart)[2], 65527);
}

TEST_F(StationFixture, HeldSurroundingsStandStillAndStillTakeTheCorrections) {
    station.HoldSurroundings({500, 600, 22, 45, 1013});
    EXPECT_EQ(station.ReadingsAt(kStart), (Readings{500, 600, 22, 45, 1013}));
    // Five hours would let the drift show if holding did not stop it.
    EXPECT_EQ(station.ReadingsAt(kStart + std::chrono::hours(5)),
              (Readings{500, 600, 22, 45, 1013}));
    // Row 5, the temperature's correction, at 505: five degrees more.
    ASSERT_EQ(Ask("01 06 0A 0A 01 F9 6B C2"), "01 06 0A 0A 01 F9 6B C2");
    // 00 1B is 27, the held 22 plus 5.
    EXPECT_EQ(Ask("01 03 00 00 00 05 85 C9"), "01 03 0A 01 F4 02 58 00 1B 00 2D 03 F5 2F 17");
}

TEST_F(StationFixture, UploadFrameIsTheReplyToAReadOfRegisters0To4) {
    EXPECT_FALSE(station.UploadActive());
    // The interval row counts in steps of 100 ms: the default 10 gives 1000 ms, and the 1 written
    // below gives 100 ms.
    EXPECT_EQ(station.UploadInterval(), milliseconds(1000));
    ASSERT_EQ(Ask("01 06 0A 06 00 02 EB D2"), "01 06 0A 06 00 02 EB D2");
    ASSERT_EQ(Ask("01 06 0A 07 00 01 FA 13"), "01 06 0A 07 00 01 FA 13");
    EXPECT_TRUE(station.UploadActive());
    EXPECT_EQ(station.UploadInterval(), milliseconds(100));
    // A moment other than the start, so that a frame built from the wrong time can differ.
    const milliseconds later{123'456};
    const Frame push = station.UploadFrame(later);
    // Three leading bytes, ten bytes for five registers and two for the check code.
    EXPECT_EQ(push.size(), 15U);
    EXPECT_EQ(push, station.Handle(Bytes("01 03 00 00 00 05 85 C9"), later));
}

TEST(StationRobustness, AnyFrameGetsAWellFormedAnswerOrNone) {
    // The fixed seed makes each run send the same frames, so a failure can be repeated.
    std::mt19937 random(7604);
    const std::uint8_t functions[] = {0x03, 0x06, 0x25, 0x04, 0x10, 0x83, 0x00, 0xFF};
    int answered = 0;
    for (int i = 0; i < 20000; ++i) {
        Station station(
            StationSettings{static_cast<std::uint8_t>(1 + random() % 247), InitialRows()});
        Frame frame(random() % 16);
        for (std::uint8_t& b : frame) {
            b = static_cast<std::uint8_t>(random());
        }
        // About three in four frames get a valid check code, or random bytes would almost never
        // get past that check. Two bytes are needed because the station and function are
        // overwritten below.
        const bool sealed = frame.size() >= 2 && random() % 4 != 0;
        if (sealed) {
            // The station's own address, the address-read station and 0, which gets no reply.
            const std::uint8_t stations[] = {station.settings().address,
                                             sensor::kAddressReadStation, 0};
            frame[0] = stations[random() % 3];
            frame[1] = functions[random() % std::size(functions)];
            AppendCheckCode(frame);
        }
        const std::optional<Frame> reply = station.Handle(frame, milliseconds(random()));
        if (!reply) {
            continue;
        }
        ++answered;
        ASSERT_TRUE(CheckCodeMatches(frame))
            << "answered a frame with a wrong check code: " << Hex(frame);
        ASSERT_TRUE(CheckCodeMatches(*reply)) << Hex(frame) << " -> " << Hex(*reply);
        ASSERT_EQ((*reply)[0], frame[0]) << Hex(frame);
        // The top bit is masked on both sides: the reply sets it for an exception, and some
        // requests, such as function 83, already carry it.
        ASSERT_EQ((*reply)[1] & 0x7F, frame[1] & 0x7F) << Hex(frame);
        if ((*reply)[1] & kExceptionFlag) {
            ASSERT_EQ(reply->size(), 5U) << Hex(*reply);
            ASSERT_GE((*reply)[2], kIllegalFunction);
            ASSERT_LE((*reply)[2], kIllegalDataValue);
        }
    }
    // Guards against a loop that passes because nothing is answered. Sizes 2 to 15 make up 14 of
    // 16, and three quarters of those are sealed, so roughly 13,000 of the 20,000 frames have a
    // valid code.
    EXPECT_GT(answered, 1000) << "the sealed frames should mostly be answered";
}

TEST(Ambient, StartsAtTheDocumentedValues) {
    const Readings start = AmbientAt(kStart);
    EXPECT_EQ(start, (Readings{500, 600, 22, 45, 1013}));
}

// A temperature centre below zero: the register carries the drift around it in two's
// complement, within the room drift's swing (2.4 degC) of the centre.
TEST(Ambient, DriftsAroundATemperatureCentreBelowZeroInTwosComplement) {
    EXPECT_EQ(AmbientAt(kStart, -10)[2], 65526);  // -10 degC at the start
    int lowest = 0;
    // Starting values lie outside the allowed band on the far side, so the first reading replaces
    // both.
    int highest = -100;
    for (int s = 0; s <= 24 * 3600; s += 7) {
        const Readings now = AmbientAt(std::chrono::seconds(s), -10);
        // Undoes the two's complement: 65526 - 65536 = -10.
        const int degC = now[2] >= 32768 ? now[2] - 65536 : now[2];
        // The drift spans -12.4 to -7.6, so -13 and -7 hold whichever way it is rounded.
        ASSERT_GE(degC, -13) << "at " << s << " s";
        ASSERT_LE(degC, -7) << "at " << s << " s";
        lowest = std::min(lowest, degC);
        highest = std::max(highest, degC);
        // The other channels do not move with the temperature's centre.
        ASSERT_EQ(now[0], AmbientAt(std::chrono::seconds(s))[0]);
    }
    EXPECT_GE(highest - lowest, 4);
}

TEST(Ambient, DriftsSlowlyWithinPlausibleBoundsOverADay) {
    const Readings low{300, 400, 18, 38, 1008};
    const Readings high{700, 800, 26, 52, 1018};
    Readings previous = AmbientAt(kStart);
    Readings lowest = previous;
    Readings highest = previous;
    // Steps of one second, because the limit of 8 units further down applies to neighbouring
    // readings and a coarser step would let the drift add up.
    for (int s = 1; s <= 24 * 3600; ++s) {
        const Readings now = AmbientAt(std::chrono::seconds(s));
        for (int i = 0; i < sensor::kMeasurementCount; ++i) {
            ASSERT_GE(now[i], low[i]) << "channel " << i << " at " << s << " s";
            ASSERT_LE(now[i], high[i]) << "channel " << i << " at " << s << " s";
            ASSERT_LE(std::abs(now[i] - previous[i]), 8) << "channel " << i << " at " << s;
            lowest[i] = std::min(lowest[i], now[i]);
            highest[i] = std::max(highest[i], now[i]);
        }
        previous = now;
    }
    // Every channel really moves: at least 4 units between its extremes.
    for (int i = 0; i < sensor::kMeasurementCount; ++i) {
        EXPECT_GE(highest[i] - lowest[i], 4) << "channel " << i;
    }
}

}  // namespace
}  // namespace kt7604::sim
