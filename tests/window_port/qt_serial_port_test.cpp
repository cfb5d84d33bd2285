// The same promises, tested for the window's port over each of the tool's serial devices: built
// once for the system's and once, with KT7604_NATIVE_SERIAL_PORT, for NativeSerialDevice (the
// device of the Windows build).
#include "window_port/qt_serial_port.h"

#ifdef KT7604_NATIVE_SERIAL_PORT
#include "serial/native_serial_device.h"
#endif

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSerialPort>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "serial/device_names.h"
#include "tests/support/pty_pair.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_env.h"

namespace kt7604 {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::PtyPair;
using testing::ScopedEnv;
using testing::WaitUntil;
#ifdef KT7604_NATIVE_SERIAL_PORT
class PortUnderTest : public QtSerialPort {
public:
    PortUnderTest() : PortUnderTest(new NativeSerialDevice) {}
    // Bytes the device's reader took from the driver that the event loop has not taken in.
    int HeldByTheReader() const { return static_cast<int>(device_->HeldByTheReader()); }

private:
    // The port owns the device; the test keeps a look at it.
    explicit PortUnderTest(NativeSerialDevice* device)
        : QtSerialPort(std::unique_ptr<SerialChannel>(device)), device_(device) {}

    NativeSerialDevice* device_;
};
#else
using PortUnderTest = QtSerialPort;
#endif

// Linux's speed code for a rate given as a number (BOTHER; its header clashes with termios.h).
constexpr speed_t kSpeedAsNumber = 0010000;

std::vector<std::uint8_t> B(std::string_view text) {
    return {text.begin(), text.end()};
}

// One pseudo-terminal per test, named by a port number through KT7604_COM<N>, and the adapter
// with a handler that counts its notifications.
class QtSerialPortTest : public ::testing::Test {
protected:
    static constexpr std::int16_t kPort = 201;

    PtyPair pty;
    ScopedEnv portVariable{PortDeviceVariable(kPort), pty.DevicePath()};
    PortUnderTest port;
    int notifications = 0;

    void SetUp() override {
        port.SetOnComm([this] { ++notifications; });
    }

    void Open() {
        ASSERT_TRUE(port.SetCommPort(kPort));
        ASSERT_TRUE(port.SetPortOpen(true)) << port.LastOpenError().message;
        ASSERT_TRUE(port.PortOpen());
    }

    // Bytes from the far side, then the loop run until the adapter holds `waiting` bytes.
    void Arrive(std::string_view bytes, int waiting) {
        ASSERT_TRUE(pty.Write(bytes));
        ASSERT_TRUE(WaitUntil([&] { return port.InBufferCount() >= waiting; }))
            << "waiting " << port.InBufferCount() << " of " << waiting;
    }

    // Everything the adapter sends, as it reaches the far side, until `count` bytes came.
    std::vector<std::uint8_t> FarReceives(std::size_t count) {
        std::vector<std::uint8_t> got;
        WaitUntil([&] {
            const auto more = pty.ReadAvailable();
            got.insert(got.end(), more.begin(), more.end());
            return got.size() >= count;
        });
        return got;
    }

