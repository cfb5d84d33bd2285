// Which device and rate kt7604ctl opens: --port as the window's users name ports, --baud,
// and comm.set for what is not given.

#include "ctl/port_choice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include "tests/support/temp_dir.h"

namespace kt7604::ctl {
namespace {

// One call of ChoosePort. For `port` and `baud`, nullopt means the option was not given, which is
// what sends the choice to comm.set.
struct Case {
    std::string name;
    std::optional<std::string> port;
    std::optional<int> baud;
    std::optional<std::string> commSet;  // the file's content; nullopt: no file
    std::string device;                  // expected; empty when an error is expected
    int baudOut = 0;
    // Success is the default, so only failing cases spell out a code. Their `device` and `baudOut`
    // are fillers that the test does not compare.
    ExitCode error = kExitOk;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Maps COM4 alone, so every other number falls back to its built-in device: port 2 becomes
// /dev/ttyS1, one less than the number.
const std::map<std::string, std::string> kEnvironment = {{"KT7604_COM4", "/dev/ttyUSB7"}};

// Given options win over comm.set one by one: with --baud 38400 and a file of "4,9600", the port
// comes from the file and the rate does not. A rate of 9600 is used when neither supplies one, or
// when the file says 0. The error code tells the source apart: a port given out of range, like 0
// or COM256, is a usage error, while an absent, malformed or non-standard comm.set is a
// configuration error.
const std::vector<Case> kCases = {
    {"NumberMappedByVariable", "4", 9600, std::nullopt, "/dev/ttyUSB7", 9600},
    {"ComNameMappedByVariable", "COM4", 19200, std::nullopt, "/dev/ttyUSB7", 19200},
    {"ComNameAnyCase", "com4", 9600, std::nullopt, "/dev/ttyUSB7", 9600},
    {"NumberWithoutVariable", "2", 9600, std::nullopt, "/dev/ttyS1", 9600},
    {"DevicePath", "/dev/pts/3", 4800, std::nullopt, "/dev/pts/3", 4800},
    {"PortAloneRunsAt9600WithoutCommSet", "/dev/pts/3", std::nullopt, std::nullopt, "/dev/pts/3",
     9600},
    {"PortAloneTakesTheRateOfCommSet", "/dev/pts/3", std::nullopt, "1,19200\r\n", "/dev/pts/3",
     19200},
    {"BaudAloneTakesThePortOfCommSet", std::nullopt, 38400, "4,9600\r\n", "/dev/ttyUSB7", 38400},
    {"BothFromCommSet", std::nullopt, std::nullopt, "4,4800\r\n", "/dev/ttyUSB7", 4800},
    {"CommSetRateZeroIs9600", std::nullopt, std::nullopt, "4,0\r\n", "/dev/ttyUSB7", 9600},
    {"CommSetAsAPersonEditsIt", std::nullopt, std::nullopt, " 4 9600 \n", "/dev/ttyUSB7", 9600},
    {"PortZeroIsUsage", "0", 9600, std::nullopt, "", 0, kExitUsage},
    {"Com256IsUsage", "COM256", 9600, std::nullopt, "", 0, kExitUsage},
    {"NoPortNoCommSetIsConfig", std::nullopt, 9600, std::nullopt, "", 0, kExitConfig},
    {"MalformedCommSetIsConfig", std::nullopt, std::nullopt, "4,9600,1\r\n", "", 0, kExitConfig},
    {"CommSetRateNotStandardIsConfig", std::nullopt, std::nullopt, "4,9601\r\n", "", 0,
     kExitConfig},
};

class PortChoiceTest : public ::testing::TestWithParam<Case> {};

TEST_P(PortChoiceTest, DeviceAndRate) {
    const Case& c = GetParam();
    // A fresh directory per case, so "no file" really means none and no case sees another's
    // comm.set.
    testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "comm.set";
    if (c.commSet) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before ChoosePort reads the file. Binary mode keeps the line endings exactly as the case
        // gives them.
        std::ofstream(file, std::ios::binary) << *c.commSet;
    }
    // Stands in for the process environment, so variables set on the machine running the tests
    // cannot change the outcome.
    const auto env = [](const std::string& name) -> std::optional<std::string> {
        const auto it = kEnvironment.find(name);
        return it == kEnvironment.end() ? std::nullopt : std::optional(it->second);
    };
    const auto chosen = ChoosePort(c.port, c.baud, file, env);
    // Failing cases end here. Only the code is pinned; the message may be reworded as long as it
    // is not empty.
    if (c.error != kExitOk) {
        ASSERT_TRUE(std::holds_alternative<PortChoiceError>(chosen));
        EXPECT_EQ(std::get<PortChoiceError>(chosen).code, c.error);
        EXPECT_FALSE(std::get<PortChoiceError>(chosen).message.empty());
        return;
    }
    // The streamed message is evaluated only when the assertion fails. On success the variant
    // holds no PortChoiceError, and std::get would throw.
    ASSERT_TRUE(std::holds_alternative<PortChoice>(chosen))
        << std::get<PortChoiceError>(chosen).message;
    EXPECT_EQ(std::get<PortChoice>(chosen).device, c.device);
    EXPECT_EQ(std::get<PortChoice>(chosen).baud, c.baudOut);
}

INSTANTIATE_TEST_SUITE_P(Ports, PortChoiceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Runs with a comm.set of "1,19200" in place, so a missing port means COM1 and a missing rate
// means 19200.
struct OriginCase {
    std::string name;
    std::optional<std::string> port;
    std::optional<int> baud;
    std::map<std::string, std::string> environment;
    std::string line;  // DescribeLine of the choice; the comm.set lies in HOME/.config/kt7604
    friend void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }
};

class PortOriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(PortOriginTest, TheLineSaysWhereItsDeviceAndRateCameFrom) {
    const OriginCase& c = GetParam();
    testing::TempDir dir;
    // The directories have to exist first, as opening an ofstream does not create them.
    std::filesystem::create_directories(dir.path() / ".config" / "kt7604");
    const std::filesystem::path file = dir.path() / ".config" / "kt7604" / "comm.set";
    std::ofstream(file, std::ios::binary) << "1,19200\r\n";
    // A copy, since the parameter is const and HOME has to be added to it.
    std::map<std::string, std::string> environment = c.environment;
    // HOME points at the temporary directory, so the file lies below it and the expected line can
    // show the path as ~/.config/kt7604/comm.set, whatever the directory's real name.
    environment["HOME"] = dir.path().string();
    const auto env = [&](const std::string& name) -> std::optional<std::string> {
        const auto it = environment.find(name);
        return it == environment.end() ? std::nullopt : std::optional(it->second);
    };
    const auto chosen = ChoosePort(c.port, c.baud, file, env);
    ASSERT_TRUE(std::holds_alternative<PortChoice>(chosen));
    EXPECT_EQ(DescribeLine(std::get<PortChoice>(chosen)), c.line);
}

// When port and rate share the file as their source, it is named once; when they differ, the
// rate's source gets its own clause. A COM number also explains its device, by the variable if one
// is set and otherwise by the default, as in COM4 being /dev/ttyS3. A path needs no such note. The
// port is echoed as typed, so "4" and "COM4" read differently after --port.
INSTANTIATE_TEST_SUITE_P(
    Ports, PortOriginTest,
    ::testing::Values(
        OriginCase{"AllFromCommSet",
                   std::nullopt,
                   std::nullopt,
                   {},
                   "/dev/ttyS0，19200 波特，来自 ~/.config/kt7604/comm.set"},
        OriginCase{
            "CommSetPortMappedByTheVariable",
            std::nullopt,
            std::nullopt,
            {{"KT7604_COM1", "/dev/ttyUSB3"}},
            "/dev/ttyUSB3，19200 波特，来自 ~/.config/kt7604/comm.set（COM1 由 KT7604_COM1 指定）"},
        OriginCase{"CommSetPortAndGivenRate",
                   std::nullopt,
                   4800,
                   {},
                   "/dev/ttyS0，4800 波特，来自 ~/.config/kt7604/comm.set，波特率来自 --baud"},
        OriginCase{"PathAndRateGiven",
                   "/dev/pts/3",
                   9600,
                   {},
                   "/dev/pts/3，9600 波特，来自 --port 和 --baud"},
        OriginCase{"PathGivenRateFromCommSet",
                   "/dev/pts/3",
                   std::nullopt,
                   {},
                   "/dev/pts/3，19200 波特，来自 --port，波特率来自 ~/.config/kt7604/comm.set"},
        OriginCase{"NumberGiven",
                   "4",
                   9600,
                   {},
                   "/dev/ttyS3，9600 波特，来自 --port 4（COM4 即 /dev/ttyS3）和 --baud"},
        OriginCase{
            "ComNameMappedByTheVariable",
            "COM4",
            9600,
            {{"KT7604_COM4", "/dev/ttyUSB0"}},
            "/dev/ttyUSB0，9600 波特，来自 --port COM4（COM4 由 KT7604_COM4 指定）和 --baud"}),
    [](const auto& info) { return info.param.name; });

TEST(MissingPortHint, SaysWhatTheNumberMapsToTheVariableAndWhatThereIs) {
    // No variable is ever set, so 4 falls back to /dev/ttyS3 and the hint has a mapping to
    // explain.
    const auto env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    // With both port and rate given, the absent comm.set is no error, so the choice succeeds.
    const auto chosen = ChoosePort("4", 9600, "/nonexistent/comm.set", env);
    ASSERT_TRUE(std::holds_alternative<PortChoice>(chosen));
    const PortChoice& port = std::get<PortChoice>(chosen);
    // The devices are listed in the order passed in, joined by 、.
    EXPECT_EQ(MissingPortHint(port, {"/dev/serial/by-id/usb-FTDI_1-if00-port0", "/dev/ttyUSB0"}),
              "COM4 对应 /dev/ttyS3；可用环境变量 KT7604_COM4 指定其他设备（如 "
              "KT7604_COM4=/dev/ttyUSB0），或用 --port 直接给出设备路径；本机现有的串口设备："
              "/dev/serial/by-id/usb-FTDI_1-if00-port0、/dev/ttyUSB0");
    // With no devices only the last clause changes, to a question about the USB converter; the
    // mapping and the example variable stay.
    EXPECT_EQ(MissingPortHint(port, {}),
              "COM4 对应 /dev/ttyS3；可用环境变量 KT7604_COM4 指定其他设备（如 "
              "KT7604_COM4=/dev/ttyUSB0），或用 --port 直接给出设备路径；"
              "本机没有找到串口设备（USB 转换器是否已插好？）");
    // A path involves no COM number, so the hint leaves out the mapping and the variable and only
    // lists the devices present.
    const auto byPath = ChoosePort("/dev/ttyUSB9", 9600, "/nonexistent/comm.set", env);
    EXPECT_EQ(MissingPortHint(std::get<PortChoice>(byPath), {"/dev/ttyUSB0"}),
              "本机现有的串口设备：/dev/ttyUSB0");
}

}  // namespace
}  // namespace kt7604::ctl
