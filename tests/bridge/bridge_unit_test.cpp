// The systemd unit in the tree, as systemd itself reads it: with ExecStart pointed at the
// built program, `systemd-analyze verify` finds nothing to say (an unknown key or a bad value
// is a warning there, not an error, so its output must be empty). And what it runs: the
// bridge on its configuration file, no secret on the command line, in the dialout group.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kt7604::testing