    // Delivers whatever notification is already posted, so that its absence can be asserted.
    static void SettlePostedEvents() { QCoreApplication::sendPostedEvents(); }
};

// --- open and line settings -------------------------------------------------------------

// A pseudo-terminal keeps the rate, the stop bits and the odd and mark/space flags that the
// port sets, but its driver always forces 8 data bits and clears the parity-enable flag.
constexpr tcflag_t kParityKind = PARODD | CMSPAR;

struct TermiosRow {
    std::string name;
    std::string settings;
    speed_t speed;
    tcflag_t parityKind;
    bool twoStopBits;
    LineSettings parsed;
};

void PrintTo(const TermiosRow& row, std::ostream* os) {
    *os << row.name;
}

class QtSerialPortOpen : public QtSerialPortTest,
                         public ::testing::WithParamInterface<TermiosRow> {};

TEST_P(QtSerialPortOpen, OpensThePathWithTheLineSettings) {
    const TermiosRow& row = GetParam();
    ASSERT_TRUE(port.SetSettings(row.settings));
    Open();
    const termios line = pty.ToolSideTermios();
    EXPECT_EQ(cfgetospeed(&line), row.speed);
    EXPECT_EQ(cfgetispeed(&line), row.speed);
    EXPECT_EQ(line.c_cflag & kParityKind, row.parityKind);
    EXPECT_EQ((line.c_cflag & CSTOPB) != 0, row.twoStopBits);
    EXPECT_EQ(line.c_cflag & CRTSCTS, 0U) << "no hardware flow control";
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0U) << "raw line";
    EXPECT_EQ(port.Settings(), row.parsed);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, QtSerialPortOpen,
    ::testing::Values(
        TermiosRow{
            "Default", "9600,N,8,1", B9600, 0, false, {9600, Parity::None, 8, StopBits::One}},
        TermiosRow{
            "Rate4800", "4800,N,8,1", B4800, 0, false, {4800, Parity::None, 8, StopBits::One}},
        TermiosRow{
            "Even7Two", "19200,E,7,2", B19200, 0, true, {19200, Parity::Even, 7, StopBits::Two}},
        TermiosRow{
            "Odd5", "2400,O,5,1", B2400, PARODD, false, {2400, Parity::Odd, 5, StopBits::One}},
        TermiosRow{"Mark6",
                   "115200,M,6,1",
                   B115200,
                   PARODD | CMSPAR,
                   false,
                   {115200, Parity::Mark, 6, StopBits::One}},
        TermiosRow{
            "Space", "38400,S,8,2", B38400, CMSPAR, true, {38400, Parity::Space, 8, StopBits::Two}},
        // 14400 has no speed code of its own: the rate goes to the driver as a number.
        TermiosRow{"Rate14400",
                   "14400,N,8,1",
                   kSpeedAsNumber,
                   0,
                   false,
                   {14400, Parity::None, 8, StopBits::One}}),
    [](const auto& info) { return info.param.name; });

TEST_F(QtSerialPortTest, SettingsChangedWhileOpenTakeEffectAtOnceAndRefusedOnesChangeNothing) {
    Open();
    ASSERT_TRUE(port.SetSettings("19200,O,8,2"));
    const auto expectInForce = [&] {
        const termios line = pty.ToolSideTermios();
        EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B19200));
        EXPECT_EQ(line.c_cflag & kParityKind, static_cast<tcflag_t>(PARODD));
        EXPECT_NE(line.c_cflag & CSTOPB, 0U);
        EXPECT_EQ(port.Settings(), (LineSettings{19200, Parity::Odd, 8, StopBits::Two}));
    };
    expectInForce();

    for (const char* refused : {"9601,N,8,1", "0,N,8,1", "9600,N,8,1.5", "9600,N,4,1", "9600"}) {
        EXPECT_FALSE(port.SetSettings(refused)) << refused;
    }
    expectInForce();
    EXPECT_TRUE(port.PortOpen());
}

TEST_F(QtSerialPortTest, RefusedValuesLeaveTheStateAsItWas) {
    ASSERT_TRUE(port.SetCommPort(kPort));
    ASSERT_TRUE(port.SetRThreshold(11));
    ASSERT_TRUE(port.SetSettings("4800,N,8,1"));
    for (const std::int16_t number : {0, -1, 256, 32767}) {
        EXPECT_FALSE(port.SetCommPort(number)) << number;
    }
    EXPECT_FALSE(port.SetSettings("4800,N,8"));
    EXPECT_FALSE(port.SetRThreshold(-1));
    EXPECT_FALSE(port.SetInputMode(0));
    EXPECT_FALSE(port.SetInputLen(-1));
    EXPECT_FALSE(port.SetInBufferCount(1));
    EXPECT_FALSE(port.SetOutBufferCount(8));
    EXPECT_FALSE(port.SetSThreshold(1));
    EXPECT_FALSE(port.Output(B("closed")));
    EXPECT_EQ(port.CommPort(), kPort);
    EXPECT_EQ(port.RThreshold(), 11);
    EXPECT_EQ(port.Settings().baud, 4800);

    // What a closed port accepts, as the start-up sets it before opening.
    EXPECT_TRUE(port.SetInputMode(SerialPort::kInputModeBinary));
    EXPECT_TRUE(port.SetInputLen(0));
    EXPECT_TRUE(port.SetInBufferCount(0));
    EXPECT_TRUE(port.SetOutBufferCount(0));
    EXPECT_TRUE(port.SetSThreshold(0));
    EXPECT_TRUE(port.SetPortOpen(false));
    EXPECT_FALSE(port.PortOpen());

    ASSERT_TRUE(port.SetPortOpen(true));
    EXPECT_FALSE(port.SetCommPort(5)) << "the number changes only while the port is closed";
    EXPECT_EQ(port.CommPort(), kPort);
    EXPECT_FALSE(port.SetPortOpen(true)) << "already open";
    EXPECT_TRUE(port.PortOpen());
    const termios line = pty.ToolSideTermios();
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B4800));
}

