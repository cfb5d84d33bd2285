// The device's settings from the window: a parameter row read and written, the bus address
// read and changed. One table of the requests they send, one of the refusals, one of what
// they do with the port closed; each row names the operation, the boxes it fills and what
// must come of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/window_engine/operation_fixture.h"
#include "window_engine/data_acquisition.h"
#include "window_engine/device_address.h"
#include "window_engine/device_parameters.h"
#include "window_engine/messages.h"
#include "window_engine/reply_handler.h"

namespace kt7604 {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::OperationFixture;
using testing::RowName;

enum class Op { ReadParameter, WriteParameter, ReadAddress, ChangeAddress };

// The boxes a row fills before the operation; the others keep the start-up's texts.
enum class Box { Station, Function, Start, DataLength, Value, Present, Target };
using Boxes = std::vector<std::pair<Box, std::string>>;

struct Row {
    std::string name;
    Op op;
    int row;  // the parameter row of a parameter operation
    Boxes boxes;
    std::string frame;                // the request, sent or only shown
    const char* message = nullptr;    // a refusal's one message
    bool commandTextEmptied = false;  // a refusal that comes after commandText was emptied
    friend void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }
};

Row Read(std::string name, int row, std::string station, std::string function, std::string start,
         std::string frame) {
    return {"read_" + std::move(name), Op::ReadParameter, row,
            Boxes{{Box::Station, std::move(station)},
                  {Box::Function, std::move(function)},
                  {Box::Start, std::move(start)},
                  {Box::DataLength, "not used"}},
            std::move(frame)};
}

// A write leaves the start address at 100: the written register does not follow it.
Row Write(std::string name, int row, std::string value, std::string station, std::string frame) {
    return {"write_" + std::move(name), Op::WriteParameter, row,
            Boxes{{Box::Station, std::move(station)},
                  {Box::Start, "100"},
                  {Box::Value, std::move(value)}},
            std::move(frame)};
}

Row Change(std::string name, std::string present, std::string target, std::string frame) {
    return {"change_" + std::move(name), Op::ChangeAddress, 0,
            Boxes{{Box::Present, std::move(present)}, {Box::Target, std::move(target)}},
            std::move(frame)};
}

Row RefusedWrite(std::string name, int row, std::string value, std::string station,
                 const char* message) {
    return {"write_" + std::move(name),
            Op::WriteParameter,
            row,
            Boxes{{Box::Station, std::move(station)}, {Box::Value, std::move(value)}},
            "",
            message};
}

Row RefusedChange(std::string name, std::string present, std::string target, const char* message,
                  bool commandTextEmptied) {
    return {"change_" + std::move(name),
            Op::ChangeAddress,
            0,
            Boxes{{Box::Present, std::move(present)}, {Box::Target, std::move(target)}},
            "",
            message,
            commandTextEmptied};
}

// What every request of an operation leaves: the reply awaited, its length as the window
// counts it, the port's receive threshold and the lamp in front.
struct Leaves {
    PendingOp pendingOp;
    std::int16_t expectedReplyLength;
    int threshold;
    Lamp lamp;
};

Leaves LeavesAfter(Op op) {
    switch (op) {
        case Op::ReadParameter:
            return {kAwaitParameter, 7, 7, Lamp::ImgYellow};
        case Op::WriteParameter:
            return {kAwaitWriteAck, 6, 6, Lamp::imgConnected};
        case Op::ReadAddress:
            return {kAwaitAddress, 7, 6, Lamp::imgConnected};
        case Op::ChangeAddress:
            return {kAwaitAddress, 6, 6, Lamp::imgConnected};
    }
    return {};
}

class DeviceSettingsFixture : public OperationFixture {
protected:
    void Fill(const Row& r) {
        for (const auto& [box, text] : r.boxes) {
            TextOf(box, r.row) = text;
        }
    }

