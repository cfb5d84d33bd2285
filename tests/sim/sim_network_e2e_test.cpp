// The built kt7604-sim on the network (--listen): as a Modbus TCP gateway read by mbpoll and
// pymodbus's client, as a device server in transparent mode read by pymodbus's RTU-over-TCP
// client, and with raw frames for what those clients cannot send or do not show.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sim/mbpoll_output.h"
#include "tests/support/child_process.h"
#include "tests/support/line_peer.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604::sim {
namespace {

using kt7604::testing::Bytes;
using kt7604::testing::ChildProcess;
using kt7604::testing::CommandResult;
using kt7604::testing::Framed;
using kt7604::testing::Hex;
using kt7604::testing::kMbpoll;
using kt7604::testing::LinePeer;
using kt7604::testing::MbpollValueText;
using kt7604::testing::RunCommand;
using kt7604::testing::TcpEndpoint;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The deadline for anything that must arrive, not a pause: a read returns once its bytes are in,
// so a passing run seldom waits this long. The client helpers allow twice as much, 20 s, for a
// whole program run.
constexpr milliseconds kArrives = seconds(10);
// A full path, since Have() hands it to access(), which does not search PATH. It is also argv[0]
// of every pymodbus run.
const char* const kPython = "/usr/bin/python3";
// Held still, so that every reading is known: registers 0..4 as the stations report them.
const char* const kMeasurements = "500,600,22,45,1013";
// The same five values as in kMeasurements, joined by single spaces as MbpollValueText and the
// pymodbus client give them. On the wire they are 01 F4, 02 58, 00 16, 00 2D and 03 F5. The two
// lists must be changed together, and the GatewayRead and DeviceServerRead cases with them.
const std::string kReadings = "500 600 22 45 1013";

// A simulator listening at a port the system chose; `address` is what it printed first.
class ListeningSim {
public:
    // The fixed options go in front and the test's own follow. The log is always on, so that Log()
    // has something to show when a test fails.
    ListeningSim(const std::string& listen, std::vector<std::string> args) {
        args.insert(args.begin(), {KT7604_SIM_PATH, "--listen", listen, "--measurements",
                                   kMeasurements, "--log"});
        process = std::make_unique<ChildProcess>(args);
        if (process->started()) {
            // Blocks until the first line is printed, as only that line tells which port was bound
            // when the test asked for port 0. If none comes, the address stays empty and the port
            // 0.
            address = process->ReadLine(kArrives).value_or("");
        }
        const std::size_t colon = address.rfind(':');
        if (colon != std::string::npos) {
            port = std::stoi(address.substr(colon + 1));
        }
    }

    // Stops it and returns its log.
    std::string Log() {
        // Ends the process and waits for it before the log is taken, so that no more lines can be
        // added. The simulator is gone afterwards: call this last, or in a failure message, which
        // gtest evaluates only when the check fails.
        process->Signal(SIGTERM);
        process->Wait(kArrives);
        return process->err();
    }