struct MissingRow {
    std::string name;
    std::string device;  // empty: a second adapter holds this test's pseudo-terminal
    LinkFault fault;
};

void PrintTo(const MissingRow& row, std::ostream* os) {
    *os << row.name;
}

class QtSerialPortOpenFails : public QtSerialPortTest,
                              public ::testing::WithParamInterface<MissingRow> {};

TEST_P(QtSerialPortOpenFails, LeavesThePortClosedAndUsableLater) {
    constexpr std::int16_t kOtherPort = 202;
    std::unique_ptr<PortUnderTest> holder;
    std::string device = GetParam().device;
    if (device.empty()) {
        device = pty.DevicePath();
        holder = std::make_unique<PortUnderTest>();
        ASSERT_TRUE(holder->SetCommPort(kPort));
        ASSERT_TRUE(holder->SetPortOpen(true));
    }
    const ScopedEnv other(PortDeviceVariable(kOtherPort), device);
    ASSERT_TRUE(port.SetCommPort(kOtherPort));

    EXPECT_FALSE(port.SetPortOpen(true));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_FALSE(port.Output(B("x")));
    EXPECT_TRUE(port.Input().empty());
    EXPECT_EQ(port.LastOpenError().fault, GetParam().fault);
    EXPECT_EQ(port.LastOpenError().link, device);
    EXPECT_FALSE(port.LastOpenError().message.empty());

    if (holder) {
        // The holder keeps its port and it still works.
        EXPECT_TRUE(holder->PortOpen());
        ASSERT_TRUE(holder->Output(B("held")));
        EXPECT_EQ(FarReceives(4), B("held"));
        holder.reset();
    }
    // The same adapter opens a port that is there.
    ASSERT_TRUE(port.SetCommPort(kPort));
    EXPECT_TRUE(port.SetPortOpen(true));
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.LastOpenError().fault, LinkFault::None);
    EXPECT_TRUE(port.LastOpenError().message.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, QtSerialPortOpenFails,
    ::testing::Values(MissingRow{"NoSuchDevice", "/dev/kt7604-no-such-tty", LinkFault::Missing},
                      MissingRow{"NotATerminal", "/dev/null", LinkFault::Other},
                      MissingRow{"HeldByAnotherPort", "", LinkFault::Busy}),
    [](const auto& info) { return info.param.name; });

// A device this user may not open: its mode cleared, and, as root, whom no mode stops, the
// open made as the unprivileged user nobody.
TEST_F(QtSerialPortTest, OpenNotPermittedIsToldFromBusy) {
    constexpr uid_t kNobody = 65534;
    const std::string device = pty.DevicePath();
    struct stat before {};
    ASSERT_EQ(::stat(device.c_str(), &before), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::seteuid(kNobody), 0);
    }
    ASSERT_TRUE(port.SetCommPort(kPort));
    const bool opened = port.SetPortOpen(true);
    const LinkFailure error = port.LastOpenError();
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ASSERT_EQ(::chmod(device.c_str(), before.st_mode & 07777), 0);

    EXPECT_FALSE(opened);
    EXPECT_EQ(error.fault, LinkFault::Permission) << error.message;
    EXPECT_FALSE(error.message.empty());
    EXPECT_TRUE(port.SetPortOpen(true));
}

// --- output ----------------------------------------------------------------------------

