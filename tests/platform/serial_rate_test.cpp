// The rate the serial device puts on a line, judged by the kernel: a rate with a termios speed
// code is set by its code (so that the far end of a pseudo-terminal can read it back), any
// other the tool offers as a number.

#include <gtest/gtest.h>
#include <termios.h>

#include <optional>
#include <ostream>

#include "platform/serial_device.h"
#include "platform/termios_speed.h"
#include "tests/platform/kernel_line_rate.h"
#include "tests/support/pty_pair.h"

namespace kt7604::platform {
namespace {

struct RateRow {
    int baud;
    bool byCode;
    friend void PrintTo(const RateRow& row, std::ostream* os) { *os << row.baud; }
};

class SerialRate : public ::testing::TestWithParam<RateRow> {};

TEST_P(SerialRate, TheKernelCountsTheRateThatWasAskedFor) {
    const RateRow& row = GetParam();
    testing::PtyPair pty;
    SerialDevice device;
    SerialOpenFault fault{};
    ASSERT_FALSE(device.Open(pty.DevicePath(), SerialFraming{row.baud}, fault));
    const std::optional<testing::KernelLineRate> rate = testing::KernelRateOf(pty.FarFd());
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->output, row.baud);
    EXPECT_EQ(rate->input, row.baud);

    const termios line = pty.ToolSideTermios();
    const std::optional<int> read = BaudOfTermiosSpeed(::cfgetospeed(&line));
    EXPECT_EQ(read, row.byCode ? std::optional<int>(row.baud) : std::nullopt);
    EXPECT_EQ(TermiosSpeed(row.baud).has_value(), row.byCode);
}

// The tool's rates (110 to 256000) and the simulator's (300 to 921600), the ends of each and
// the rates between that termios has no code for.
INSTANTIATE_TEST_SUITE_P(Rates, SerialRate,
                         ::testing::Values(RateRow{110, false}, RateRow{300, true},
                                           RateRow{600, true}, RateRow{9600, true},
                                           RateRow{14400, false}, RateRow{56000, false},
                                           RateRow{57600, true}, RateRow{115200, true},
                                           RateRow{128000, false}, RateRow{230400, true},
                                           RateRow{256000, false}, RateRow{576000, true},
                                           RateRow{921600, true}),
                         [](const auto& info) { return std::to_string(info.param.baud); });

TEST(TermiosSpeed, CodesThatStandForNoRateHaveNone) {
    EXPECT_EQ(BaudOfTermiosSpeed(B0), std::nullopt);
    EXPECT_EQ(TermiosSpeed(0), std::nullopt);
    EXPECT_EQ(TermiosSpeed(-9600), std::nullopt);
}

}  // namespace
}  // namespace kt7604::platform