    std::string& TextOf(Box box, int row) {
        switch (box) {
            case Box::Station:
                return window.stationID.text;
            case Box::Function:
                return window.funID.text;
            case Box::Start:
                return window.startID.text;
            case Box::DataLength:
                return window.dataLength.text;
            case Box::Value:
                return window.setValue[static_cast<std::size_t>(row)].text;
            case Box::Present:
                return window.setID[0].text;
            case Box::Target:
                return window.setID[1].text;
        }
        return window.stationID.text;
    }

    // The text the row put in `box`.
    static std::string Filled(const Row& r, Box box) {
        for (const auto& [b, text] : r.boxes) {
            if (b == box) {
                return text;
            }
        }
        ADD_FAILURE() << r.name << " fills no such box";
        return {};
    }

    void Run(const Row& r) {
        switch (r.op) {
            case Op::ReadParameter:
                ReadParameter(form, r.row);
                return;
            case Op::WriteParameter:
                WriteParameter(form, r.row);
                return;
            case Op::ReadAddress:
                ReadAddress(form);
                return;
            case Op::ChangeAddress:
                ChangeAddress(form);
                return;
        }
    }
};

class SentRequests : public DeviceSettingsFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(SentRequests, GoOutWithoutChecksAndAwaitTheirReply) {
    const Row& r = GetParam();
    Fill(r);
    EarlierRequest();

    Run(r);

