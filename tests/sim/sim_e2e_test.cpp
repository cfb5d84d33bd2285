// The built kt7604-sim, driven from outside: mbpoll (libmodbus) as an independent master, and
// raw frames for what mbpoll cannot send.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/frame.h"
#include "tests/sim/mbpoll_output.h"
#include "tests/support/child_process.h"
#include "tests/support/line_peer.h"
#include "tests/support/scripted_port.h"

namespace kt7604::sim {
namespace {

namespace fs = std::filesystem;
using kt7604::testing::Bytes;
using kt7604::testing::ChildProcess;
using kt7604::testing::CommandResult;
using kt7604::testing::Hex;
using kt7604::testing::kMbpoll;
using kt7604::testing::LinePeer;
using kt7604::testing::MbpollValues;
using kt7604::testing::RunCommand;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The deadline for what must come (generous: sanitiser builds under a loaded machine).
constexpr milliseconds kArrives = seconds(10);
// A pause that ends a frame on the line: far above 3.5 characters at 9600 baud (4 ms), so
// that a request the station does not cut at 8 bytes (a wrong check code) is not run together
// with the next one. It is line timing, never what a test concludes from.
constexpr milliseconds kFrameGap{50};

// A request that the station at address 1 must answer, and its answer (row 1 read, query
// mode): sent after a request that must stay unanswered, its answer has to come first, since
// the station answers in order.
struct Fence {
    std::string request = "01 03 00 06 00 01 64 0B";
    std::string reply = "01 03 02 00 01 79 84";
};

// What arrives on `line` up to `reply`, without it; a note when `reply` does not come.
std::string ReadUpTo(LinePeer& line, const std::string& reply) {
    const std::vector<std::uint8_t> last = Bytes(reply);
    std::vector<std::uint8_t> got;
    while (got.size() < last.size() ||
           !std::equal(last.begin(), last.end(), got.end() - static_cast<long>(last.size()))) {
        const std::vector<std::uint8_t> more = line.Read(1, kArrives);
        if (more.empty()) {
            return Hex(got) + " and then no " + reply;
        }
        got.insert(got.end(), more.begin(), more.end());
    }
    got.resize(got.size() - last.size());
    return Hex(got);
}

// What arrives on `line` before the fence's reply: empty when nothing came between.
std::string BeforeFence(LinePeer& line, const Fence& fence) {
    std::this_thread::sleep_for(kFrameGap);
    if (!line.Write(Bytes(fence.request))) {
        return "cannot send the fence";
    }
    return ReadUpTo(line, fence.reply);
}

class Sim {
public:
    explicit Sim(std::vector<std::string> args) {
        args.insert(args.begin(), KT7604_SIM_PATH);
        process = std::make_unique<ChildProcess>(args);
        if (process->started()) {
            path = process->ReadLine(kArrives).value_or("");
        }
    }

    // The reply to one raw request, read until `count` bytes are in.
    std::string Ask(const std::string& request, std::size_t count) {
        LinePeer line(path);
        line.DiscardInput();
        if (!line.ok() || !line.Write(Bytes(request))) {
            return "cannot reach " + path;
        }
        return Hex(line.Read(count, kArrives));
    }

    // What arrives after `request` before the answer to the fence sent after it: empty
    // when `request` is left unanswered.
    std::string AskExpectingSilence(const std::string& request, const Fence& fence = {}) {
        LinePeer line(path);
        line.DiscardInput();
        if (!line.ok() || !line.Write(Bytes(request))) {
            return "cannot reach " + path;
        }
        return BeforeFence(line, fence);
    }

    // One mbpoll run at station 1 with 0-based references; `values` make it a write.
    CommandResult Mbpoll(const std::vector<std::string>& options,
                         const std::vector<std::string>& values = {}) {
        std::vector<std::string> argv = {kMbpoll, "-m", "rtu", "-b", "9600", "-P",
                                         "none",  "-0", "-1",  "-o", "5"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(path);
        argv.insert(argv.end(), values.begin(), values.end());
        return RunCommand(argv, kArrives * 2);
    }

    std::unique_ptr<ChildProcess> process;
    std::string path;
};

class SimEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.process->started());
        ASSERT_EQ(sim.path.rfind("/dev/pts/", 0), 0U) << "first line: " << sim.path;
    }

    static bool HaveMbpoll() { return ::access(kMbpoll, X_OK) == 0; }

    Sim sim{{}};
};

#define REQUIRE_MBPOLL()                                                               \
    if (!HaveMbpoll()) {                                                               \
        GTEST_SKIP() << "mbpoll is not installed (tools/setup-debian.sh installs it)"; \
    }

