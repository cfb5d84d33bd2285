// The systemd unit in the tree, as systemd itself reads it: with ExecStart pointed at the
// built program, `systemd-analyze verify` finds nothing to say (an unknown key or a bad value
// is a warning there, not an error, so its output must be empty). And what it runs: the
// bridge on its configuration file, no secret on the command line, in the dialout group.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/mqtt_peers.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

// The value of `key=` in the unit, empty when absent.
std::string UnitValue(const std::string& unit, const std::string& key) {
    std::istringstream in(unit);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

TEST(BridgeUnit, SystemdReadsItWithoutAWordAndItRunsTheBridgeInTheDialoutGroup) {
    std::ifstream in(KT7604_BRIDGE_UNIT);
    ASSERT_TRUE(in) << KT7604_BRIDGE_UNIT;
    const std::string unit((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::string exec = UnitValue(unit, "ExecStart");
    EXPECT_EQ(exec, "/usr/bin/kt7604-bridge --config /etc/kt7604/bridge.toml");
    EXPECT_EQ(exec.find("pass"), std::string::npos) << "a secret on the command line";
    EXPECT_EQ(UnitValue(unit, "SupplementaryGroups"), "dialout");
    EXPECT_EQ(UnitValue(unit, "KillSignal"), "SIGTERM");
    // The spool's default home, which systemd hands over in $STATE_DIRECTORY.
    EXPECT_EQ(UnitValue(unit, "StateDirectory"), "kt7604-bridge");

    TempDir dir;
    std::string local = unit;
    local.replace(local.find("/usr/bin/kt7604-bridge"), 22, KT7604_BRIDGE_PATH);
    const std::filesystem::path file = dir.path() / "kt7604-bridge.service";
    std::ofstream(file) << local;
    const CommandResult verify =
        RunCommand({"/usr/bin/systemd-analyze", "verify", file.string()}, kArrives);
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_EQ(verify.out + verify.err, "");

    // The check is not deaf: a misspelt key in the same unit is reported.
    std::string misspelt = local;
    misspelt.replace(misspelt.find("SupplementaryGroups"), 19, "SupplementaryGrups");
    std::ofstream(file) << misspelt;
    const CommandResult bad =
        RunCommand({"/usr/bin/systemd-analyze", "verify", file.string()}, kArrives);
    EXPECT_NE(bad.err.find("SupplementaryGrups"), std::string::npos) << bad.out << bad.err;
}

std::string UnitText() {
    std::ifstream in(KT7604_BRIDGE_UNIT);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(BridgeUnit, IsExposedLittleWithTheSerialDevicesTheNetworkAndTheCredentialsItNeeds) {
    TempDir dir;
    std::string local = UnitText();
    local.replace(local.find("/usr/bin/kt7604-bridge"), 22, KT7604_BRIDGE_PATH);
    const std::filesystem::path file = dir.path() / "kt7604-bridge.service";
    std::ofstream(file) << local;
    const CommandResult security = RunCommand(
        {"/usr/bin/systemd-analyze", "security", "--offline=true", file.string()}, kArrives);
    const std::string all = security.out + security.err;
    const std::string mark = "Overall exposure level for kt7604-bridge.service: ";
    const std::size_t at = all.find(mark);
    ASSERT_NE(at, std::string::npos) << all;
    const double exposure = std::stod(all.substr(at + mark.size()));
    EXPECT_LE(exposure, 2.0) << all;

    // What it must still reach: the serial devices, the network, its secrets.
    const std::string unit = UnitText();
    for (const char* allowed :
         {"DeviceAllow=char-ttyS rw", "DeviceAllow=char-ttyUSB rw", "DeviceAllow=char-ttyACM rw",
          "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX",
          "LoadCredential=kt7604:/etc/kt7604/credentials"}) {
        EXPECT_NE(unit.find(std::string("\n") + allowed + "\n"), std::string::npos) << allowed;
    }
    EXPECT_EQ(unit.find("PrivateNetwork=yes"), std::string::npos);
    EXPECT_EQ(unit.find("PrivateDevices=yes"), std::string::npos);
}

TEST(BridgeUnderTheJournal, EachLineBeginsWithItsPriorityAndCarriesNoTimeOfItsOwn) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "bridge.toml";
    std::ofstream(file) << "log_level = \"warning\"\n[broker]\nport = " << FreePort()
                        << "\nspool = false\n[[line]]\nname = \"hall\"\nport = \""
                        << (dir.path() / "absent").string()
                        << "\"\n[[line.station]]\naddress = 1\n";
    ChildProcess bridge(
        {"/usr/bin/env", "JOURNAL_STREAM=8:1234", KT7604_BRIDGE_PATH, "--config", file.string()});
    // The device that is not there and the broker that does not answer: two warnings.
    std::size_t warnings = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + kArrives;
         warnings < 2 && std::chrono::steady_clock::now() < deadline;) {
        bridge.Wait(std::chrono::milliseconds(50));
        bridge.CollectAvailable();
        warnings = 0;
        for (std::size_t p = bridge.err().find("<4>"); p != std::string::npos;
             p = bridge.err().find("<4>", p + 1)) {
            ++warnings;
        }
    }
    ASSERT_TRUE(bridge.Signal(SIGTERM));
    ASSERT_TRUE(bridge.Wait(kArrives));
    std::istringstream lines(bridge.err());
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_GE(line.size(), 3U);
        EXPECT_TRUE(line.starts_with("<3>") || line.starts_with("<4>")) << line;
        EXPECT_FALSE(line.substr(3).starts_with("20")) << "a time of its own: " << line;
    }
    EXPECT_GE(count, 2U) << bridge.err();
    EXPECT_EQ(bridge.err().find("starting"), std::string::npos) << "an info line passed";
}

}  // namespace
}  // namespace kt7604::testing
