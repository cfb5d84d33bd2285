// The window and kt7604ctl on one line, each naming it otherwise (the device, or a link to it
// as /dev/serial/by-id/... is): the one that comes second is refused and told who holds it.
// The window keeps its message as it is and names the holder on the line under it.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/logged_sim.h"
#include "tests/e2e/tool_fixture.h"
#include "tests/support/scoped_env.h"
#include "window_engine/messages.h"

namespace kt7604::testing {
namespace {

struct SharedLine {
    const char* name;
    bool ctlUsesLink;  // the window the other name
    friend void PrintTo(const SharedLine& c, std::ostream* os) { *os << c.name; }
};

class WindowLineClaim : public ToolFixture, public ::testing::WithParamInterface<SharedLine> {
protected:
    TempDir locks;
    ScopedEnv lockDir{"KT7604_LOCK_DIR", locks.path().string()};
};

TEST_P(WindowLineClaim, TheSecondIsRefusedAndToldWhoHoldsTheLine) {
    LoggedSim sim;
    ASSERT_TRUE(sim.ok());
    const std::string link = (dir.path() / "usb-FTDI_FT232R_A10K1234-if00-port0").string();
    std::filesystem::create_symlink(sim.path(), link);
    const std::string ctlPort = GetParam().ctlUsesLink ? link : sim.path();
    const std::string windowPort = GetParam().ctlUsesLink ? sim.path() : link;

    // kt7604ctl first: the window's query finds the port closed and says who has it.
    auto ctl = std::make_unique<ChildProcess>(CtlArgv({"-p", ctlPort, "poll", "-i", "200"}));
    ASSERT_TRUE(ctl->ReadLine(kCtlEnds).has_value()) << ctl->err();
    WriteFile(SettingsFile(), "4,9600\r\n");
    MapPort(4, windowPort);
    StartTool();
    EXPECT_FALSE(tool().port().PortOpen());
    Click("comDoOnce");
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{msg::kPortError});
    EXPECT_EQ(messages[0].detail, "串口 " + windowPort + " 已被 kt7604ctl（进程 " +
                                      std::to_string(ctl->pid()) + "）占用");
    EXPECT_EQ(FrontLamp(), "imgNotConnected");

    // Killed, it leaves the line free at once: the port picked again opens.
    ASSERT_TRUE(ctl->Signal(SIGKILL));
    ASSERT_TRUE(ctl->Wait(kCtlEnds).has_value());
    ctl.reset();
    Pick("Combo1", 3);
    ASSERT_TRUE(tool().port().PortOpen());

    // Now the window holds it, under its own name.
    const CommandResult refused = RunCtlUnder("C", {"-p", ctlPort, "read"});
    EXPECT_EQ(refused.exitCode, 74);
    EXPECT_EQ(refused.err, "kt7604ctl: cannot open serial port " + ctlPort + ": held by " +
                               program_invocation_short_name + " (process " +
                               std::to_string(::getpid()) + ")\n");

    // Closed, it lets the line go.
    tool().port().SetPortOpen(false);
    const CommandResult after = RunCtlUnder("C", {"-p", ctlPort, "read"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
}

INSTANTIATE_TEST_SUITE_P(Namings, WindowLineClaim,
                         ::testing::Values(SharedLine{"CtlByLinkWindowByDevice", true},
                                           SharedLine{"CtlByDeviceWindowByLink", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::testing
