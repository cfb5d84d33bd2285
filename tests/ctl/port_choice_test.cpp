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

struct Case {
    std::string name;
    std::optional<std::string> port;
    std::optional<int> baud;
    std::optional<std::string> commSet;  // the file's content; nullopt: no file
    std::string device;                  // expected; empty when an error is expected
    int baudOut = 0;
    ExitCode error = kExitOk;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

const std::map<std::string, std::string> kEnvironment = {{"KT7604_COM4", "/dev/ttyUSB7"}};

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
    testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "comm.set";
    if (c.commSet) {
        std::ofstream(file, std::ios::binary) << *c.commSet;
    }
    const auto env = [](const std::string& name) -> std::optional<std::string> {
        const auto it = kEnvironment.find(name);
        return it == kEnvironment.end() ? std::nullopt : std::optional(it->second);
    };
    const auto chosen = ChoosePort(c.port, c.baud, file, env);
    if (c.error != kExitOk) {
        ASSERT_TRUE(std::holds_alternative<PortChoiceError>(chosen));
        EXPECT_EQ(std::get<PortChoiceError>(chosen).code, c.error);
        EXPECT_FALSE(std::get<PortChoiceError>(chosen).message.empty());
        return;
    }
    ASSERT_TRUE(std::holds_alternative<PortChoice>(chosen))
        << std::get<PortChoiceError>(chosen).message;
    EXPECT_EQ(std::get<PortChoice>(chosen).device, c.device);
    EXPECT_EQ(std::get<PortChoice>(chosen).baud, c.baudOut);
}

INSTANTIATE_TEST_SUITE_P(Ports, PortChoiceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604::ctl