    const Leaves leaves = LeavesAfter(r.op);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(OnlyFrame(), r.frame);
    EXPECT_EQ(window.command.text, r.frame + " ");
    EXPECT_EQ(state.pendingOp, leaves.pendingOp);
    EXPECT_EQ(state.expectedReplyLength, leaves.expectedReplyLength);
    EXPECT_EQ(port.RThreshold(), leaves.threshold);
    EXPECT_EQ(window.front, leaves.lamp);
    EXPECT_EQ(window.state.text, "");
    switch (r.op) {
        case Op::ReadParameter:
            EXPECT_EQ(state.paramRow, r.row);
            EXPECT_EQ(window.value[0].color, kBlack);  // the measurement boxes are not painted
            break;
        case Op::WriteParameter:
            EXPECT_EQ(state.paramRow, 4);  // the write neither reads nor changes the row last read
            EXPECT_EQ(window.setValue[static_cast<std::size_t>(r.row)].text, Filled(r, Box::Value));
            break;
        case Op::ChangeAddress:
            // The change itself writes neither address box.
            EXPECT_EQ(window.setID[0].text, Filled(r, Box::Present));
            EXPECT_EQ(window.stationID.text, "1");
            break;
        case Op::ReadAddress:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SentRequests,
    ::testing::Values(
        Read("row_0_defaults", 0, "1", "3", "0", "01 03 00 05 00 01 94 0B"),
        Read("row_5_station_2", 5, "2", "3", "0", "02 03 00 0A 00 01 A4 3B"),
        Read("row_3_start_0_register_8", 3, "1", "3", "0", "01 03 00 08 00 01 05 C8"),
        Read("row_1_start_2_5_register_8", 1, "1", "3", "2.5", "01 03 00 08 00 01 05 C8"),
        Read("row_0_start_250_register_255", 0, "1", "3", "250", "01 03 00 FF 00 01 B4 3A"),
        Read("row_7_start_250_overflows_to_register_0", 7, "1", "3", "250",
             "01 03 00 00 00 01 84 0A"),
        Read("row_0_start_minus_6_is_register_0", 0, "1", "3", "-6", "01 03 00 00 00 01 84 0A"),
        Read("row_0_start_minus_5_5_is_below_0", 0, "1", "3", "-5.5", "01 03 00 00 00 01 84 0A"),
        Read("function_3_5_rounds_to_4", 0, "1", "3.5", "0", "01 04 00 05 00 01 21 CB"),
        Read("function_2_5_rounds_to_2", 0, "1", "2.5", "0", "01 02 00 05 00 01 A9 CB"),
        Read("station_not_a_number_goes_to_0", 0, "abc", "3", "0", "00 03 00 05 00 01 95 DA"),
        Read("station_256_goes_to_0", 0, "256", "3", "0", "00 03 00 05 00 01 95 DA"),
        Read("start_not_a_number_reads_register_0", 0, "1", "3", "", "01 03 00 00 00 01 84 0A"),
        Read("function_not_a_number_goes_out_as_0", 0, "1", "x", "0", "01 00 00 05 00 01 D0 0B"),
        Write("row_0_one_scaled", 0, "1.0000", "2", "02 06 0A 05 27 10 80 1C"),
        Write("row_0_five", 0, "5", "1", "01 06 0A 05 C3 50 CA DF"),
        Write("row_0_0_2", 0, "0.2", "1", "01 06 0A 05 07 D0 99 BF"),
        Write("row_0_6_5535_in_single_precision", 0, "6.5535", "1", "01 06 0A 05 FF FF 9B A3"),
        Write("row_0_1_00005_scaled_in_single_precision", 0, "1.00005", "1",
              "01 06 0A 05 27 10 80 2F"),
        Write("row_0_minus_1", 0, "-1", "1", "01 06 0A 05 D8 F0 C0 57"),
        Write("row_0_minus_6_5535", 0, "-6.5535", "1", "01 06 0A 05 00 01 5B D3"),
        Write("row_3_four_maps_to_14", 3, "4", "2", "02 06 0A 08 00 0E 8A 27"),
        Write("row_3_four_point_zero_maps_to_14", 3, "4.0", "1", "01 06 0A 08 00 0E 8A 14"),
        Write("row_3_one_maps_to_12", 3, "1", "1", "01 06 0A 08 00 0C 0B D5"),
        Write("row_3_two_maps_to_13", 3, "2", "1", "01 06 0A 08 00 0D CA 15"),
        Write("row_3_eight_maps_to_15", 3, "8", "1", "01 06 0A 08 00 0F 4B D4"),
        Write("row_3_three_as_typed", 3, "3", "1", "01 06 0A 08 00 03 4B D1"),
        Write("row_3_minus_1_as_typed", 3, "-1", "1", "01 06 0A 08 FF FF 0A 60"),
        Write("row_4_four_is_not_mapped", 4, "4", "1", "01 06 0A 09 00 04 5B D3"),
        Write("row_2_65535", 2, "65535", "1", "01 06 0A 07 FF FF 3A 63"),
        Write("row_2_minus_1_twos_complement", 2, "-1", "1", "01 06 0A 07 FF FF 3A 63"),
        Write("row_2_minus_65535", 2, "-65535", "1", "01 06 0A 07 00 01 FA 13"),
        Write("row_2_65535_0019_is_65535_in_single_precision", 2, "65535.0019", "1",
              "01 06 0A 07 FF FF 3A 63"),
        Write("row_2_2_5_rounds_to_2", 2, "2.5", "1", "01 06 0A 07 00 02 BA 12"),
        Write("row_2_3_5_rounds_to_4", 2, "3.5", "1", "01 06 0A 07 00 04 3A 10"),
        Write("row_2_0_5_rounds_to_0", 2, "0.5", "1", "01 06 0A 07 00 00 3B D3"),
        Write("row_2_minus_zero", 2, "-0", "1", "01 06 0A 07 00 00 3B D3"),
        Write("row_1_default_text", 1, "0.00", "1", "01 06 0A 06 00 00 6A 13"),
        Write("row_1_station_255", 1, "2", "255.9", "FF 06 0A 06 00 02 FE 0C"),
        Write("row_5_exponent", 5, "1e3", "1", "01 06 0A 0A 03 E8 AA AE"),
        Write("row_7_station_0", 7, "300", "0", "00 06 0A 0C 01 2C 4B 8D"),
        // The address read is fixed, whatever the window holds.
        Row{"read_address_whatever_the_window_holds", Op::ReadAddress, 0,
            Boxes{{Box::Station, "abc"}, {Box::Present, ""}}, "FA 25 02 00 00 01 99 FE"},
        Change("from_1_to_5", "1", "5", "01 06 0B 00 00 05 4B ED"),
        Change("from_2_to_35", "2", "35", "02 06 0B 00 00 23 CA 04"),
        Change("present_not_limited_to_35", "100", "5", "64 06 0B 00 00 05 42 18"),
        Change("integer_parts_of_1_9", "1.9", "1.9", "01 06 0B 00 00 01 4A 2E"),
        Change("present_255", "255", "1", "FF 06 0B 00 00 01 5F F0"),
        Change("blanks_and_exponent", " 1 ", "5e0", "01 06 0B 00 00 05 4B ED")),
    [](const auto& info) { return RowName(info.param.name); });

class Refusals : public DeviceSettingsFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(Refusals, ShowTheMessageAndChangeNothing) {
    const Row& r = GetParam();
    Fill(r);
    EarlierRequest();
    testing::Untouched expected = Snapshot();
    if (r.commandTextEmptied) {
        expected.commandText.clear();
    }

