// kt7604ctl on a pseudo-terminal whose far side the test plays: pushed frames with stray and
// corrupt bytes for `monitor`, replies no simulator sends, and comm.set beside the program.

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/logged_sim.h"
#include "tests/support/deadline.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_port.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

using namespace std::chrono_literals;

// Waits until the child's stderr holds `text`.
bool ErrShows(ChildProcess& child, const std::string& text) {
    // The time limit turns a message that does not come into a failed test instead of a hang.
    const auto deadline = Clock::now() + kCtlEnds;
    while (Clock::now() < deadline) {
        child.CollectAvailable();
        if (child.err().find(text) != std::string::npos) {
            return true;
        }
        // The short wait paces the loop and notices the child's end. Text may have arrived between
        // the last collection and the exit, so it is collected once more before the final answer.
        if (child.Wait(10ms)) {
            child.CollectAvailable();
            return child.err().find(text) != std::string::npos;
        }
    }
    return false;
}

TEST(CtlMonitor, FindsFramesAmongStrayAndCorruptBytes) {
    PtyPair pty;
    ChildProcess monitor(CtlArgv({"-p", pty.DevicePath(), "-f", "json", "monitor", "-n", "3"}));
    // Nothing is written until the program says that it is listening, so no byte can arrive ahead
    // of it.
    ASSERT_TRUE(ErrShows(monitor, "正在监听"));
    const auto a =
        Framed("03 03 0A 00 64 01 90 00 14 00 32 03 F0");  // station 3: 100 400 20 50 1008
    // Each value is one higher than in the first frame (0x65 = 101 against 100), which makes the
    // order of the readings visible.
    const auto b = Framed("03 03 0A 00 65 01 91 00 15 00 33 03 F1");
    std::vector<std::uint8_t> corrupt = a;
    // Byte 6 is the low byte of the second value: 0x90 becomes 0x80 while the check code stays, so
    // the frame looks right up to its last two bytes.
    corrupt[6] ^= 0x10;
    std::vector<std::uint8_t> stream = Bytes("00 FF 5A");
    // The corrupt frame stands between good ones, so the program has to find its place again
    // without losing the frame after it.
    stream.insert(stream.end(), a.begin(), a.end());
    stream.insert(stream.end(), corrupt.begin(), corrupt.end());
    stream.insert(stream.end(), b.begin(), b.end());
    stream.insert(stream.end(), a.begin(), a.end());
    // Written in pieces that cut through frames, as a line delivers them.
    for (std::size_t at = 0; at < stream.size(); at += 7) {
        // The stream is 3 + 4 x 15 = 63 bytes, nine pieces of 7. The first carries the three stray
        // bytes and the first four of a frame. The minimum keeps subspan in range should the
        // length stop being a multiple of 7.
        const std::size_t n = std::min<std::size_t>(7, stream.size() - at);
        ASSERT_TRUE(pty.Write(std::span(stream).subspan(at, n)));
    }
    ASSERT_EQ(monitor.Wait(kCtlEnds), 0) << monitor.err();
    std::istringstream out(monitor.out());
    std::string line;
    std::vector<nlohmann::json> readings;
    while (std::getline(out, line)) {
        readings.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(readings.size(), 3U) << monitor.out() << monitor.err();
    EXPECT_EQ(readings[0]["station"], 3);
    EXPECT_EQ(readings[0]["illuminance_lx"], 100);
    EXPECT_EQ(readings[0]["pressure_hpa"], 1008);
    // The corrupt frame also carries 100 here, so 101 in second place shows that it was passed
    // over and not printed.
    EXPECT_EQ(readings[1]["illuminance_lx"], 101);
    EXPECT_EQ(readings[2]["illuminance_lx"], 100);
    const std::string err = monitor.err();
    const auto s = StatisticsOf(err);
    EXPECT_EQ(s["frames"], 3);
    EXPECT_EQ(s["corrupt_frames"], 1);
    // The skipped bytes are the 3 stray ones and the 15 of the corrupt frame, 18 in all.
    EXPECT_EQ(s["skipped_bytes"], 3 + corrupt.size());
}

TEST(CtlMonitor, CtrlCEndsWithStatisticsAndSuccess) {
    PtyPair pty;
    ChildProcess monitor(CtlArgv({"-p", pty.DevicePath(), "monitor"}));
    ASSERT_TRUE(ErrShows(monitor, "正在监听"));
    ASSERT_TRUE(pty.Write(Framed("01 03 0A 00 64 01 90 00 14 00 32 03 F0")));
    ASSERT_TRUE(monitor.ReadLine(kCtlEnds).has_value());  // the header
    // Waiting for the reading's own line makes sure that the frame was handled before the signal;
    // otherwise the count of one below would depend on timing.
    ASSERT_TRUE(monitor.ReadLine(kCtlEnds).has_value());
    ASSERT_TRUE(monitor.Signal(SIGINT));
    EXPECT_EQ(monitor.Wait(kCtlEnds), 0);
    EXPECT_NE(monitor.err().find("数据帧 1，跳过字节 0，损坏帧 0"), std::string::npos)
        << monitor.err();
}

TEST(CtlScriptedReply, AReplyFromAnotherStationIsABadReply) {
    PtyPair pty;
    ChildProcess read(CtlArgv({"-p", pty.DevicePath(), "-r", "0", "read"}));
    // The request is read whole before the answer goes out: station, function, two 16-bit fields
    // and the check code make 8 bytes.
    const std::vector<std::uint8_t> request = pty.Read(8, kCtlEnds);
    EXPECT_EQ(Hex(request), "01 03 00 00 00 05 85 C9");
    // Framed supplies a matching check code, so the station byte, 02 instead of 01, is the only
    // thing wrong.
    ASSERT_TRUE(pty.Write(Framed("02 03 0A 01 F4 02 58 00 16 00 2D 03 F5")));
    EXPECT_EQ(read.Wait(kCtlEnds), 76);
    EXPECT_NE(read.err().find("站号不符"), std::string::npos) << read.err();
    EXPECT_TRUE(read.out().empty());
}

TEST(CtlScriptedReply, AnAddressChangeReplyNamingAnotherAddressIsBad) {
    PtyPair pty;
    ChildProcess change(
        CtlArgv({"-p", pty.DevicePath(), "-r", "0", "address", "set", "--force", "5"}));
    EXPECT_EQ(Hex(pty.Read(8, kCtlEnds)), "01 06 0B 00 00 05 4B ED");
    // The new address sits in the high byte of the reply's data: 06 00 names 6, where 05 00 would
    // have confirmed the change.
    ASSERT_TRUE(pty.Write(Framed("01 06 02 06 00")));
    EXPECT_EQ(change.Wait(kCtlEnds), 76);
    EXPECT_NE(change.err().find("应为 5"), std::string::npos) << change.err();
}

TEST(CtlScriptedReply, AnAddressChangeNotAnsweredAtTheNewAddressIsAVerifyFailure) {
    PtyPair pty;
    ChildProcess change(
        CtlArgv({"-p", pty.DevicePath(), "-r", "0", "-t", "100", "address", "set", "5"}));
    // Nobody answers the query at 5 before the change, once, even with retries asked for.
    EXPECT_EQ(Hex(pty.Read(8, kCtlEnds)), Hex(Framed("05 03 00 00 00 05")));
    // Silence at 5 means that the address is free, so the change now goes to station 1.
    EXPECT_EQ(Hex(pty.Read(8, kCtlEnds)), "01 06 0B 00 00 05 4B ED");
    ASSERT_TRUE(pty.Write(Framed("01 06 02 05 00")));
    // The confirmation at the new address goes unanswered.
    EXPECT_EQ(Hex(pty.Read(8, kCtlEnds)), Hex(Framed("05 03 00 00 00 05")));
    // The change was acknowledged but could not be confirmed, so the status is 65 and not the 75
    // of a plain timeout.
    EXPECT_EQ(change.Wait(kCtlEnds), 65);
    EXPECT_NE(change.err().find("新地址无应答"), std::string::npos) << change.err();
}

TEST(CtlScriptedReply,
     ALoadedRowThatReadsBackAnotherValueIsAVerifyFailureAndTheNextIsStillWritten) {
    // Declared before the child process, the directory is destroyed after it.
    TempDir dir;
    const std::filesystem::path file = dir.path() / "p.json";
    // The stream is a temporary, so the file is flushed and closed before the program starts.
    std::ofstream(file) << R"({"format":"kt7604-parameters","version":1,"station":1,"time":"x",)"
                           R"("rows":[{"row":4,"value":123},{"row":5,"value":321}]})";
    PtyPair pty;
    ChildProcess load(
        CtlArgv({"-p", pty.DevicePath(), "-r", "0", "-f", "json", "param", "load", file.string()}));
    // What the station holds: 500 in both rows.
    EXPECT_EQ(Hex(pty.Read(8, kCtlEnds)), Hex(Framed("01 03 00 09 00 01")));
    ASSERT_TRUE(pty.Write(Framed("01 03 02 01 F4")));
    // Both rows are read before the first write. Row 4 is read at 0x0009 and written at 0x0A09,
    // row 5 at 0x000A and 0x0A0A.
    EXPECT_EQ(Hex(pty.Read(8, kCtlEnds)), Hex(Framed("01 03 00 0A 00 01")));
    ASSERT_TRUE(pty.Write(Framed("01 03 02 01 F4")));
    // Row 4 written (123 = 0x7B) and echoed, but 124 read back.
    const std::vector<std::uint8_t> write4 = pty.Read(8, kCtlEnds);
    EXPECT_EQ(Hex(write4), Hex(Framed("01 06 0A 09 00 7B")));
    // A station acknowledges a function 06 write by repeating the request, so the bytes go back
    // unchanged.
    ASSERT_TRUE(pty.Write(write4));
    EXPECT_EQ(Hex(pty.Read(8, kCtlEnds)), Hex(Framed("01 03 00 09 00 01")));
    ASSERT_TRUE(pty.Write(Framed("01 03 02 00 7C")));
    // Row 5 still goes (321 = 0x0141) and reads back as written.
    const std::vector<std::uint8_t> write5 = pty.Read(8, kCtlEnds);
    EXPECT_EQ(Hex(write5), Hex(Framed("01 06 0A 0A 01 41")));
    ASSERT_TRUE(pty.Write(write5));
    EXPECT_EQ(Hex(pty.Read(8, kCtlEnds)), Hex(Framed("01 03 00 0A 00 01")));
    ASSERT_TRUE(pty.Write(Framed("01 03 02 01 41")));
    // One mismatched row decides the exit status, even though the other was written and read back
    // correctly.
    EXPECT_EQ(load.Wait(kCtlEnds), 65) << load.err();
    EXPECT_NE(load.err().find("读回值 124 与写入值 123 不符"), std::string::npos) << load.err();
    const nlohmann::json summary = LoadSummaryOf(load.err());
    EXPECT_EQ(summary["mismatched"], nlohmann::json({4}));
    EXPECT_EQ(summary["written"], nlohmann::json({5}));
}

TEST(CtlPort, ADeviceTheUserMayNotOpenGivesTheDialoutHint) {
    // Only root can give the device to another owner and start the program as a different user.
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to run the program as another user";
    }
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr) {
        GTEST_SKIP() << "no group dialout";
    }
    PtyPair pty;
    // A serial device as Debian has them: root's, group dialout, read and write for the group.
    ASSERT_EQ(::chown(pty.DevicePath().c_str(), 0, dialout->gr_gid), 0);
    // Mode 0660 leaves nothing for others, and that is the class the user nobody falls into.
    ASSERT_EQ(::chmod(pty.DevicePath().c_str(), 0660), 0);
    // Clearing the supplementary groups matters: a dialout membership inherited from the caller
    // would let the open succeed.
    const CommandResult r =
        RunCommand({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                    KT7604CTL_PATH, "--lang", "zh", "-p", pty.DevicePath(), "read"},
                   kCtlEnds);
    EXPECT_EQ(r.exitCode, 74);
    EXPECT_NE(r.err.find("没有读写权限"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("dialout"), std::string::npos) << r.err;
}

