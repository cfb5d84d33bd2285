// kt7604ctl on network ports against the simulator listening as a Modbus TCP gateway or a
// device server: commands, the exit status of each fault the network adds, and ports
// written wrong. On 127.0.0.1 and [::1].

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <ostream>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/logged_sim.h"
#include "tests/support/deadline.h"
#include "tests/support/unanswered_listener.h"

namespace kt7604::testing {
namespace {

// Runs kt7604ctl as a separate process against a listener on the loopback address and judges it by
// exit status, stdout and stderr. For the cases in the first table, the simulator listens on port
// 0, so the system picks the port, and sim.path() supplies the address that goes after -p.
// Connections that are refused, left unanswered or written wrong get tests of their own without a
// simulator. The last test spawns the program itself instead of going through RunCtl, because it
// must hold the program's stdout pipe full while the simulator's log is watched.
struct NetworkCase {
    std::string name;
    std::string listen;  // the simulator's --listen, port 0
    std::vector<std::string> simOptions;
    std::vector<std::string> args;  // after -p ADDRESS
    // Compared with an optional result, so a command that yields no exit status also fails the
    // comparison.
    int exitCode;
    // A substring, not the whole of stdout; an empty one matches whatever was printed. The same
    // goes for errHas on stderr.
    std::string outHas;
    std::string errHas;
    friend void PrintTo(const NetworkCase& c, std::ostream* os) { *os << c.name; }
};

// Carries the parameter type and no state. The plain TESTs below share its name but do not use it.
class CtlOnNetwork : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(CtlOnNetwork, EndsWithItsStatus) {
    const NetworkCase& c = GetParam();
    // The five fixed measurements come back in this order in the csv rows that the table expects.
    // The case's own options follow them.
    std::vector<std::string> options = {"--listen", c.listen, "--measurements",
                                        "500,600,22,45,1013"};
    options.insert(options.end(), c.simOptions.begin(), c.simOptions.end());
    LoggedSim sim(options);
    ASSERT_TRUE(sim.ok());
    std::vector<std::string> args = {"-p", sim.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = RunCtl(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Network, CtlOnNetwork,
    ::testing::Values(NetworkCase{"GatewayRead",
                                  "tcp://127.0.0.1:0",
                                  {},
                                  {"-f", "csv", "read"},
                                  0,
                                  ",1,500,600,22,45,1013\n",
                                  ""},
                      NetworkCase{"GatewayReadOverIpv6",
                                  "tcp://[::1]:0",
                                  {},
                                  {"-f", "csv", "read"},
                                  0,
                                  ",1,500,600,22,45,1013\n",
                                  ""},
                      NetworkCase{"GatewayParamSetReadsBack",
                                  "tcp://127.0.0.1:0",
                                  {},
                                  {"-f", "json", "param", "set", "0", "1.2345"},
                                  0,
                                  "{\"row\":0,\"value\":1.2345}",
                                  ""},
                      NetworkCase{"GatewayScanFindsTheBus",
                                  "tcp://127.0.0.1:0",
                                  {"--address", "2,5"},
                                  {"-f", "csv", "scan", "--first", "1", "--last", "6"},
                                  0,
                                  "station\n2\n5\n",
                                  ""},
                      NetworkCase{"GatewayPollCount",
                                  "tcp://127.0.0.1:0",
                                  {},
                                  {"-f", "csv", "poll", "-i", "10", "-n", "3"},
                                  0,
                                  ",1,500,600,22,45,1013\n",
                                  ""},
                      NetworkCase{"GatewayOtherTransactionIsABadReply",
                                  "tcp://127.0.0.1:0",
                                  {"--bad-crc-every", "1"},
                                  {"read"},
                                  76,
                                  "",
                                  "事务号不符"},
                      NetworkCase{"GatewayOtherUnitIsABadReply",
                                  "tcp://127.0.0.1:0",
                                  {"--wrong-station-every", "1"},
                                  {"read"},
                                  76,
                                  "",
                                  "站号不符"},
                      NetworkCase{"GatewaySilenceIsATimeout",
                                  "tcp://127.0.0.1:0",
                                  {"--drop-every", "1"},
                                  {"-t", "100", "read"},
                                  75,
                                  "",
                                  "，来自 --port；共发送 2 次）"},
                      NetworkCase{"GatewayTargetFailedIsAnException",
                                  "tcp://127.0.0.1:0",
                                  {"--absent-unit-exception"},
                                  {"-f", "json", "--station", "9", "read"},
                                  69,
                                  "",
                                  "\"code\":11"},
                      NetworkCase{"DeviceServerRead",
                                  "rtu+tcp://127.0.0.1:0",
                                  {},
                                  {"-f", "csv", "read"},
                                  0,
                                  ",1,500,600,22,45,1013\n",
                                  ""},
                      NetworkCase{"DeviceServerBadCheckCode",
                                  "rtu+tcp://[::1]:0",
                                  {"--bad-crc-every", "1"},
                                  {"read"},
                                  76,
                                  "",
                                  "校验码错误"},
                      NetworkCase{"DeviceServerAddressSet",
                                  "rtu+tcp://127.0.0.1:0",
                                  {},
                                  {"address", "set", "7"},
                                  0,
                                  "站号 7",
                                  ""}),
    [](const auto& info) { return info.param.name; });

// A port that nothing listens at: one the system gave out and took back.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so sin_port is 0 and bind lets the system choose a port. getsockname then overwrites
    // the struct with the port chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Passed to bind by value, then to getsockname by pointer, which reads it as the room
    // available and writes back the length used.
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    // The port is stored in network byte order. Without the swap, 8080 (1F90 hex) would read as
    // 36895 (901F hex) on a little-endian machine.
    return ntohs(address.sin_port);
}

TEST(CtlOnNetwork, ARefusedConnectionIsAPortErrorNamingHostAndPort) {
    const std::string port = std::to_string(FreePort());
    for (const std::string& url :
         {"tcp://127.0.0.1:" + port, "tcp://[::1]:" + port, "rtu+tcp://127.0.0.1:" + port}) {
        const CommandResult r = RunCtl({"-p", url, "-f", "json", "read"});
        // A connection that fails is 74, unlike the 75 of a station that stays silent once
        // connected.
        EXPECT_EQ(r.exitCode, 74) << url;
        EXPECT_NE(r.err.find("\"category\":\"port\""), std::string::npos) << r.err;
        // The message must repeat the address as typed, scheme and IPv6 brackets included.
        EXPECT_NE(r.err.find("无法连接 " + url + "：连接被拒绝"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

// One connect that gets no answer. The scheme is kept apart from the host and port because the
// listener's address is known only when the test runs.
struct UnansweredCase {
    std::string name;
    std::string scheme;
    bool ipv6;
    std::vector<std::string> args;  // before the command
    std::string waited;             // the time the message names
    friend void PrintTo(const UnansweredCase& c, std::ostream* os) { *os << c.name; }
};

// A host that never answers the connect: the command gives up after the connect timeout and
// says where it tried and how long it waited; nothing goes to stdout.
class CtlOnAnUnansweredPort : public ::testing::TestWithParam<UnansweredCase> {};

TEST_P(CtlOnAnUnansweredPort, IsAPortErrorNamingHostPortAndTheTimeout) {
    const UnansweredCase& c = GetParam();
    // Has to outlive the command, since it is what keeps the connect waiting.
    UnansweredListener dead(c.ipv6);
    ASSERT_TRUE(dead.ok());
    const std::string url = c.scheme + dead.address();
    std::vector<std::string> args = {"-p", url, "-f", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("read");
    const CommandResult r = RunCtl(args);
    // Stops the test here when there is no exit status, because the next line dereferences it.
    ASSERT_TRUE(r.exitCode) << "still waiting: " << r.err;
    EXPECT_EQ(*r.exitCode, 74) << r.err;
    EXPECT_NE(r.err.find("\"category\":\"port\""), std::string::npos) << r.err;
    // Ends at the colon; the time waited is looked for separately below.
    EXPECT_NE(r.err.find("无法连接 " + url + "："), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.waited), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// The first case gives no option and so pins the default of 3000 ms. "0250" must be reported as
// 250 ms: the leading zero does not make it octal, which would be 168.
INSTANTIATE_TEST_SUITE_P(
    Network, CtlOnAnUnansweredPort,
    ::testing::Values(
        UnansweredCase{"GatewayByDefault", "tcp://", false, {}, "3000 ms"},
        UnansweredCase{"GatewayGivenTime", "tcp://", false, {"--connect-timeout", "200"}, "200 ms"},
        UnansweredCase{"GatewayOverIpv6", "tcp://", true, {"--connect-timeout", "0250"}, "250 ms"},
        UnansweredCase{
            "DeviceServer", "rtu+tcp://", false, {"--connect-timeout", "300"}, "300 ms"}),
    [](const auto& info) { return info.param.name; });

// No simulator runs here. Status 64 rather than 74 shows that the address was rejected as written,
// not after a failed connect.
TEST(CtlOnNetwork, APortWrittenWrongIsAUsageErrorBeforeAnythingIsSent) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"rtu+tcp://127.0.0.1", "未给端口"},
        {"tcp://::1:502", "主机名无效（IPv6 地址须加方括号"},
        {"udp://127.0.0.1:502", "应为 tcp://主机:端口"},
        {"tcp://127.0.0.1:70000", "端口应为 1..65535"},
    };
    for (const auto& [url, why] : cases) {
        const CommandResult r = RunCtl({"-p", url, "read"});
        EXPECT_EQ(r.exitCode, 64) << url;
        EXPECT_NE(r.err.find("网络端口 " + url + " 无效：" + why), std::string::npos) << r.err;
    }
}

// poll back to back sends the next request before it writes the last reading: with its output
// held full (a reader that has stopped), the second request still reaches the station, and
// once the reader takes the output every reading is there.
TEST(CtlOnNetwork, PollBackToBackSendsTheNextRequestBeforeItWritesTheLastReading) {
    LoggedSim sim({"--listen", "tcp://127.0.0.1:0", "--measurements", "500,600,22,45,1013"});
    ASSERT_TRUE(sim.ok());
    int out[2];
    // Close-on-exec keeps both original descriptors out of the child; the copy made by dup2 for
    // its stdout does not carry the flag.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    // Shrinks the pipe so that little filler is needed. The kernel may round the size up, so the
    // loop below counts what it really wrote.
    ASSERT_GT(::fcntl(out[1], F_SETPIPE_SZ, 4096), 0);
    // Lets the filling loop end with EAGAIN once the pipe is full, where a blocking write would
    // hang the test.
    ASSERT_EQ(::fcntl(out[1], F_SETFL, O_NONBLOCK), 0);
    const std::string fill(4096, 'x');
    std::size_t filled = 0;
    for (ssize_t n; (n = ::write(out[1], fill.data(), fill.size())) > 0;) {
        filled += static_cast<std::size_t>(n);
    }
    // Any other error would mean that the loop stopped before the pipe was full.
    ASSERT_EQ(errno, EAGAIN);
    // The flag belongs to the open pipe end, which the child's stdout shares. Left set, the
    // child's write would fail with EAGAIN instead of waiting.
    ASSERT_EQ(::fcntl(out[1], F_SETFL, 0), 0);  // kt7604ctl writes as to any blocking pipe

    const std::vector<std::string> args =
        CtlArgv({"-p", sim.path(), "-f", "json", "poll", "-i", "0", "-n", "3"});
    // Holds pointers into args, so args must stay alive and unchanged until the spawn. The list
    // ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed straight after this. While it stayed open, the reading loop
    // below would never see end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // posix_spawn returns its error number directly. It is checked after the cleanup because a
    // failed ASSERT leaves the function.
    ASSERT_EQ(spawned, 0);

    // The second request's transaction is 2.
    EXPECT_TRUE(sim.WaitForLogged("rx 00 02 00 00 00 06 01 03 00 00 00 05"));

    // Draining starts only now. Until this point nobody has read from the pipe, so a second
    // request in the log cannot have waited for the first reading to be written.
    std::string written;
    // One deadline for the whole drain: each turn polls for the time that remains, so a slow
    // trickle of output cannot extend it.
    const Clock::time_point deadline = Clock::now() + kCtlEnds;
    for (char buffer[4096];;) {
        pollfd readable{out[0], POLLIN, 0};
        if (::poll(&readable, 1, MillisUntil(deadline)) <= 0) {
            break;
        }
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // Zero is end of file, reached when the child has closed its stdout, normally by exiting.
        if (n <= 0) {
            break;
        }
        written.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // Waited for after the drain, since a child blocked on the full pipe could not exit. The read
    // end is closed by then, so a late write fails instead of blocking.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Guards the substr calls below, which throw if the start lies past the end.
    ASSERT_GE(written.size(), filled);
    // Skips the filler, which comes out of the pipe ahead of the program's output.
    const std::vector<nlohmann::json> readings = JsonLines(written.substr(filled));
    ASSERT_EQ(readings.size(), 3u) << written.substr(filled);
    for (const nlohmann::json& r : readings) {
        EXPECT_EQ(r.at("illuminance_lx"), 500);
        EXPECT_EQ(r.at("pressure_hpa"), 1013);
    }
}

}  // namespace
}  // namespace kt7604::testing
