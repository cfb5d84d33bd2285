// The platform's serial device on a pseudo-terminal pair: opened raw at its rate with 8N1, the
// bytes the far side sent before the open discarded, bytes both ways unchanged, the device
// held against a second open, each failed open as the system's reason, and the far side's
// close seen as the device gone.

#include "platform/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace kt7604::platform {
namespace {

using namespace std::chrono_literals;

// The tests open a SerialDevice on the path a PtyPair gives, then write, read or close on the
// pair's far side and check what the device makes of it, and the reverse. Readable waits on the
// device's handle with a time limit, so a test reads once there is something to take instead of
// sleeping. The device must be open by then, as its handle goes straight to poll. The refused
// opens use no pair, just paths in a temporary directory or /dev/null.
bool Readable(const SerialDevice& device, std::chrono::milliseconds wait) {
    pollfd p{static_cast<int>(device.Handle()), POLLIN, 0};
    // With one descriptor, 1 means an event on it, 0 a timeout and -1 an error. poll reports a
    // hang-up even though POLLIN alone is asked for, so this is also true once the far side has
    // closed.
    return ::poll(&p, 1, static_cast<int>(wait.count())) == 1;
}

struct RateCase {
    int baud;
    speed_t speed;
};

class SerialDeviceRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(SerialDeviceRate, OpensRawAtTheRateWithEightNoneOne) {
    testing::PtyPair pty;
    SerialDevice device;
    ASSERT_FALSE(device.Open(pty.DevicePath(), GetParam().baud).failed());
    const termios t = pty.ToolSideTermios();
    EXPECT_EQ(cfgetospeed(&t), GetParam().speed);
    EXPECT_EQ(cfgetispeed(&t), GetParam().speed);
    // CSIZE masks a field of several bits, so the whole field is compared with CS8.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0U);
    // ICANON would hold input back until a line ends, and ISIG would turn a byte such as 0x03 into
    // a signal.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0U);
    // Any of these would alter binary data: ICRNL turns 0x0D into 0x0A, ISTRIP clears the top bit,
    // and IXON takes 0x11 and 0x13 as flow control.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0U);
    EXPECT_EQ(t.c_oflag & OPOST, 0U);
}

INSTANTIATE_TEST_SUITE_P(Rates, SerialDeviceRate,
                         ::testing::Values(RateCase{2400, B2400}, RateCase{9600, B9600},
                                           RateCase{19200, B19200}, RateCase{115200, B115200}));

TEST(SerialDevice, CarriesEveryByteValueBothWaysAndDropsWhatCameBeforeTheOpen) {
    testing::PtyPair pty;
    ASSERT_TRUE(pty.Write(std::string_view("stale")));
    SerialDevice device;
    ASSERT_FALSE(device.Open(pty.DevicePath(), 9600).failed());
    EXPECT_FALSE(Readable(device, 50ms)) << "bytes from before the open were kept";

    std::vector<std::uint8_t> all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<std::uint8_t>(b));
    }
    const IoResult sent = device.Write(all);
    EXPECT_FALSE(sent.closed);
    EXPECT_EQ(sent.bytes, all.size());
    EXPECT_EQ(pty.Read(all.size(), 5000ms), all);

    ASSERT_TRUE(pty.Write(all));
    std::vector<std::uint8_t> got;
    // A read may return just part of the data, and the 64-byte buffer means at least four reads
    // for 256 bytes. A timeout ends the loop with got short, which the comparison below reports.
    while (got.size() < all.size() && Readable(device, 5000ms)) {
        std::uint8_t buffer[64];
        const IoResult r = device.Read(buffer);
        ASSERT_FALSE(r.closed);
        got.insert(got.end(), buffer, buffer + r.bytes);
    }
    EXPECT_EQ(got, all);
    std::uint8_t buffer[8];
    // With the line drained, Read must return at once with 0 bytes and closed false, so that an
    // idle line is told apart from a lost device.
    const IoResult none = device.Read(buffer);
    EXPECT_EQ(none.bytes, 0U);
    EXPECT_FALSE(none.closed);
}

TEST(SerialDevice, IsHeldAgainstASecondOpenUntilClosed) {
    testing::PtyPair pty;
    SerialDevice first;
    ASSERT_FALSE(first.Open(pty.DevicePath(), 9600).failed());
    SerialDevice second;
    EXPECT_EQ(second.Open(pty.DevicePath(), 9600).fault, SerialOpenFault::Busy);
    first.Close();
    // The object whose open was refused is used again, so a failed Open must leave it able to open
    // later.
    EXPECT_FALSE(second.Open(pty.DevicePath(), 9600).failed());
}

TEST(SerialDevice, SeesTheFarSideGo) {
    testing::PtyPair pty;
    SerialDevice device;
    ASSERT_FALSE(device.Open(pty.DevicePath(), 9600).failed());
    pty.CloseFar();
    ASSERT_TRUE(Readable(device, 5000ms));
    std::uint8_t buffer[8];
    EXPECT_TRUE(device.Read(buffer).closed);
}

struct RefusedCase {
    const char* name;
    // A function rather than a string, because the temporary directory exists only while the test
    // runs.
    std::string (*path)(const std::filesystem::path& dir);
    int baud;
    SerialOpenFault fault;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class SerialDeviceRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SerialDeviceRefused, SaysWhy) {
    const RefusedCase& c = GetParam();
    testing::TempDir dir;
    SerialDevice device;
    const SerialOpen opened = device.Open(c.path(dir.path()), c.baud);
    EXPECT_EQ(opened.fault, c.fault);
    EXPECT_FALSE(opened.message.empty());
    EXPECT_FALSE(device.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialDeviceRefused,
    ::testing::Values(
        RefusedCase{"Missing",
                    [](const std::filesystem::path& d) { return (d / "no-such-tty").string(); },
                    9600, SerialOpenFault::Missing},
        RefusedCase{"PlainFile",
                    [](const std::filesystem::path& d) {
                        // The file is created empty first, so the open fails for what the file is
                        // and not because it is absent.
                        const std::string p = (d / "file").string();
                        ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0600));
                        return p;
                    },
                    9600, SerialOpenFault::NotSerial},
        RefusedCase{"NoSuchRate",
                    [](const std::filesystem::path&) { return std::string("/dev/null"); }, 12345,
                    SerialOpenFault::RateRefused}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::platform