TEST_F(QtSerialPortTest, OutputReachesTheFarSideByteForByteInOrder) {
    Open();
    const std::vector<std::uint8_t> frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};
    std::vector<std::uint8_t> everyValue(256);
    std::iota(everyValue.begin(), everyValue.end(), 0);
    // More than the pseudo-terminal holds at once: the adapter queues the rest.
    std::vector<std::uint8_t> large(64 * 1024);
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    ASSERT_TRUE(port.Output(frame));
    ASSERT_TRUE(port.Output(everyValue));
    ASSERT_TRUE(port.Output(large));
    ASSERT_TRUE(port.Output({}));

    std::vector<std::uint8_t> expected = frame;
    expected.insert(expected.end(), everyValue.begin(), everyValue.end());
    expected.insert(expected.end(), large.begin(), large.end());
    EXPECT_EQ(FarReceives(expected.size()), expected);
}

TEST_F(QtSerialPortTest, OutBufferCountZeroDropsWhatIsNotSentYet) {
    Open();
    const std::vector<std::uint8_t> queued(256 * 1024, 0x55);
    ASSERT_TRUE(port.Output(queued));
    ASSERT_TRUE(port.SetOutBufferCount(0));
    ASSERT_TRUE(port.Output(B("TAIL")));
    std::vector<std::uint8_t> got;
    ASSERT_TRUE(WaitUntil([&] {
        const auto more = pty.ReadAvailable();
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= 4 && std::equal(got.end() - 4, got.end(), B("TAIL").begin());
    }));
    EXPECT_LT(got.size(), queued.size());
}

// --- receive notification --------------------------------------------------------------

struct ThresholdRow {
    std::string name;
    std::int16_t threshold;
    std::vector<std::string> pieces;  // the last piece reaches the threshold
};

void PrintTo(const ThresholdRow& row, std::ostream* os) {
    *os << row.name;
}

class QtSerialPortThreshold : public QtSerialPortTest,
                              public ::testing::WithParamInterface<ThresholdRow> {};