    std::unique_ptr<ChildProcess> process;
    std::string address;
    // Stays 0 when no address was printed; a listening simulator has a port above 0.
    int port = 0;
};

// True when the file exists and this user may execute it.
bool Have(const char* program) {
    return ::access(program, X_OK) == 0;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: it has to
// be used directly in a test body, before the simulator is started.
#define REQUIRE(program)                                                                    \
    if (!Have(program)) {                                                                   \
        GTEST_SKIP() << program << " is not installed (tools/setup-debian.sh installs it)"; \
    }

// One poll (-1) with 0-based references (-0) and a reply timeout of 1 s (-o). The order matters to
// mbpoll: options, then the host, then the values, whose presence turns the read into a write.
// Without "-a" it asks unit 1.
CommandResult Mbpoll(int port, const std::string& host, std::vector<std::string> options,
                     const std::vector<std::string>& values = {}) {
    std::vector<std::string> argv = {kMbpoll, "-m", "tcp", "-p", std::to_string(port),
                                     "-0",    "-1", "-o",  "1"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(host);
    argv.insert(argv.end(), values.begin(), values.end());
    return RunCommand(argv, kArrives * 2);
}

CommandResult Pymodbus(const std::string& framer, int port, std::vector<std::string> options) {
    std::vector<std::string> argv = {kPython,  KT7604_PYMODBUS_CLIENT, "--framer", framer,
                                     "--port", std::to_string(port)};
    argv.insert(argv.end(), options.begin(), options.end());
    return RunCommand(argv, kArrives * 2);
}

TEST(SimGateway, ListensOnLoopbackWhenNoHostIsGiven) {
    ListeningSim sim("tcp://:0", {});
    // rfind with position 0 can match only at the start, so this checks the prefix alone and
    // leaves the port open.
    EXPECT_EQ(sim.address.rfind("tcp://127.0.0.1:", 0), 0U) << sim.address;
    EXPECT_GT(sim.port, 0);
}

TEST(SimGateway, MbpollReadsEachStationByItsUnitId) {
    REQUIRE(kMbpoll);
    ListeningSim sim("tcp://127.0.0.1:0", {"--address", "1-3"});
    for (const char* unit : {"1", "3"}) {
        const CommandResult r = Mbpoll(sim.port, "127.0.0.1", {"-a", unit, "-r", "0", "-c", "5"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(MbpollValueText(r.out), kReadings) << "unit " << unit;
    }
}

TEST(SimGateway, MbpollWritesARowAndReadsItBack) {
    REQUIRE(kMbpoll);
    ListeningSim sim("tcp://127.0.0.1:0", {});
    CommandResult r = Mbpoll(sim.port, "127.0.0.1", {"-r", "7"}, {"3"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // A second mbpoll run over a new connection, so the 3 must have been kept by the station and
    // not by the connection. Registers 5 and 6 still hold their starting values, 10000 and 1.
    r = Mbpoll(sim.port, "127.0.0.1", {"-r", "5", "-c", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(MbpollValueText(r.out), "10000 1 3");
}

TEST(SimGateway, MbpollGetsNoAnswerForAUnitNotThere) {
    REQUIRE(kMbpoll);
    ListeningSim sim("tcp://127.0.0.1:0", {});
    const CommandResult r = Mbpoll(sim.port, "127.0.0.1", {"-a", "9", "-r", "0", "-c", "5"});
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_EQ(MbpollValueText(r.out), "");
    // A gateway without --absent-unit-exception stays silent for unit 9, so it is mbpoll's own 1 s
    // timeout that ends the run.
    EXPECT_NE(r.err.find("timed out"), std::string::npos) << r.err;
}

TEST(SimGateway, MbpollReadsOverIpv6Loopback) {
    REQUIRE(kMbpoll);
    ListeningSim sim("tcp://[::1]:0", {});
    ASSERT_EQ(sim.address.rfind("tcp://[::1]:", 0), 0U) << sim.address;
    // The brackets belong to the URL form only; mbpoll takes the bare address.
    const CommandResult r = Mbpoll(sim.port, "::1", {"-r", "0", "-c", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(MbpollValueText(r.out), kReadings);
}

TEST(SimGateway, PymodbusClientReads) {
    REQUIRE(kPython);
    ListeningSim sim("tcp://127.0.0.1:0", {"--address", "4"});
    const CommandResult r = Pymodbus("tcp", sim.port, {"--unit", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, kReadings + "\n");
}

TEST(SimDeviceServer, PymodbusRtuClientReadsAndWrites) {
    REQUIRE(kPython);
    ListeningSim sim("rtu+tcp://127.0.0.1:0", {"--address", "1-2"});
    CommandResult r = Pymodbus("rtu", sim.port, {"--unit", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, kReadings + "\n");
    // Writes 4 to register 7 of station 2; the next run reads registers 5 to 7 to see it there
    // beside the untouched rows.
    r = Pymodbus("rtu", sim.port, {"--unit", "2", "--address", "7", "--write", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    r = Pymodbus("rtu", sim.port, {"--unit", "2", "--address", "5", "--count", "3"});
    EXPECT_EQ(r.out, "10000 1 4\n");
}

// One request over a fresh connection, between two fences: reads of the first station whose
// replies bound what the case awaits. The replies come in the order asked, so nothing before
// the second fence's reply means no reply at all. A fault every 2nd reply hits the case's.
struct Exchange {
    // Also becomes the gtest case name, so it must be unique and made of letters and digits.
    std::string name;
    std::string listen;  // scheme
    std::vector<std::string> args;
    // The whole frame as hex, sent as it stands: with its MBAP header for "tcp", with its check
    // code for "rtu+tcp".
    std::string request;
    std::string reply;  // "" for none
    friend void PrintTo(const Exchange& c, std::ostream* os) { *os << c.name; }
};

class SimExchange : public ::testing::TestWithParam<Exchange> {};

// Reads register 6 of station 1, so each case's `args` must leave station 1 present and answering.
// The transaction id 7F FF is used by no case, which keeps a fence's reply distinct from the reply
// under test.
std::vector<std::uint8_t> Fence(bool mbap) {
    return mbap ? Bytes("7F FF 00 00 00 06 01 03 00 06 00 01") : Framed("01 03 00 06 00 01");
}

// Register 6 holds 1, query mode. The MBAP length 5 counts unit, function, byte count and two data
// bytes, 11 bytes in all; the RTU form has 7.
std::vector<std::uint8_t> FenceReply(bool mbap) {
    return mbap ? Bytes("7F FF 00 00 00 05 01 03 02 00 01") : Framed("01 03 02 00 01");
}

// Sends fence, request, fence over one connection. The fence's answer proves silence without
// waiting out a timeout.
TEST_P(SimExchange, AnswersAsAGatewayOrDeviceServerWould) {
    const Exchange& c = GetParam();
    const bool mbap = c.listen == "tcp";
    ListeningSim sim(c.listen + "://127.0.0.1:0", c.args);
    ASSERT_GT(sim.port, 0) << sim.address;
    LinePeer peer(TcpEndpoint{"127.0.0.1", sim.port});
    ASSERT_TRUE(peer.ok());
    const std::vector<std::uint8_t> fence = FenceReply(mbap);
    // This first fence must be answered before the request goes out: it takes reply number 1, so
    // that a fault set to every 2nd reply falls on the case and spares the second fence, number 3.
    ASSERT_TRUE(peer.Write(Fence(mbap)));
    ASSERT_EQ(Hex(peer.Read(fence.size(), kArrives)), Hex(fence));
    ASSERT_TRUE(peer.Write(Bytes(c.request)));
    const std::vector<std::uint8_t> expected = Bytes(c.reply);
    const std::vector<std::uint8_t> got = peer.Read(expected.size(), kArrives);
    // After a wrong reply the second fence is left out, since leftover bytes would only blur the
    // result; the comparison at the end then reports the mismatch with the log.
    if (c.reply.empty() || got == expected) {
        ASSERT_TRUE(peer.Write(Fence(mbap)));
        EXPECT_EQ(Hex(peer.Read(fence.size(), kArrives)), Hex(fence))
            << "something came between the reply and the fence's";
    }
    EXPECT_EQ(Hex(got), Hex(expected)) << sim.Log();
}

// Hex text with the check code appended, as Exchange keeps its frames as text. MBAP frames carry
// no check code and are written out in full.
std::string Rtu(const std::string& hex) {
    return Hex(Framed(hex));
}

// In GatewayRead the length 0D is 13: unit, function, byte count and ten data bytes. An exception
// sets the top bit of the function, 03 to 83; register 0D gives code 02, and an absent or silent
// unit 0B. With no check code to spoil, GatewayCorruptFault shows in the transaction id: 05
// inverted is FA. GatewayAddressRead gets 7, the station listed first.
INSTANTIATE_TEST_SUITE_P(
    Network, SimExchange,
    ::testing::Values(
        Exchange{"GatewayRead",
                 "tcp",
                 {},
                 "12 34 00 00 00 06 01 03 00 00 00 05",
                 "12 34 00 00 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5"},
        Exchange{"GatewayAddressRead",
                 "tcp",
                 {"--address", "7,1"},
                 "00 09 00 00 00 06 FA 25 02 00 00 01",
                 "00 09 00 00 00 05 FA 25 02 07 00"},
        Exchange{"GatewayException",
                 "tcp",
                 {},
                 "00 02 00 00 00 06 01 03 00 0D 00 01",
                 "00 02 00 00 00 03 01 83 02"},
        Exchange{
            "GatewaySilentForAbsentUnit", "tcp", {}, "00 03 00 00 00 06 09 03 00 00 00 05", ""},
        Exchange{"GatewayExceptionForAbsentUnit",
                 "tcp",
                 {"--absent-unit-exception"},
                 "00 03 00 00 00 06 09 03 00 00 00 05",
                 "00 03 00 00 00 03 09 83 0B"},
        Exchange{"GatewayExceptionForSilentStation",
                 "tcp",
                 {"--address", "1-2", "--silent", "2", "--absent-unit-exception"},
                 "00 04 00 00 00 06 02 03 00 00 00 05",
                 "00 04 00 00 00 03 02 83 0B"},
        Exchange{"GatewayWrongStationFault",
                 "tcp",
                 {"--wrong-station-every", "2"},
                 "00 05 00 00 00 06 01 03 00 05 00 01",
                 "00 05 00 00 00 05 02 03 02 27 10"},
        Exchange{"GatewayCorruptFault",
                 "tcp",
                 {"--bad-crc-every", "2"},
                 "00 05 00 00 00 06 01 03 00 05 00 01",
                 "00 FA 00 00 00 05 01 03 02 27 10"},
        Exchange{"GatewayDropFault",
                 "tcp",
                 {"--drop-every", "2"},
                 "00 05 00 00 00 06 01 03 00 05 00 01",
                 ""},
        Exchange{"DeviceServerRead",
                 "rtu+tcp",
                 {"--address", "1-2"},
                 Rtu("02 03 00 00 00 05"),
                 Rtu("02 03 0A 01 F4 02 58 00 16 00 2D 03 F5")},
        Exchange{"DeviceServerWrongStationFault",
                 "rtu+tcp",
                 {"--wrong-station-every", "2"},
                 Rtu("01 03 00 05 00 01"),
                 Rtu("02 03 02 27 10")},
        Exchange{"DeviceServerCutFault",
                 "rtu+tcp",
                 {"--short-every", "2"},
                 Rtu("01 03 00 05 00 01"),
                 "01 03 02"}),
    [](const auto& info) { return info.param.name; });

TEST(SimGateway, ClosesAConnectionThatDoesNotSpeakModbusTcp) {
    ListeningSim sim("tcp://127.0.0.1:0", {});
    LinePeer peer(TcpEndpoint{"127.0.0.1", sim.port});
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(peer.Write(Bytes("00 01 00 07 00 06 01 03 00 00 00 05")));  // protocol id 7
    // The rest of the frame is a valid read of station 1, so the protocol id, which Modbus TCP
    // fixes at 0, is the only ground for closing.
    EXPECT_TRUE(peer.ClosedByPeer(kArrives)) << sim.Log();
}

TEST(SimGateway, AnswersSeveralClientsOneRequestAtATime) {
    // Each reply is held back, so the second client's request arrives while the first is
    // being answered: the log shows it taken up only once the first reply went out.
    ListeningSim sim("tcp://127.0.0.1:0", {"--address", "1-2", "--delay-ms", "150"});
    LinePeer first(TcpEndpoint{"127.0.0.1", sim.port});
    LinePeer second(TcpEndpoint{"127.0.0.1", sim.port});
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE(first.Write(Bytes("00 01 00 00 00 06 01 03 00 05 00 01")));
    ASSERT_TRUE(second.Write(Bytes("00 02 00 00 00 06 02 03 00 06 00 01")));
    EXPECT_EQ(Hex(first.Read(11, kArrives)), "00 01 00 00 00 05 01 03 02 27 10");
    EXPECT_EQ(Hex(second.Read(11, kArrives)), "00 02 00 00 00 05 02 03 02 00 01");
    const std::string log = sim.Log();
    // The log shows the frames from their first byte, so the transaction ids 00 01 and 00 02 tell
    // the two exchanges apart.
    const std::size_t firstReply = log.find("tx 00 01");
    const std::size_t secondRequest = log.find("rx 00 02");
    ASSERT_NE(firstReply, std::string::npos) << log;
    // Needed before the comparison: npos is the largest size_t, so a second request missing from
    // the log would pass as coming later.
    ASSERT_NE(secondRequest, std::string::npos) << log;
    EXPECT_LT(firstReply, secondRequest) << log;
}

TEST(SimDeviceServer, PushesUploadFramesToEveryClient) {
    ListeningSim sim("rtu+tcp://127.0.0.1:0", {});
    LinePeer setter(TcpEndpoint{"127.0.0.1", sim.port});
    LinePeer listener(TcpEndpoint{"127.0.0.1", sim.port});
    ASSERT_TRUE(setter.ok() && listener.ok());
    // Row 2 (interval) to one step of 100 ms, then row 1 to active upload.
    ASSERT_TRUE(setter.Write(Framed("01 06 0A 07 00 01")));
    // Reading the whole 8-byte echo leaves the setter's stream at a frame boundary, so its next 15
    // bytes are one push. The interval is set before the mode, so no push can fall between the
    // echoes.
    ASSERT_EQ(Hex(setter.Read(8, kArrives)), Rtu("01 06 0A 07 00 01"));
    ASSERT_TRUE(setter.Write(Framed("01 06 0A 06 00 02")));
    ASSERT_EQ(Hex(setter.Read(8, kArrives)), Rtu("01 06 0A 06 00 02"));
    for (LinePeer* peer : {&setter, &listener}) {
        // The listener has sent nothing, so its first bytes must already be a push: the echoes
        // went to the setter alone. 15 bytes are three of head, ten of data and two of check code.
        const std::vector<std::uint8_t> push = peer->Read(15, kArrives);
        ASSERT_EQ(push.size(), 15U) << Hex(push);
        const std::vector<std::uint8_t> body(push.begin(), push.end() - 2);
        EXPECT_EQ(Hex(push), Hex(Framed(Hex(body))));  // a whole frame with its check code
        EXPECT_EQ(Hex(body).substr(0, 8), "01 03 0A") << Hex(push);
    }
}

}  // namespace
}  // namespace kt7604::sim