    Run(r);

    ExpectRefusedWith(r.message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Refusals,
    ::testing::Values(
        RefusedWrite("row_0_6_5536_scales_past_65535", 0, "6.5536", "1", msg::kValueWrong),
        RefusedWrite("row_0_minus_6_5537", 0, "-6.5537", "1", msg::kValueWrong),
        RefusedWrite("row_0_above_65535_before_scaling", 0, "65536", "1", msg::kValueWrong),
        RefusedWrite("row_2_65536", 2, "65536", "1", msg::kValueWrong),
        RefusedWrite("row_2_minus_65536", 2, "-65536", "1", msg::kValueWrong),
        RefusedWrite("row_2_65535_003_in_single_precision", 2, "65535.003", "1", msg::kValueWrong),
        RefusedWrite("row_2_minus_0_3_rounds_to_65536", 2, "-0.3", "1", msg::kValueWrong),
        RefusedWrite("row_2_minus_0_5_rounds_to_65536", 2, "-0.5", "1", msg::kValueWrong),
        RefusedWrite("row_2_65535_5_rounds_to_65536", 2, "65535.5", "1", msg::kValueWrong),
        RefusedWrite("empty_box", 1, "", "1", msg::kValueWrong),
        RefusedWrite("not_a_number", 6, "abc", "1", msg::kValueWrong),
        RefusedWrite("huge", 7, "1e300", "1", msg::kValueWrong),
        RefusedWrite("beyond_single_precision", 5, "1e39", "1", msg::kValueWrong),
        RefusedWrite("value_checked_before_station", 2, "x", "x", msg::kValueWrong),
        RefusedWrite("station_not_a_number", 2, "1", "abc", msg::kStationFormat),
        RefusedWrite("station_empty", 0, "1.0000", "", msg::kStationFormat),
        RefusedWrite("station_256", 2, "1", "256", msg::kStationFormat),
        RefusedWrite("station_minus_half_is_minus_1", 2, "1", "-0.5", msg::kStationFormat),
        RefusedChange("only_the_first_format_message", "abc", "xyz", msg::kPresentAddressFormat,
                      false),
        RefusedChange("target_not_a_number", "1", "xyz", msg::kTargetAddressFormat, false),
        RefusedChange("formats_before_ranges", "0", "", msg::kTargetAddressFormat, false),
        RefusedChange("to_36", "1", "36", msg::kTargetAddressRange, true),
        RefusedChange("to_249_of_the_hint", "1", "249", msg::kTargetAddressRange, true),
        RefusedChange("to_0", "1", "0", msg::kAddressRange, true),
        RefusedChange("from_0", "0", "5", msg::kAddressRange, true),
        RefusedChange("to_0_5_integer_part_0", "1", "0.5", msg::kAddressRange, true),
        RefusedChange("from_300", "300", "5", msg::kAddressRange, true),
        RefusedChange("from_minus_3", "-3", "5", msg::kAddressRange, true),
        RefusedChange("to_minus_3", "1", "-3", msg::kAddressRange, true),
        RefusedChange("from_0_to_36_names_the_first_range", "0", "36", msg::kAddressRange, true),
        RefusedChange("from_huge", "1e300", "5", msg::kAddressRange, true)),
    [](const auto& info) { return RowName(info.param.name); });

class WithThePortClosed : public DeviceSettingsFixture,
                          public ::testing::WithParamInterface<Row> {};

// A write, the address read and the address change show their request and the red lamp, await
// the reply as if sent, and send nothing.
TEST_P(WithThePortClosed, ShowTheRequestAndTheRedLampButSendNothing) {
    const Row& r = GetParam();
    EarlierRequest();
    port.ForceOpen(false);
    Fill(r);

    Run(r);

    const Leaves leaves = LeavesAfter(r.op);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(window.front, Lamp::imgNotConnected);
    EXPECT_EQ(window.command.text, r.frame + " ");
    EXPECT_EQ(state.pendingOp, leaves.pendingOp);
    EXPECT_EQ(state.expectedReplyLength, leaves.expectedReplyLength);
    EXPECT_EQ(port.RThreshold(), leaves.threshold);
    EXPECT_TRUE(state.linkActive);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WithThePortClosed,
    ::testing::Values(Row{"write", Op::WriteParameter, 0,
                          Boxes{{Box::Station, "2"}, {Box::Value, "1.0000"}},
                          "02 06 0A 05 27 10 80 1C"},
                      Row{"read_address", Op::ReadAddress, 0, Boxes{}, "FA 25 02 00 00 01 99 FE"},
                      Row{"change_address", Op::ChangeAddress, 0, Boxes{{Box::Target, "5"}},
                          "01 06 0B 00 00 05 4B ED"}),
    [](const auto& info) { return RowName(info.param.name); });

class DeviceSettingsTest : public DeviceSettingsFixture {};

// A parameter read, unlike the others, asks the port and finds it closed.
TEST_F(DeviceSettingsTest, ReadWithThePortClosedStillRecordsTheRow) {
    EarlierRequest();
    testing::Untouched expected = Snapshot();
    expected.paramRow = 6;
    expected.commandText.clear();
    expected.txtState.clear();
    expected.lampsShown = 1;
    port.ForceOpen(false);

    ReadParameter(form, 6);

    ASSERT_EQ(window.MessageTexts(), std::vector<std::string>{msg::kPortError});
    EXPECT_EQ(window.front, Lamp::imgNotConnected);
    EXPECT_FALSE(state.linkActive);
    EXPECT_EQ(Snapshot(), expected);
}

TEST_F(DeviceSettingsTest, ReplyToAReadLandsInTheRowRead) {
    port.SetOnComm([this] { OnComm(form); });
    ReadParameter(form, 0);
    port.Receive(Bytes("01 03 02 27 10 00 00"));
    EXPECT_EQ(window.setValue[0].text, "1.0000");
    ReadParameter(form, 2);
    port.Receive(Bytes("01 03 02 27 10 00 00"));
    EXPECT_EQ(window.setValue[2].text, "10000");
    EXPECT_EQ(window.setValue[0].text, "1.0000");
}

TEST_F(DeviceSettingsTest, ReportedAddressBecomesTheStationOfTheNextQuery) {
    port.SetOnComm([this] { OnComm(form); });
    ReadAddress(form);
    port.Receive(Bytes("FA 25 02 05 00 00"));
    EXPECT_EQ(window.setID[0].text, "5");
    EXPECT_EQ(window.stationID.text, "5");

    SingleQuery(form);
    ASSERT_EQ(port.sent.size(), 2U);
    EXPECT_EQ(Hex(port.sent[1]), "05 03 00 00 00 05 84 4D");
}

TEST_F(DeviceSettingsTest, RowsOutsideTheWindowAreIgnored) {
    EarlierRequest();
    const testing::Untouched before = Snapshot();
    for (int row : {-1, 8, 1000}) {
        ReadParameter(form, row);
        WriteParameter(form, row);
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(port.log.empty());
}

}  // namespace
}  // namespace kt7604
