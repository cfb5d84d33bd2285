// A parameter command judged before anything reaches the line, and the result it gets.

#include "bridge/parameter_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "toolkit/time_stamp.h"

namespace kt7604::bridge {
namespace {

// A refused row has to give words in `reason`: an empty string is found in every text, so the
// check would pass whatever the refusal said.
struct CommandCase {
    const char* name;
    int row;
    std::string payload;
    std::optional<std::uint16_t> wire;  // sent; nothing: refused
    std::string reason;                 // a part of the refusal's words
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class ParameterCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ParameterCommandTest, IsSentAsTheRowsRegisterOrRefusedWithItsReason) {
    const CommandCase& c = GetParam();
    StationConfig station;
    // Row 5 is left out so that its command is refused as not writable. Row 8 is not listed
    // either, yet its case expects another reason, so a missing row has to be told apart from a
    // locked one.
    station.writable = {0, 2, 3, 4};
    const auto checked = CheckParameterCommand(station, c.row, c.payload);
    if (c.wire) {
        // Ends the test on a mismatch, since std::get on the wrong alternative would throw.
        ASSERT_TRUE(std::holds_alternative<std::uint16_t>(checked))
            << std::get<std::string>(checked);
        EXPECT_EQ(std::get<std::uint16_t>(checked), *c.wire);
    } else {
        ASSERT_TRUE(std::holds_alternative<std::string>(checked));
        EXPECT_NE(std::get<std::string>(checked).find(c.reason), std::string::npos)
            << std::get<std::string>(checked);
    }
}

// Row 0 is sent in ten-thousandths: 1.2345 goes out as 12345, and the limits 0.2000 and 5.0000 as
// 2000 and 50000, with 0.1999 and 5.0001 refused one step outside. Trailing zeros do not count as
// decimals, so 1.500000 passes as 15000 while 1.23456 does not. Row 2 is sent unscaled, and row 3
// turns 2 into 13 but leaves 3 as it is.
INSTANTIATE_TEST_SUITE_P(
    Commands, ParameterCommandTest,
    ::testing::Values(
        CommandCase{"ScaleWithFourDecimals", 0, "1.2345", 12345, ""},
        CommandCase{"ScaleAtItsLeast", 0, "0.2", 2000, ""},
        CommandCase{"ScaleAtItsMost", 0, "5.0000", 50000, ""},
        CommandCase{"ScaleJustAboveItsMost", 0, "5.0001", std::nullopt, "out of range"},
        CommandCase{"ScaleJustBelowItsLeast", 0, "0.1999", std::nullopt, "0.2000..5.0000"},
        CommandCase{"ScaleWithAFifthDecimal", 0, "1.23456", std::nullopt, "too many decimals"},
        CommandCase{"TrailingZerosAreNoDecimals", 0, "1.500000", 15000, ""},
        CommandCase{"IntervalWhole", 2, "30", 30, ""},
        CommandCase{"IntervalAsHomeAssistantMaySendAWholeFloat", 2, "30.0", 30, ""},
        CommandCase{"IntervalWithAFraction", 2, "30.5", std::nullopt, "whole numbers"},
        CommandCase{"IntervalAtItsMost", 2, "50000", 50000, ""},
        CommandCase{"IntervalAboveItsMost", 2, "50001", std::nullopt, "takes 1..50000"},
        CommandCase{"IntervalZero", 2, "0", std::nullopt, "out of range"},
        CommandCase{"PlusSign", 2, "+7", 7, ""},
        CommandCase{"Negative", 4, "-1", std::nullopt, "out of range"},
        CommandCase{"MappedCorrection", 3, "2", 13, ""},
        CommandCase{"UnmappedCorrection", 3, "3", 3, ""},
        CommandCase{"Word", 2, "thirty", std::nullopt, "not a number"},
        CommandCase{"Hexadecimal", 2, "0x10", std::nullopt, "not a number"},
        CommandCase{"Exponent", 2, "1e3", std::nullopt, "not a number"},
        CommandCase{"CommaForPoint", 0, "1,5", std::nullopt, "not a number"},
        CommandCase{"NotANumberWord", 0, "nan", std::nullopt, "not a number"},
        CommandCase{"JustAPoint", 2, ".", std::nullopt, "not a number"},
        CommandCase{"Json", 2, "{\"value\":3}", std::nullopt, "not a number"},
        CommandCase{"Empty", 2, "", std::nullopt, "empty"},
        CommandCase{"RowNotWritable", 5, "500", std::nullopt, "row 5 is not writable"},
        CommandCase{"NoSuchRow", 8, "1", std::nullopt, "no such parameter row"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandResultPayload, CarriesOutcomeAskedReadBackAndTimeAndAReasonOnlyWhenRefused) {
    CommandResult r;
    r.row = 2;
    r.ok = true;
    r.asked = "30";
    r.readBack = "30";
    r.time = sensor::Clock::time_point(std::chrono::milliseconds(1'798'708'502'123));
    nlohmann::json j = nlohmann::json::parse(CommandResultPayload(r));
    EXPECT_EQ(j, nlohmann::json({{"ok", true},
                                 {"asked", "30"},
                                 {"read_back", "30"},
                                 {"time", toolkit::FormatTimeStamp(r.time)}}));
    r.ok = false;
    r.readBack.reset();
    r.reason = "the write: no reply";
    // Bytes that are not UTF-8 are a publisher's; the result still goes.
    r.asked = std::string("3\xff") + std::string(100, '0');
    // The parser rejects text that is not UTF-8, so getting past this line shows that the 0xff
    // byte did not go out raw.
    j = nlohmann::json::parse(CommandResultPayload(r));
    EXPECT_EQ(j["ok"], false);
    EXPECT_TRUE(j["read_back"].is_null());
    EXPECT_EQ(j["reason"], "the write: no reply");
    const std::string asked = j["asked"];
    EXPECT_EQ(asked.substr(0, 1), "3");
    EXPECT_EQ(asked.substr(asked.size() - 3), "...") << "a long payload is cut";
    EXPECT_LT(asked.size(), kMaxAskedEcho + 8);
}

}  // namespace
}  // namespace kt7604::bridge
