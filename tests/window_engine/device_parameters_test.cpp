#include "window_engine/device_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window_engine/operation_fixture.h"
#include "window_engine/messages.h"
#include "window_engine/reply_handler.h"

namespace kt7604 {
namespace {

using testing::Bytes;
using testing::OperationFixture;
using testing::RowName;

struct ReadRow {
    std::string name;
    int row;
    std::string station, function, start;
    std::string frame;
    friend void PrintTo(const ReadRow& row, std::ostream* os) { *os << row.name; }
};

class ParameterReadFrames : public OperationFixture,
                            public ::testing::WithParamInterface<ReadRow> {};

TEST_P(ParameterReadFrames, ReadsOneRegisterOfTheRowWithoutChecks) {
    const ReadRow& row = GetParam();
    window.stationID.text = row.station;
    window.funID.text = row.function;
    window.startID.text = row.start;
    window.dataLength.text = "not used";
    EarlierRequest();

    ReadParameter(form, row.row);

    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(OnlyFrame(), row.frame);
    EXPECT_EQ(window.command.text, row.frame + " ");
    EXPECT_EQ(state.expectedReplyLength, 7);
    EXPECT_EQ(port.RThreshold(), 7);
    EXPECT_EQ(state.pendingOp, kAwaitParameter);
    EXPECT_EQ(state.paramRow, row.row);
    EXPECT_EQ(window.state.text, "");
    EXPECT_EQ(window.front, Lamp::ImgYellow);
    EXPECT_EQ(window.value[0].color, kBlack);  // the measurement boxes are not painted
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParameterReadFrames,
    ::testing::Values(
        ReadRow{"row_0_defaults", 0, "1", "3", "0", "01 03 00 05 00 01 94 0B"},
        ReadRow{"row_5_station_2", 5, "2", "3", "0", "02 03 00 0A 00 01 A4 3B"},
        ReadRow{"row_3_start_0_register_8", 3, "1", "3", "0", "01 03 00 08 00 01 05 C8"},
        ReadRow{"row_1_start_2_5_register_8", 1, "1", "3", "2.5", "01 03 00 08 00 01 05 C8"},
        ReadRow{"row_0_start_250_register_255", 0, "1", "3", "250", "01 03 00 FF 00 01 B4 3A"},
        ReadRow{"row_7_start_250_overflows_to_register_0", 7, "1", "3", "250",
                "01 03 00 00 00 01 84 0A"},
        ReadRow{"row_0_start_minus_6_is_register_0", 0, "1", "3", "-6", "01 03 00 00 00 01 84 0A"},
        ReadRow{"row_0_start_minus_5_5_is_below_0", 0, "1", "3", "-5.5", "01 03 00 00 00 01 84 0A"},
        ReadRow{"function_3_5_rounds_to_4", 0, "1", "3.5", "0", "01 04 00 05 00 01 21 CB"},
        ReadRow{"function_2_5_rounds_to_2", 0, "1", "2.5", "0", "01 02 00 05 00 01 A9 CB"},
        ReadRow{"station_not_a_number_goes_to_0", 0, "abc", "3", "0", "00 03 00 05 00 01 95 DA"},
        ReadRow{"station_256_goes_to_0", 0, "256", "3", "0", "00 03 00 05 00 01 95 DA"},
        ReadRow{"start_not_a_number_reads_register_0", 0, "1", "3", "", "01 03 00 00 00 01 84 0A"},
        ReadRow{"function_not_a_number_goes_out_as_0", 0, "1", "x", "0",
                "01 00 00 05 00 01 D0 0B"}),
    [](const auto& info) { return RowName(info.param.name); });

class DeviceParametersTest : public OperationFixture {};

TEST_F(DeviceParametersTest, ReadWithThePortClosedStillRecordsTheRow) {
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

TEST_F(DeviceParametersTest, ReplyToAReadLandsInTheRowRead) {
    port.SetOnComm([this] { OnComm(form); });
    ReadParameter(form, 0);
    port.Receive(Bytes("01 03 02 27 10 00 00"));
    EXPECT_EQ(window.setValue[0].text, "1.0000");
    ReadParameter(form, 2);
    port.Receive(Bytes("01 03 02 27 10 00 00"));
    EXPECT_EQ(window.setValue[2].text, "10000");
    EXPECT_EQ(window.setValue[0].text, "1.0000");
}

struct WriteRow {
    std::string name;
    int row;
    std::string value, station;
    std::string frame;
    friend void PrintTo(const WriteRow& row, std::ostream* os) { *os << row.name; }
};

class ParameterWriteFrames : public OperationFixture,
                             public ::testing::WithParamInterface<WriteRow> {};

TEST_P(ParameterWriteFrames, WritesTheConvertedValueToTheRowsRegister) {
    const WriteRow& row = GetParam();
    window.setValue[static_cast<std::size_t>(row.row)].text = row.value;
    window.stationID.text = row.station;
    window.startID.text = "100";  // the written register does not follow the start address
    EarlierRequest();

    WriteParameter(form, row.row);

    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(OnlyFrame(), row.frame);
    EXPECT_EQ(window.command.text, row.frame + " ");
    EXPECT_EQ(state.pendingOp, kAwaitWriteAck);
    EXPECT_EQ(state.expectedReplyLength, 6);
    EXPECT_EQ(port.RThreshold(), 6);
    EXPECT_EQ(window.front, Lamp::imgConnected);
    EXPECT_EQ(window.state.text, "");
    EXPECT_EQ(state.paramRow, 4);  // the write neither reads nor changes the row last read
    EXPECT_EQ(window.setValue[static_cast<std::size_t>(row.row)].text, row.value);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParameterWriteFrames,
    ::testing::Values(
        WriteRow{"row_0_one_scaled", 0, "1.0000", "2", "02 06 0A 05 27 10 80 1C"},
        WriteRow{"row_0_five", 0, "5", "1", "01 06 0A 05 C3 50 CA DF"},
        WriteRow{"row_0_0_2", 0, "0.2", "1", "01 06 0A 05 07 D0 99 BF"},
        WriteRow{"row_0_6_5535_in_single_precision", 0, "6.5535", "1", "01 06 0A 05 FF FF 9B A3"},
        WriteRow{"row_0_1_00005_scaled_in_single_precision", 0, "1.00005", "1",
                 "01 06 0A 05 27 10 80 2F"},
        WriteRow{"row_0_minus_1", 0, "-1", "1", "01 06 0A 05 D8 F0 C0 57"},
        WriteRow{"row_0_minus_6_5535", 0, "-6.5535", "1", "01 06 0A 05 00 01 5B D3"},
        WriteRow{"row_3_four_maps_to_14", 3, "4", "2", "02 06 0A 08 00 0E 8A 27"},
        WriteRow{"row_3_four_point_zero_maps_to_14", 3, "4.0", "1", "01 06 0A 08 00 0E 8A 14"},
        WriteRow{"row_3_one_maps_to_12", 3, "1", "1", "01 06 0A 08 00 0C 0B D5"},
        WriteRow{"row_3_two_maps_to_13", 3, "2", "1", "01 06 0A 08 00 0D CA 15"},
        WriteRow{"row_3_eight_maps_to_15", 3, "8", "1", "01 06 0A 08 00 0F 4B D4"},
        WriteRow{"row_3_three_as_typed", 3, "3", "1", "01 06 0A 08 00 03 4B D1"},
        WriteRow{"row_3_minus_1_as_typed", 3, "-1", "1", "01 06 0A 08 FF FF 0A 60"},
        WriteRow{"row_4_four_is_not_mapped", 4, "4", "1", "01 06 0A 09 00 04 5B D3"},
        WriteRow{"row_2_65535", 2, "65535", "1", "01 06 0A 07 FF FF 3A 63"},
        WriteRow{"row_2_minus_1_twos_complement", 2, "-1", "1", "01 06 0A 07 FF FF 3A 63"},
        WriteRow{"row_2_minus_65535", 2, "-65535", "1", "01 06 0A 07 00 01 FA 13"},
        WriteRow{"row_2_65535_0019_is_65535_in_single_precision", 2, "65535.0019", "1",
                 "01 06 0A 07 FF FF 3A 63"},
        WriteRow{"row_2_2_5_rounds_to_2", 2, "2.5", "1", "01 06 0A 07 00 02 BA 12"},
        WriteRow{"row_2_3_5_rounds_to_4", 2, "3.5", "1", "01 06 0A 07 00 04 3A 10"},
        WriteRow{"row_2_0_5_rounds_to_0", 2, "0.5", "1", "01 06 0A 07 00 00 3B D3"},
        WriteRow{"row_2_minus_zero", 2, "-0", "1", "01 06 0A 07 00 00 3B D3"},
        WriteRow{"row_1_default_text", 1, "0.00", "1", "01 06 0A 06 00 00 6A 13"},
        WriteRow{"row_1_station_255", 1, "2", "255.9", "FF 06 0A 06 00 02 FE 0C"},
        WriteRow{"row_5_exponent", 5, "1e3", "1", "01 06 0A 0A 03 E8 AA AE"},
        WriteRow{"row_7_station_0", 7, "300", "0", "00 06 0A 0C 01 2C 4B 8D"}),
    [](const auto& info) { return RowName(info.param.name); });

struct RefusedWriteRow {
    std::string name;
    int row;
    std::string value, station;
    const char* message;
    friend void PrintTo(const RefusedWriteRow& row, std::ostream* os) { *os << row.name; }
};

class ParameterWriteRefusals : public OperationFixture,
                               public ::testing::WithParamInterface<RefusedWriteRow> {};

TEST_P(ParameterWriteRefusals, ShowTheMessageAndChangeNothing) {
    const RefusedWriteRow& row = GetParam();
    window.setValue[static_cast<std::size_t>(row.row)].text = row.value;
    window.stationID.text = row.station;
    EarlierRequest();
    const testing::Untouched before = Snapshot();

    WriteParameter(form, row.row);

    ExpectRefusedWith(row.message, before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParameterWriteRefusals,
    ::testing::Values(
        RefusedWriteRow{"row_0_6_5536_scales_past_65535", 0, "6.5536", "1", msg::kValueWrong},
        RefusedWriteRow{"row_0_minus_6_5537", 0, "-6.5537", "1", msg::kValueWrong},
        RefusedWriteRow{"row_0_above_65535_before_scaling", 0, "65536", "1", msg::kValueWrong},
        RefusedWriteRow{"row_2_65536", 2, "65536", "1", msg::kValueWrong},
        RefusedWriteRow{"row_2_minus_65536", 2, "-65536", "1", msg::kValueWrong},
        RefusedWriteRow{"row_2_65535_003_in_single_precision", 2, "65535.003", "1",
                        msg::kValueWrong},
        RefusedWriteRow{"row_2_minus_0_3_rounds_to_65536", 2, "-0.3", "1", msg::kValueWrong},
        RefusedWriteRow{"row_2_minus_0_5_rounds_to_65536", 2, "-0.5", "1", msg::kValueWrong},
        RefusedWriteRow{"row_2_65535_5_rounds_to_65536", 2, "65535.5", "1", msg::kValueWrong},
        RefusedWriteRow{"empty_box", 1, "", "1", msg::kValueWrong},
        RefusedWriteRow{"not_a_number", 6, "abc", "1", msg::kValueWrong},
        RefusedWriteRow{"huge", 7, "1e300", "1", msg::kValueWrong},
        RefusedWriteRow{"beyond_single_precision", 5, "1e39", "1", msg::kValueWrong},
        RefusedWriteRow{"value_checked_before_station", 2, "x", "x", msg::kValueWrong},
        RefusedWriteRow{"station_not_a_number", 2, "1", "abc", msg::kStationFormat},
        RefusedWriteRow{"station_empty", 0, "1.0000", "", msg::kStationFormat},
        RefusedWriteRow{"station_256", 2, "1", "256", msg::kStationFormat},
        RefusedWriteRow{"station_minus_half_is_minus_1", 2, "1", "-0.5", msg::kStationFormat}),
    [](const auto& info) { return RowName(info.param.name); });

TEST_F(DeviceParametersTest, WriteWithThePortClosedShowsTheRequestButSendsNothing) {
    EarlierRequest();
    port.ForceOpen(false);
    window.setValue[0].text = "1.0000";
    window.stationID.text = "2";

    WriteParameter(form, 0);

    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(window.front, Lamp::imgNotConnected);
    EXPECT_EQ(window.command.text, "02 06 0A 05 27 10 80 1C ");
    EXPECT_EQ(state.pendingOp, kAwaitWriteAck);
    EXPECT_EQ(state.expectedReplyLength, 6);
    EXPECT_EQ(port.RThreshold(), 6);
}

TEST_F(DeviceParametersTest, RowsOutsideTheWindowAreIgnored) {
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
