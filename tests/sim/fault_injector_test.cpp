/*
 * Feeds one well-formed reply through a fault injector and compares the timed writes that come out
 * with bytes written out by hand. The parameterised suites switch on chosen faults with a period
 * of 1, so the first reply is already hit; one suite uses serial frames, the other Modbus TCP
 * ones. The injector counts replies across calls to Shape, so those tests build a new injector per
 * case, while the periodic test keeps one injector for twelve replies.
 */
#include "sim/fault_injector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_port.h"

namespace kt7604::sim {
namespace {

using kt7604::testing::Bytes;
using kt7604::testing::Hex;
using std::chrono::milliseconds;

// Fifteen bytes: station, function, byte count 0A, ten data bytes and a two-byte check code. The
// odd length shows how halves are rounded: the short fault keeps 7 bytes, and the split sends 7
// and then 8.
const Frame kReply = Bytes("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 02 D6");

// One fault at a time, hitting every reply: what goes on the line.
struct ShapeCase {
    // Also becomes the test's name through the generator lambda, so it must be unique within its
    // suite and hold no spaces or punctuation.
    const char* name;
    FaultOptions options;
    std::vector<std::pair<int, std::string>> writes;  // ms after the previous write, bytes
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of a dump of the struct's bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

// Starts from default options, so faults the setter does not touch stay off, as the None case
// shows. It takes a plain function pointer, so the lambdas passed in cannot capture anything.
FaultOptions With(void (*set)(FaultOptions&)) {
    FaultOptions o;
    set(o);
    return o;
}

class ShapeEveryReply : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeEveryReply, PutsTheseWritesOnTheLine) {
    FaultInjector injector(GetParam().options);
    const std::vector<TimedWrite> writes = injector.Shape(kReply);
    // Plain pairs can be compared with the expected list and print readably on a failure.
    std::vector<std::pair<int, std::string>> seen;
    for (const TimedWrite& w : writes) {
        seen.emplace_back(static_cast<int>(w.after.count()), Hex(w.bytes));
    }
    EXPECT_EQ(seen, GetParam().writes);
}

// BadCrc inverts the first check byte, 02 to FD, and leaves the data alone. WrongStation raises
// the address from 01 to 02 and the check code changes with it, from 02 D6 to 07 15. In the
// combined case the three stray bytes go in before the cut, so 18 bytes split 9 and 9; the delay
// applies to the first write, and the second follows 10 ms later with splitGap left at its
// default.
INSTANTIATE_TEST_SUITE_P(
    Faults, ShapeEveryReply,
    ::testing::Values(ShapeCase{"None", {}, {{0, "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 02 D6"}}},
                      ShapeCase{"Drop", With([](FaultOptions& o) { o.dropEvery = 1; }), {}},
                      ShapeCase{"BadCrc",
                                With([](FaultOptions& o) { o.badCrcEvery = 1; }),
                                {{0, "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 FD D6"}}},
                      ShapeCase{"WrongStation",
                                With([](FaultOptions& o) { o.wrongStationEvery = 1; }),
                                {{0, "02 03 0A 01 F4 02 58 00 16 00 2D 03 F5 07 15"}}},
                      ShapeCase{"Short",
                                With([](FaultOptions& o) { o.shortEvery = 1; }),
                                {{0, "01 03 0A 01 F4 02 58"}}},
                      ShapeCase{"Stray",
                                With([](FaultOptions& o) { o.strayEvery = 1; }),
                                {{0, "00 FF 5A 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 02 D6"}}},
                      ShapeCase{"Split",
                                With([](FaultOptions& o) {
                                    o.splitEvery = 1;
                                    o.splitGap = milliseconds(25);
                                }),
                                {{0, "01 03 0A 01 F4 02 58"}, {25, "00 16 00 2D 03 F5 02 D6"}}},
                      ShapeCase{"Delay",
                                With([](FaultOptions& o) { o.delay = milliseconds(40); }),
                                {{40, "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 02 D6"}}},
                      ShapeCase{
                          "StraySplitAndDelayTogether",
                          With([](FaultOptions& o) {
                              o.strayEvery = 1;
                              o.splitEvery = 1;
                              o.delay = milliseconds(5);
                          }),
                          {{5, "00 FF 5A 01 03 0A 01 F4 02"}, {10, "58 00 16 00 2D 03 F5 02 D6"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A six-byte header, then unit id, function, byte count and data, with no check code. The length
// field 00 0D counts the 13 bytes after it.
const Frame kAdu = Bytes("00 2A 00 00 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5");

class ShapeModbusTcpReply : public ::testing::TestWithParam<ShapeCase> {};

// Over Modbus TCP the faults that hit a frame's fields hit the ADU's: the wrong station is
// the unit id, the corruption the transaction id; the others cut and delay bytes alike.
TEST_P(ShapeModbusTcpReply, PutsTheseWritesOnTheConnection) {
    FaultInjector injector(GetParam().options, ReplyFraming::Mbap);
    std::vector<std::pair<int, std::string>> seen;
    for (const TimedWrite& w : injector.Shape(kAdu)) {
        seen.emplace_back(static_cast<int>(w.after.count()), Hex(w.bytes));
    }
    EXPECT_EQ(seen, GetParam().writes);
}

// Corrupt inverts the low byte of the transaction id, 2A to D5. Short keeps 9 of the 19 bytes,
// half rounded down.
INSTANTIATE_TEST_SUITE_P(
    Faults, ShapeModbusTcpReply,
    ::testing::Values(ShapeCase{"WrongStation",
                                With([](FaultOptions& o) { o.wrongStationEvery = 1; }),
                                {{0, "00 2A 00 00 00 0D 02 03 0A 01 F4 02 58 00 16 00 2D 03 F5"}}},
                      ShapeCase{"Corrupt",
                                With([](FaultOptions& o) { o.badCrcEvery = 1; }),
                                {{0, "00 D5 00 00 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5"}}},
                      ShapeCase{"Short",
                                With([](FaultOptions& o) { o.shortEvery = 1; }),
                                {{0, "00 2A 00 00 00 0D 01 03 0A"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Dropped replies count too: reply 4 is spoiled although reply 3 never went out. Replies 6 and 12
// are due for both faults and show as D.
TEST(FaultInjector, EachFaultHitsEveryKthReplyCountedFromOne) {
    FaultOptions o;
    o.dropEvery = 3;
    o.badCrcEvery = 2;
    FaultInjector injector(o);
    std::string pattern;
    for (int i = 1; i <= 12; ++i) {
        const std::vector<TimedWrite> w = injector.Shape(kReply);
        // The empty test comes first because a dropped reply has no w[0] to look at.
        pattern += w.empty() ? 'D' : (CheckCodeMatches(w[0].bytes) ? '.' : 'C');
    }
    // C: check code spoiled, D: dropped (a drop wins over a spoiled check code).
    EXPECT_EQ(pattern, ".CDC.D.CDC.D");
}

// Half of one byte rounds down to zero, so the cut needs a lower limit of one to leave something
// to write.
TEST(FaultInjector, ShortFaultLeavesAtLeastOneByte) {
    FaultOptions o;
    o.shortEvery = 1;
    FaultInjector injector(o);
    const std::vector<TimedWrite> w = injector.Shape(Bytes("01"));
    ASSERT_EQ(w.size(), 1U);
    EXPECT_EQ(Hex(w[0].bytes), "01");
}

}  // namespace
}  // namespace kt7604::sim