TEST_P(QtSerialPortThreshold, NotifiesOnceWhenTheThresholdIsReachedAndNotBefore) {
    const ThresholdRow& row = GetParam();
    Open();
    ASSERT_TRUE(port.SetRThreshold(row.threshold));
    std::string sent;
    for (std::size_t i = 0; i + 1 < row.pieces.size(); ++i) {
        sent += row.pieces[i];
        Arrive(row.pieces[i], static_cast<int>(sent.size()));
        SettlePostedEvents();
        EXPECT_EQ(notifications, 0) << "after " << sent.size() << " bytes";
    }
    sent += row.pieces.back();
    ASSERT_TRUE(pty.Write(row.pieces.back()));
    ASSERT_TRUE(WaitUntil([&] { return notifications > 0; }));
    EXPECT_EQ(port.CommEvent(), SerialPort::kEvReceive);
    EXPECT_EQ(port.InBufferCount(), static_cast<int>(sent.size()));

    // The next arrival is a fence: any second notification of the first arrival comes before.
    Arrive("+", static_cast<int>(sent.size()) + 1);
    ASSERT_TRUE(WaitUntil([&] { return notifications >= 2; }));
    SettlePostedEvents();
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(port.Input(), B(sent + "+"));
    EXPECT_EQ(port.InBufferCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, QtSerialPortThreshold,
    ::testing::Values(ThresholdRow{"OneByte", 1, {"A"}},
                      ThresholdRow{"SixInThreePieces", 6, {"12", "345", "6"}},
                      ThresholdRow{"ElevenBytePoll",
                                   11,
                                   {"\x01\x03\x06"s, "\x00\x01\x00"s, "\x02\x00\x03\x0B\x11"s}},
                      ThresholdRow{"ByteByByte", 7, {"a", "b", "c", "d", "e", "f", "g"}},
                      ThresholdRow{"MoreThanTheThresholdAtOnce", 5, {"12", "3456789"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(QtSerialPortTest, ThresholdZeroNeverNotifies) {
    Open();
    ASSERT_TRUE(port.SetRThreshold(0));
    Arrive("ABCDEFGHIJK", 11);
    SettlePostedEvents();
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(port.Input(), B("ABCDEFGHIJK"));
}

TEST_F(QtSerialPortTest, NotificationComesFromTheEventLoopNeverFromInsideACall) {
    Open();
    int depth = 0;        // > 0 while the test or the handler is inside a call on the port
    int nestedCalls = 0;  // notifications that ran inside such a call
    int handled = 0;
    port.SetOnComm([&] {
        nestedCalls += depth > 0 ? 1 : 0;
        ++handled;
        ++depth;
        // What a request does from inside a handler: bytes are waiting above the new threshold.
        port.SetRThreshold(1);
        port.Output(B("req"));
        port.SetRThreshold(2);
        --depth;
    });
    Arrive("xyz", 3);
    ++depth;
    ASSERT_TRUE(port.SetRThreshold(2));  // 3 bytes already waiting: no notification for them
    ASSERT_TRUE(port.Output(B("frame")));
    --depth;
    EXPECT_EQ(handled, 0);
    SettlePostedEvents();
    EXPECT_EQ(handled, 0) << "bytes that were waiting before the threshold was set";

    ASSERT_TRUE(pty.Write("w"));
    ASSERT_TRUE(WaitUntil([&] { return handled >= 1; }));
    SettlePostedEvents();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(nestedCalls, 0);
    EXPECT_EQ(FarReceives(8), B("framereq"));
}

TEST_F(QtSerialPortTest, HandlerThatTakesNothingIsNotCalledAgainForTheSameBytes) {
    Open();
    ASSERT_TRUE(port.SetRThreshold(4));
    ASSERT_TRUE(pty.Write("1234"));
    ASSERT_TRUE(WaitUntil([&] { return notifications == 1; }));
    SettlePostedEvents();
    EXPECT_EQ(notifications, 1) << "one arrival, one notification";
    ASSERT_TRUE(pty.Write("5"));
    ASSERT_TRUE(WaitUntil([&] { return notifications == 2; }));
    EXPECT_EQ(port.Input(), B("12345"));
}

TEST_F(QtSerialPortTest, HandlerMayCloseThePortAndReplaceItself) {
    Open();
    ASSERT_TRUE(port.SetRThreshold(1));
    int second = 0;
    port.SetOnComm([&] {
        ++notifications;
        port.SetOnComm([&] { ++second; });
        port.SetPortOpen(false);
    });
    ASSERT_TRUE(pty.Write("z"));
    ASSERT_TRUE(WaitUntil([&] { return notifications == 1; }));
    EXPECT_FALSE(port.PortOpen());
    ASSERT_TRUE(port.SetPortOpen(true));
    Arrive("q", 1);
    ASSERT_TRUE(WaitUntil([&] { return second == 1; }));
    EXPECT_EQ(notifications, 1);
}

TEST_F(QtSerialPortTest, InputLenLimitsWhatInputTakes) {
    Open();
    Arrive("0123456789", 10);
    ASSERT_TRUE(port.SetInputLen(4));
    EXPECT_EQ(port.Input(), B("0123"));
    EXPECT_EQ(port.InBufferCount(), 6);
    ASSERT_TRUE(port.SetInputLen(0));
    EXPECT_EQ(port.Input(), B("456789"));
    EXPECT_TRUE(port.Input().empty());
}

// --- discarding ------------------------------------------------------------------------

class QtSerialPortDiscard : public QtSerialPortTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QtSerialPortDiscard, BytesFromBeforeInBufferCountZeroAreNeverReturned) {
    const bool takenIn = GetParam();  // the old bytes reached the adapter, or only the driver
    Open();
    ASSERT_TRUE(port.SetRThreshold(0));
    if (takenIn) {
        Arrive("OLD", 3);
    } else {
        ASSERT_TRUE(pty.Write("OLD"));
    }
    ASSERT_TRUE(port.SetInBufferCount(0));
    EXPECT_EQ(port.InBufferCount(), 0);
    ASSERT_TRUE(port.SetRThreshold(3));
    ASSERT_TRUE(pty.Write("NEW"));
    ASSERT_TRUE(WaitUntil([&] { return notifications > 0; }));
    EXPECT_EQ(port.Input(), B("NEW"));
}

INSTANTIATE_TEST_SUITE_P(Where, QtSerialPortDiscard, ::testing::Bool(), [](const auto& info) {
    return info.param ? "InTheAdapter" : "InTheDriver";
});

// Discards made inside the receive handler, as the window's reply handler makes them: each
// drops what came before it, however the handler goes on.
enum class AfterDiscard {
    HandlerReturns,  // the discard is the handler's last call on the port
    AnotherCall,     // another call on the port follows
    AnotherDiscard,  // a second discard follows, nothing between
};

struct InHandlerRow {
    const char* name;
    AfterDiscard after;
};

void PrintTo(const InHandlerRow& row, std::ostream* os) {
    *os << row.name;
}

class QtSerialPortDiscardInHandler : public QtSerialPortTest,
                                     public ::testing::WithParamInterface<InHandlerRow> {
protected:
    // Waits, without running the event loop (the handler is on the stack), until the driver
    // of the port's side holds `count` bytes not yet read.
    bool DriverHoldsWithoutTheLoop(int count) {
#ifdef KT7604_NATIVE_SERIAL_PORT
        // The port's own reader thread takes the bytes from the driver as they come.
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < until) {
            if (port.HeldByTheReader() >= count) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
#else
        const QSerialPort* serial = port.findChild<QSerialPort*>();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        int queued = 0;
        while (serial != nullptr && std::chrono::steady_clock::now() < deadline) {
            if (::ioctl(static_cast<int>(serial->handle()), FIONREAD, &queued) == 0 &&
                queued >= count) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
#endif
    }
};

TEST_P(QtSerialPortDiscardInHandler, DropsWhatCameBeforeIt) {
    Open();
    ASSERT_TRUE(port.SetRThreshold(1));
    std::vector<std::vector<std::uint8_t>> taken;
    bool discarded = false;
    port.SetOnComm([&] {
        ++notifications;
        taken.push_back(port.Input());
        if (discarded) {
            return;
        }
        discarded = true;
        // Bytes the far side sends while the handler runs, in the driver before the discard.
        ASSERT_TRUE(pty.Write("OLD"));
        ASSERT_TRUE(DriverHoldsWithoutTheLoop(3));
        ASSERT_TRUE(port.SetInBufferCount(0));
        switch (GetParam().after) {
            case AfterDiscard::HandlerReturns:
                break;
            case AfterDiscard::AnotherCall:
                ASSERT_TRUE(port.SetInputLen(0));
                break;
            case AfterDiscard::AnotherDiscard:
                ASSERT_TRUE(port.SetInBufferCount(0));
                break;
        }
    });
    ASSERT_TRUE(pty.Write("1"));
    ASSERT_TRUE(WaitUntil([&] { return notifications == 1; }));
    ASSERT_TRUE(pty.Write("NEW"));
    // Everything taken after the first notification, in as many pieces as it came.
    const auto takenLater = [&] {
        std::vector<std::uint8_t> later;
        for (std::size_t i = 1; i < taken.size(); ++i) {
            later.insert(later.end(), taken[i].begin(), taken[i].end());
        }
        return later;
    };
    ASSERT_TRUE(WaitUntil([&] { return takenLater().size() >= 3; }));
    EXPECT_EQ(taken.front(), B("1"));
    EXPECT_EQ(takenLater(), B("NEW"));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, QtSerialPortDiscardInHandler,
    ::testing::Values(InHandlerRow{"LastCallOfTheHandler", AfterDiscard::HandlerReturns},
                      InHandlerRow{"FollowedByAnotherCall", AfterDiscard::AnotherCall},
                      InHandlerRow{"FollowedByAnotherDiscard", AfterDiscard::AnotherDiscard}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QtSerialPortTest, BytesFromBeforeTheOpenAreNotDelivered) {
    ASSERT_TRUE(pty.Write("STALE"));
    Open();
    ASSERT_TRUE(port.SetRThreshold(1));
    ASSERT_TRUE(pty.Write("FRESH"));
    ASSERT_TRUE(WaitUntil([&] { return port.InBufferCount() >= 5 && notifications > 0; }));
    EXPECT_EQ(port.Input(), B("FRESH"));

    // Left over from the last session: bytes not taken before the close, and bytes that came
    // while the port was closed.
    Arrive("unread", 6);
    ASSERT_TRUE(port.SetPortOpen(false));
    ASSERT_TRUE(pty.Write("while closed"));
    ASSERT_TRUE(port.SetPortOpen(true));
    EXPECT_EQ(port.InBufferCount(), 0);
    ASSERT_TRUE(pty.Write("NEXT"));
    ASSERT_TRUE(WaitUntil([&] { return port.InBufferCount() >= 4; }));
    EXPECT_EQ(port.Input(), B("NEXT"));
}

// --- device loss and empty reads -------------------------------------------------------

TEST_F(QtSerialPortTest, DeviceLossClosesThePortAndTheLoopStaysIdle) {
    Open();
    ASSERT_TRUE(port.SetRThreshold(1));
    int lost = 0;
    port.SetOnLost([&] {
        // Said once the port is closed.
        EXPECT_FALSE(port.PortOpen());
        ++lost;
    });
    Arrive("x", 1);
    pty.CloseFar();
    ASSERT_TRUE(WaitUntil([&] { return !port.PortOpen(); }));
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(port.Output(B("after")));
    EXPECT_TRUE(port.Input().empty());

#ifndef KT7604_NATIVE_SERIAL_PORT
    // A port that keeps polling a dead device is woken on every pass of the loop and burns a
    // core; a closed one has no read notifier left on, and nothing wakes it any more.
    QSerialPort* serial = port.findChild<QSerialPort*>();
    ASSERT_NE(serial, nullptr);
    for (const QSocketNotifier* notifier : serial->findChildren<QSocketNotifier*>()) {
        EXPECT_FALSE(notifier->isEnabled()) << "notifier of type " << notifier->type();
    }
    int wakeups = 0;
    QObject::connect(serial, &QSerialPort::errorOccurred, [&] { ++wakeups; });
    QObject::connect(serial, &QSerialPort::readyRead, [&] { ++wakeups; });
    int comms = 0;
    port.SetOnComm([&] { ++comms; });
    constexpr int kPasses = 200;
    for (int pass = 0; pass < kPasses; ++pass) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    EXPECT_EQ(wakeups, 0) << "over " << kPasses << " passes of the event loop";
    EXPECT_EQ(comms, 0);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(port.PortOpen());
#endif
    // No reopen here: the system hands the freed pseudo-terminal number to the next taker.
}

#ifndef KT7604_NATIVE_SERIAL_PORT
// Makes QSerialPort read while nothing is waiting, as happens when the input was discarded
// between the system's readiness report and the read. errno is what the read leaves behind.
void ProvokeEmptyRead(QtSerialPort& port, int staleErrno) {
    const auto notifiers = port.findChildren<QSocketNotifier*>();
    int reads = 0;
    for (QSocketNotifier* notifier : notifiers) {
        if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled()) {
            QEvent activation(QEvent::SockAct);
            errno = staleErrno;
            QCoreApplication::sendEvent(notifier, &activation);
            ++reads;
        }
    }
    ASSERT_EQ(reads, 1) << "QSerialPort's read notifier was not found";
}

class QtSerialPortEmptyRead : public QtSerialPortTest, public ::testing::WithParamInterface<int> {};

TEST_P(QtSerialPortEmptyRead, PortKeepsReceiving) {
    Open();
    ASSERT_TRUE(port.SetRThreshold(2));
    Arrive("a", 1);
    ProvokeEmptyRead(port, GetParam());
    EXPECT_TRUE(port.PortOpen());
    ASSERT_TRUE(pty.Write("b"));
    ASSERT_TRUE(WaitUntil([&] { return notifications > 0; }));
    EXPECT_EQ(port.Input(), B("ab"));
    EXPECT_TRUE(port.PortOpen());

    // And again, the next exchange after one more empty read.
    ProvokeEmptyRead(port, GetParam());
    ASSERT_TRUE(pty.Write("cd"));
    ASSERT_TRUE(WaitUntil([&] { return notifications > 1; }));
    EXPECT_EQ(port.Input(), B("cd"));
}

INSTANTIATE_TEST_SUITE_P(Errno, QtSerialPortEmptyRead, ::testing::Values(EAGAIN, 0, EINTR),
                         [](const auto& info) {
                             switch (info.param) {
                                 case EAGAIN:
                                     return std::string("LeftEAGAIN");
                                 case EINTR:
                                     return std::string("LeftEINTR");
                                 default:
                                     return std::string("LeftNoErrno");
                             }
                         });
#endif

}  // namespace
}  // namespace kt7604