// A copy of the program in a directory of its own, with the comm.set the test writes.
class CtlCommSet : public ::testing::Test {
protected:
    // Each test gets its own copy of the program, so a comm.set written by one test cannot reach
    // another.
    void SetUp() override {
        // No user settings in the way: the user's configuration directory is empty.
        userConfig_.emplace("XDG_CONFIG_HOME", (dir_.path() / "config").string());
        program_ = dir_.path() / "kt7604ctl";
        std::filesystem::copy_file(KT7604CTL_PATH, program_);
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    }
    void WriteCommSet(const std::string& text) {
        std::ofstream(dir_.path() / "comm.set", std::ios::binary) << text;
    }
    // In Chinese, which the tests read.
    CommandResult Run(std::vector<std::string> args) {
        // The copy is run, not the built program, since the settings file lies beside the copy.
        // The language goes in front of the test's own arguments, ahead of the command word.
        args.insert(args.begin(), {program_.string(), "--lang", "zh"});
        return RunCommand(args, kCtlEnds);
    }

    TempDir dir_;
    // The value depends on dir_, so it is filled in during SetUp; the optional leaves it unset
    // until then.
    std::optional<ScopedEnv> userConfig_;
    std::filesystem::path program_;
};

TEST_F(CtlCommSet, WithoutPortTheSavedPortNumberIsUsed) {
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    // The variable points port number 4 at the simulator, whose own path could not be written as a
    // number in comm.set.
    ScopedEnv com4("KT7604_COM4", sim.path());
    WriteCommSet("4,9600\r\n");
    const CommandResult r = Run({"-f", "csv", "read"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A single logged request shows that the saved number led to this simulator.
    EXPECT_EQ(sim.Logged("rx").size(), 1U);
}

TEST_F(CtlCommSet, PortAsComNumberMapsAsTheWindowMapsIt) {
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    ScopedEnv com7("KT7604_COM7", sim.path());
    EXPECT_EQ(Run({"-p", "COM7", "read"}).exitCode, 0);
    EXPECT_EQ(Run({"-p", "7", "read"}).exitCode, 0);
    // Two runs with one request each: both spellings of the port reached the same simulator.
    EXPECT_EQ(sim.Logged("rx").size(), 2U);
}

TEST_F(CtlCommSet, WithoutPortOrCommSetTheStatusIsConfig) {
    const CommandResult r = Run({"read"});
    EXPECT_EQ(r.exitCode, 78);
    EXPECT_NE(r.err.find("comm.set"), std::string::npos) << r.err;
}

TEST_F(CtlCommSet, AMalformedCommSetIsConfig) {
    // The empty field between the commas makes the file unreadable as settings, which gives the
    // same status as having none.
    WriteCommSet("4,,9600\r\n");
    EXPECT_EQ(Run({"read"}).exitCode, 78);
}

TEST_F(CtlCommSet, ATimeoutNamesTheDeviceTheRateAndTheFileTheyCameFrom) {
    PtyPair pty;  // nobody answers on it
    ScopedEnv com4("KT7604_COM4", pty.DevicePath());
    WriteCommSet("4,19200\r\n");
    // One retry means two requests in all, the count that the message has to report.
    const CommandResult r = Run({"-r", "1", "-t", "100", "read"});
    EXPECT_EQ(r.exitCode, 75);
    EXPECT_NE(r.err.find("站号 1 无应答（" + pty.DevicePath() + "，19200 波特，来自 " +
                         (dir_.path() / "comm.set").string() +
                         "（COM4 由 KT7604_COM4 指定）；共发送 2 次）"),
              std::string::npos)
        << r.err;
}

TEST_F(CtlCommSet, AMissingComPortSaysWhatItMapsToAndWhatTheMachineHas) {
    // Port 200 is /dev/ttyS199, which no machine has.
    const CommandResult r = Run({"-p", "200", "read"});
    EXPECT_EQ(r.exitCode, 74);
    // The parts are looked up one by one, as the text between them is not fixed. A port number n
    // maps to ttyS(n-1), so 200 gives ttyS199.
    for (const char* part : {"无法打开串口 /dev/ttyS199：设备不存在", "COM200 对应 /dev/ttyS199",
                             "KT7604_COM200", "本机"}) {
        EXPECT_NE(r.err.find(part), std::string::npos) << part << " in " << r.err;
    }
}

}  // namespace
}  // namespace kt7604::testing
