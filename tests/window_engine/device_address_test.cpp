#include "window_engine/device_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window_engine/operation_fixture.h"
#include "window_engine/data_acquisition.h"
#include "window_engine/messages.h"
#include "window_engine/reply_handler.h"

namespace kt7604 {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::OperationFixture;
using testing::RowName;

class DeviceAddressTest : public OperationFixture {};

TEST_F(DeviceAddressTest, ReadSendsTheFixedRequestWhateverTheWindowHolds) {
    window.stationID.text = "abc";
    window.setID[0].text = "";
    EarlierRequest();

    ReadAddress(form);

    EXPECT_EQ(OnlyFrame(), "FA 25 02 00 00 01 99 FE");
    EXPECT_EQ(window.command.text, "FA 25 02 00 00 01 99 FE ");
    EXPECT_EQ(state.pendingOp, kAwaitAddress);
    EXPECT_EQ(state.expectedReplyLength, 7);
    EXPECT_EQ(port.RThreshold(), 6);
    EXPECT_EQ(window.front, Lamp::imgConnected);
    EXPECT_EQ(window.state.text, "");
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(DeviceAddressTest, ReadWithThePortClosedShowsTheRequestAndTheRedLamp) {
    EarlierRequest();
    port.ForceOpen(false);
    ReadAddress(form);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.front, Lamp::imgNotConnected);
    EXPECT_EQ(window.command.text, "FA 25 02 00 00 01 99 FE ");
    EXPECT_EQ(state.pendingOp, kAwaitAddress);
    EXPECT_TRUE(state.linkActive);
}

TEST_F(DeviceAddressTest, ReportedAddressBecomesTheStationOfTheNextQuery) {
    port.SetOnComm([this] { OnComm(form); });
    ReadAddress(form);
    port.Receive(Bytes("FA 25 02 05 00 00"));
    EXPECT_EQ(window.setID[0].text, "5");
    EXPECT_EQ(window.stationID.text, "5");

    SingleQuery(form);
    ASSERT_EQ(port.sent.size(), 2U);
    EXPECT_EQ(Hex(port.sent[1]), "05 03 00 00 00 05 84 4D");
}

struct ChangeRow {
    std::string name;
    std::string present, target;
    std::string frame;
    friend void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.name; }
};

class AddressChangeFrames : public OperationFixture,
                            public ::testing::WithParamInterface<ChangeRow> {};

TEST_P(AddressChangeFrames, WritesTheNewAddressToThePresentOne) {
    const ChangeRow& row = GetParam();
    window.setID[0].text = row.present;
    window.setID[1].text = row.target;
    EarlierRequest();

    ChangeAddress(form);

    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(OnlyFrame(), row.frame);
    EXPECT_EQ(window.command.text, row.frame + " ");
    EXPECT_EQ(state.pendingOp, kAwaitAddress);
    EXPECT_EQ(state.expectedReplyLength, 6);
    EXPECT_EQ(port.RThreshold(), 6);
    EXPECT_EQ(window.front, Lamp::imgConnected);
    // The change itself writes neither address box.
    EXPECT_EQ(window.setID[0].text, row.present);
    EXPECT_EQ(window.stationID.text, "1");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddressChangeFrames,
    ::testing::Values(ChangeRow{"from_1_to_5", "1", "5", "01 06 0B 00 00 05 4B ED"},
                      ChangeRow{"from_2_to_35", "2", "35", "02 06 0B 00 00 23 CA 04"},
                      ChangeRow{"present_not_limited_to_35", "100", "5", "64 06 0B 00 00 05 42 18"},
                      ChangeRow{"integer_parts_of_1_9", "1.9", "1.9", "01 06 0B 00 00 01 4A 2E"},
                      ChangeRow{"present_255", "255", "1", "FF 06 0B 00 00 01 5F F0"},
                      ChangeRow{"blanks_and_exponent", " 1 ", "5e0", "01 06 0B 00 00 05 4B ED"}),
    [](const auto& info) { return RowName(info.param.name); });

struct RefusedChangeRow {
    std::string name;
    std::string present, target;
    const char* message;
    bool commandTextEmptied;  // the range checks run after commandText is emptied
    friend void PrintTo(const RefusedChangeRow& row, std::ostream* os) { *os << row.name; }
};

class AddressChangeRefusals : public OperationFixture,
                              public ::testing::WithParamInterface<RefusedChangeRow> {};

TEST_P(AddressChangeRefusals, ShowTheMessageAndSendNothing) {
    const RefusedChangeRow& row = GetParam();
    window.setID[0].text = row.present;
    window.setID[1].text = row.target;
    EarlierRequest();
    testing::Untouched expected = Snapshot();
    if (row.commandTextEmptied) {
        expected.commandText.clear();
    }

    ChangeAddress(form);

    ExpectRefusedWith(row.message, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddressChangeRefusals,
    ::testing::Values(
        RefusedChangeRow{"only_the_first_format_message", "abc", "xyz", msg::kPresentAddressFormat,
                         false},
        RefusedChangeRow{"target_not_a_number", "1", "xyz", msg::kTargetAddressFormat, false},
        RefusedChangeRow{"formats_before_ranges", "0", "", msg::kTargetAddressFormat, false},
        RefusedChangeRow{"to_36", "1", "36", msg::kTargetAddressRange, true},
        RefusedChangeRow{"to_249_of_the_hint", "1", "249", msg::kTargetAddressRange, true},
        RefusedChangeRow{"to_0", "1", "0", msg::kAddressRange, true},
        RefusedChangeRow{"from_0", "0", "5", msg::kAddressRange, true},
        RefusedChangeRow{"to_0_5_integer_part_0", "1", "0.5", msg::kAddressRange, true},
        RefusedChangeRow{"from_300", "300", "5", msg::kAddressRange, true},
        RefusedChangeRow{"from_minus_3", "-3", "5", msg::kAddressRange, true},
        RefusedChangeRow{"to_minus_3", "1", "-3", msg::kAddressRange, true},
        RefusedChangeRow{"from_0_to_36_names_the_first_range", "0", "36", msg::kAddressRange, true},
        RefusedChangeRow{"from_huge", "1e300", "5", msg::kAddressRange, true}),
    [](const auto& info) { return RowName(info.param.name); });

TEST_F(DeviceAddressTest, ChangeWithThePortClosedShowsTheRequestAndTheRedLamp) {
    EarlierRequest();
    port.ForceOpen(false);
    window.setID[1].text = "5";
    ChangeAddress(form);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.front, Lamp::imgNotConnected);
    EXPECT_EQ(window.command.text, "01 06 0B 00 00 05 4B ED ");
    EXPECT_EQ(state.pendingOp, kAwaitAddress);
    EXPECT_EQ(state.expectedReplyLength, 6);
    EXPECT_EQ(port.RThreshold(), 6);
}

}  // namespace
}  // namespace kt7604
