// kt7604ctl against a line another program holds, named otherwise than the holder named it:
// refused with the port's exit status, the holder named with its process, in both languages
// and as the JSON error; free again the moment the holder is killed.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/logged_sim.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

struct HeldCase {
    std::string name;
    bool holderUsesLink;
    bool loserUsesLink;
    std::string lang;
    bool json;
    // The message (text: the line on stderr, without its newline); {port} the loser's name,
    // {pid} the holder's process.
    std::string expected;
    friend void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }
};

std::string Filled(std::string text, const std::string& port, const std::string& pid) {
    for (const auto& [mark, value] : {std::pair{"{port}", port}, std::pair{"{pid}", pid}}) {
        const std::string m(mark);
        for (std::size_t at = text.find(m); at != std::string::npos; at = text.find(m)) {
            text.replace(at, m.size(), value);
        }
    }
    return text;
}

class CtlLineClaim : public ::testing::TestWithParam<HeldCase> {
protected:
    TempDir dir;
    TempDir locks;
    ScopedEnv lockDir{"KT7604_LOCK_DIR", locks.path().string()};
};

TEST_P(CtlLineClaim, AHeldLineIsRefusedNamingItsHolderAndFreedByItsDeath) {
    const HeldCase& c = GetParam();
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    const std::filesystem::path link = dir.path() / "usb-FTDI_FT232R_A10K1234-if00-port0";
    std::filesystem::create_symlink(sim.path(), link);
    ChildProcess holder(
        CtlArgv({"-p", c.holderUsesLink ? link.string() : sim.path(), "poll", "-i", "200"}));
    ASSERT_TRUE(holder.ReadLine(kCtlEnds).has_value()) << holder.err();  // it has the line

    const std::string port = c.loserUsesLink ? link.string() : sim.path();
    std::vector<std::string> args = {"-p", port};
    if (c.json) {
        args.insert(args.end(), {"-f", "json"});
    }
    args.push_back("read");
    const CommandResult refused = RunCtlUnder(c.lang, args);
    EXPECT_EQ(refused.exitCode, 74);
    const std::string message = Filled(c.expected, port, std::to_string(holder.pid()));
    if (c.json) {
        const nlohmann::json error = nlohmann::json::parse(refused.err)["error"];
        EXPECT_EQ(error["category"], "port");
        EXPECT_EQ(error["message"], message);
    } else {
        EXPECT_EQ(refused.err, message + "\n");
    }

    ASSERT_TRUE(holder.Signal(SIGKILL));
    ASSERT_TRUE(holder.Wait(kCtlEnds).has_value());
    const CommandResult next = RunCtlUnder(c.lang, {"-p", port, "read"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
}

INSTANTIATE_TEST_SUITE_P(
    Namings, CtlLineClaim,
    ::testing::Values(
        HeldCase{"LinkHeldDeviceAskedChinese", true, false, "zh_CN.UTF-8", false,
                 "kt7604ctl：无法打开串口 {port}：串口已被 kt7604ctl（进程 {pid}）占用"},
        HeldCase{"DeviceHeldLinkAskedEnglish", false, true, "C", false,
                 "kt7604ctl: cannot open serial port {port}: held by kt7604ctl (process {pid})"},
        HeldCase{"SameNameJson", false, false, "C", true,
                 "cannot open serial port {port}: held by kt7604ctl (process {pid})"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604::testing