TEST_F(SimEndToEnd, MbpollReadsMeasurementsAndParameterRows) {
    REQUIRE_MBPOLL();
    CommandResult r = sim.Mbpoll({"-r", "0", "-c", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::map<int, long> m = MbpollValues(r.out);
    ASSERT_EQ(m.size(), 5U) << r.out;
    const long low[] = {300, 400, 18, 38, 1008};
    const long high[] = {700, 800, 26, 52, 1018};
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(m.at(i), low[i]) << "register " << i;
        EXPECT_LE(m.at(i), high[i]) << "register " << i;
    }

    r = sim.Mbpoll({"-r", "5", "-c", "8"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(
        MbpollValues(r.out),
        (std::map<int, long>{
            {5, 10000}, {6, 1}, {7, 10}, {8, 500}, {9, 500}, {10, 500}, {11, 500}, {12, 500}}));
}

TEST_F(SimEndToEnd, MbpollWritesParametersAndReadsThemBack) {
    REQUIRE_MBPOLL();
    // Row 0 at the tool's register 0x0A05, row 2 at its plain number 7.
    CommandResult r = sim.Mbpoll({"-r", "2565"}, {"20000"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    r = sim.Mbpoll({"-r", "7"}, {"3"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    r = sim.Mbpoll({"-r", "5", "-c", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(MbpollValues(r.out), (std::map<int, long>{{5, 20000}, {6, 1}, {7, 3}}));
}

TEST_F(SimEndToEnd, MbpollGetsExceptionsOutsideTheMapAndForBadValues) {
    REQUIRE_MBPOLL();
    CommandResult r = sim.Mbpoll({"-r", "13", "-c", "1"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Illegal data address"), std::string::npos) << r.out << r.err;

    r = sim.Mbpoll({"-r", "0", "-c", "24"});
    EXPECT_NE(r.err.find("Illegal data address"), std::string::npos) << r.out << r.err;

    r = sim.Mbpoll({"-r", "2566"}, {"3"});
    EXPECT_NE(r.err.find("Illegal data value"), std::string::npos) << r.out << r.err;
}

TEST_F(SimEndToEnd, AddressReadAndChangeByteForByte) {
    EXPECT_EQ(sim.Ask("FA 25 02 00 00 01 99 FE", 7), "FA 25 02 01 00 57 48");
    EXPECT_EQ(sim.AskExpectingSilence("01 03 00 00 00 05 85 C8"), "") << "wrong check code";
    EXPECT_EQ(sim.AskExpectingSilence("02 03 00 00 00 05 85 FA"), "") << "other station";

    EXPECT_EQ(sim.Ask("01 06 0B 00 00 05 4B ED", 7), "01 06 02 05 00 BB D8");
    EXPECT_EQ(sim.AskExpectingSilence("01 03 00 00 00 05 85 C9",
                                      {"05 03 00 06 00 01 65 8F", "05 03 02 00 01 88 44"}),
              "")
        << "old address";
    const std::vector<std::uint8_t> reply = Bytes(sim.Ask("05 03 00 00 00 05 84 4D", 15));
    ASSERT_EQ(reply.size(), 15U);
    EXPECT_EQ(Hex({reply.begin(), reply.begin() + 3}), "05 03 0A");
    EXPECT_TRUE(CheckCodeMatches(reply));
    EXPECT_EQ(sim.Ask("FA 25 02 00 00 01 99 FE", 7), "FA 25 02 05 00 55 88");
}

TEST_F(SimEndToEnd, ToolSideMayCloseAndReopenThePort) {
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(sim.Ask("01 03 00 06 00 01 64 0B", 7), "01 03 02 00 01 79 84") << round;
    }
    // Still alive after all closes.
    EXPECT_FALSE(sim.process->Wait(milliseconds(0)).has_value());
}

// Splits what arrived into upload frames (01 03 0A ..., 15 bytes) and one-register replies
// (01 03 02 ..., 7 bytes); an interleaved or damaged frame makes it fail.
bool SplitFrames(const std::vector<std::uint8_t>& bytes, std::vector<Frame>& frames) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 3 || bytes[at] != 0x01 || bytes[at + 1] != 0x03) {
            return false;
        }
        const std::size_t length = 5u + bytes[at + 2];
        if (bytes.size() - at < length) {
            return false;
        }
        frames.emplace_back(bytes.begin() + at, bytes.begin() + at + length);
        if (!CheckCodeMatches(frames.back())) {
            return false;
        }
        at += length;
    }
    return true;
}

TEST_F(SimEndToEnd, ActiveUploadPushesAndStillAnswersQueries) {
    LinePeer line(sim.path);
    ASSERT_TRUE(line.ok());
    // Interval 1 (100 ms), then mode 2.
    ASSERT_TRUE(line.Write(Bytes("01 06 0A 07 00 01 FA 13")));
    ASSERT_EQ(Hex(line.Read(8, kArrives)), "01 06 0A 07 00 01 FA 13");
    ASSERT_TRUE(line.Write(Bytes("01 06 0A 06 00 02 EB D2")));
    ASSERT_EQ(Hex(line.Read(8, kArrives)), "01 06 0A 06 00 02 EB D2");

    std::vector<Frame> frames;
    ASSERT_TRUE(SplitFrames(line.Read(3 * 15, kArrives), frames));
    ASSERT_EQ(frames.size(), 3U);
    for (const Frame& f : frames) {
        EXPECT_EQ(f.size(), 15U);
        EXPECT_EQ(f[2], 0x0A);
    }

    // A query of row 1 between pushes: its 7-byte reply comes whole, between whole pushes.
    ASSERT_TRUE(line.Write(Bytes("01 03 00 06 00 01 64 0B")));
    frames.clear();
    std::vector<std::uint8_t> stream = line.Read(7 + 2 * 15, kArrives);
    ASSERT_TRUE(SplitFrames(stream, frames)) << Hex(stream);
    int replies = 0;
    for (const Frame& f : frames) {
        replies += Hex(f) == "01 03 02 00 02 39 85";
    }
    EXPECT_EQ(replies, 1) << Hex(stream);

    // Back to query mode: the echo may follow a push already under way, then nothing more,
    // not in three upload intervals either.
    ASSERT_TRUE(line.Write(Bytes("01 06 0A 06 00 01 AB D3")));
    const std::string upToEcho = ReadUpTo(line, "01 06 0A 06 00 01 AB D3");
    EXPECT_LE(Bytes(upToEcho).size(), 15U) << "more than one push before the echo: " << upToEcho;
    // Fence after fence for three upload intervals (100 ms each): a push in that time would
    // come before one of their replies.
    const auto quietUntil = std::chrono::steady_clock::now() + 3 * milliseconds(100);
    int fences = 0;
    do {
        ASSERT_EQ(BeforeFence(line, {}), "")
            << "pushes went on in query mode, before fence " << fences + 1;
        ++fences;
    } while (std::chrono::steady_clock::now() < quietUntil);
}

TEST_F(SimEndToEnd, FaultOptionsShapeTheReplies) {
    Sim faulty({"--drop-every", "2", "--stray-every", "3"});
    ASSERT_FALSE(faulty.path.empty());
    const std::string request = "01 03 00 06 00 01 64 0B";
    EXPECT_EQ(faulty.Ask(request, 7), "01 03 02 00 01 79 84");
    // The third request is the fence, and its reply comes with stray bytes.
    EXPECT_EQ(faulty.AskExpectingSilence(request, {request, "00 FF 5A 01 03 02 00 01 79 84"}), "")
        << "second reply dropped";
}

TEST_F(SimEndToEnd, LogShowsEachRequestAndReplyWithATimestamp) {
    Sim logged({"--log"});
    ASSERT_FALSE(logged.path.empty());
    ASSERT_EQ(logged.Ask("01 03 00 06 00 01 64 0B", 7), "01 03 02 00 01 79 84");
    ASSERT_EQ(logged.AskExpectingSilence("02 03 00 00 00 05 85 FA"), "");
    ASSERT_TRUE(logged.process->Signal(SIGTERM));
    ASSERT_EQ(logged.process->Wait(kArrives), 0);
    std::istringstream lines(logged.process->err());
    std::vector<std::string> events;
    std::string line;
    while (std::getline(lines, line)) {
        // "hh:mm:ss.mmm " and then what happened.
        ASSERT_GT(line.size(), 13U) << line;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[0])) && line[2] == ':' &&
                    line[5] == ':' && line[8] == '.' && line[12] == ' ')
            << line;
        events.push_back(line.substr(13));
    }
    ASSERT_GE(events.size(), 4U) << logged.process->err();
    EXPECT_EQ(events[0], "rx 01 03 00 06 00 01 64 0B");
    EXPECT_EQ(events[1], "tx 01 03 02 00 01 79 84");
    EXPECT_EQ(events[2], "rx 02 03 00 00 00 05 85 FA");
    EXPECT_EQ(events[3], "no reply: for station 2, this is 1");
}

TEST_F(SimEndToEnd, ABusAnswersAtEachAddressWhileItsSilentStationStaysDead) {
    REQUIRE_MBPOLL();
    Sim bus({"--address", "1-3,7", "--silent", "3"});
    ASSERT_FALSE(bus.path.empty()) << bus.process->err();
    const auto at = [&bus](int station, const std::vector<std::string>& options,
                           const std::vector<std::string>& values = {}) {
        std::vector<std::string> argv = {kMbpoll,
                                         "-m",
                                         "rtu",
                                         "-b",
                                         "9600",
                                         "-P",
                                         "none",
                                         "-0",
                                         "-1",
                                         "-o",
                                         "1",
                                         "-a",
                                         std::to_string(station)};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(bus.path);
        argv.insert(argv.end(), values.begin(), values.end());
        return RunCommand(argv, kArrives * 2);
    };
    // Row 2 of station 2 written: the others keep theirs.
    ASSERT_EQ(at(2, {"-r", "7"}, {"4"}).exitCode, 0);
    for (int station : {1, 2, 7}) {
        CommandResult r = at(station, {"-r", "0", "-c", "8"});
        ASSERT_EQ(r.exitCode, 0) << station << r.out << r.err;
        const std::map<int, long> m = MbpollValues(r.out);
        ASSERT_EQ(m.size(), 8U) << r.out;
        EXPECT_EQ(m.at(7), station == 2 ? 4 : 10) << station;
        EXPECT_GE(m.at(4), 1008) << station;
    }
    const CommandResult silent = at(3, {"-r", "0", "-c", "5"});
    EXPECT_NE(silent.exitCode, 0) << silent.out;
    EXPECT_NE(silent.err.find("timed out"), std::string::npos) << silent.err;
    EXPECT_NE(at(4, {"-r", "0", "-c", "5"}).exitCode, 0) << "no station 4 on the line";
}

class SimFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kt7604-sim-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(SimFiles, StateFileKeepsAddressAndParametersAcrossARestart) {
    const std::string state = (dir / "station.state").string();
    {
        Sim first({"--state", state});
        ASSERT_FALSE(first.path.empty()) << first.process->err();
        ASSERT_EQ(first.Ask("01 06 0A 09 01 41 9B B0", 8), "01 06 0A 09 01 41 9B B0");
        ASSERT_EQ(first.Ask("01 06 0B 00 00 09 4B E8", 7), "01 06 02 09 00 BE D8");
        ASSERT_TRUE(first.process->Signal(SIGTERM));
        EXPECT_EQ(first.process->Wait(kArrives), 0) << first.process->err();
    }
    Sim second({"--state", state, "--address", "3"});
    ASSERT_FALSE(second.path.empty()) << second.process->err();
    EXPECT_EQ(second.Ask("FA 25 02 00 00 01 99 FE", 7), "FA 25 02 09 00 50 88");
    EXPECT_EQ(second.Ask("09 03 00 09 00 01 55 40", 7), "09 03 02 01 41 98 25");

    Sim without({});
    EXPECT_EQ(without.Ask("FA 25 02 00 00 01 99 FE", 7), "FA 25 02 01 00 57 48")
        << "without --state the address starts at 1";
}

TEST_F(SimFiles, StopSignalsRemoveTheLink) {
    for (int signal : {SIGTERM, SIGINT}) {
        const fs::path link = dir / "kt7604";
        Sim sim({"--link", link.string()});
        ASSERT_FALSE(sim.path.empty()) << sim.process->err();
        ASSERT_TRUE(fs::is_symlink(link)) << signal;
        EXPECT_EQ(fs::read_symlink(link), sim.path);
        EXPECT_EQ(sim.Ask("01 03 00 06 00 01 64 0B", 7), "01 03 02 00 01 79 84")
            << "reachable through the link's target";
        ASSERT_TRUE(sim.process->Signal(signal));
        EXPECT_EQ(sim.process->Wait(kArrives), 0) << sim.process->err();
        EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << signal;
    }
}

TEST_F(SimFiles, WhatCannotBeOpenedEndsTheSimulatorWithAMessage) {
    const std::string missing = (dir / "no-such-tty").string();
    CommandResult r = RunCommand({KT7604_SIM_PATH, "--device", missing}, kArrives);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    const std::string plainFile = (dir / "plain").string();
    { std::ofstream(plainFile) << "x"; }
    r = RunCommand({KT7604_SIM_PATH, "--device", plainFile}, kArrives);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("not a usable serial device"), std::string::npos) << r.err;

    r = RunCommand({KT7604_SIM_PATH, "--state", (dir / "no-folder" / "s").string()}, kArrives);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no-folder"), std::string::npos) << r.err;

    r = RunCommand({KT7604_SIM_PATH, "--link", plainFile}, kArrives);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("not a symlink"), std::string::npos) << r.err;

    r = RunCommand({KT7604_SIM_PATH, "--address", "0"}, kArrives);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--address"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kt7604::sim
