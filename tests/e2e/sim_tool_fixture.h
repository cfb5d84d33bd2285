#pragma once
// The whole tool on the simulated sensor: port 4 maps to the simulator's pseudo-terminal and
// comm.set names port 4 at 9600 baud, so the tool opens it at start-up.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/logged_sim.h"
#include "tests/e2e/tool_fixture.h"

namespace kt7604::testing {

class SimToolTest : public ToolFixture {
protected:
    static constexpr int kPort = 4;

    // What the simulator is told to serve in registers 0..4 (--measurements), as the value
    // boxes show it, and its reply to the tool's default query (station 1, five registers).
    static inline const std::vector<std::string> kServed = {"500", "600", "22", "45", "1013"};
    static constexpr const char* kServedReply = "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 02 D6";

    // Starts a simulator serving kServed with these options and the tool on it; fails the test
    // when either does not come up with the port open.
    void StartWithSim(std::vector<std::string> simOptions = {});

    // Runs the event loop until done() holds; false after kArrives.
    static bool WaitFor(const std::function<bool()>& done);

    // The bytes txtState shows.
    std::vector<std::uint8_t> Received();
    // txtValue(0..4) and whether each is painted black.
    std::vector<std::string> Values();
    bool ValuesBlack(int count);
    // Whether txtValue(0..4) show `wanted`, the first `decoded` of them in black.
    ::testing::AssertionResult ShowsValues(const std::vector<std::string>& wanted, int decoded = 5);

    int RxEvents() { return tool().state().rxEventCount; }

    // From now on, the received text of every receive notification goes to `notifications`.
    void RecordNotifications();

    // Log entries after `mark` with this tag.
    std::vector<std::string> LoggedSince(std::size_t mark, std::string_view tag);

    // A simulator state file (for --state) whose station already pushes a data frame every
    // 100 ms: communication mode 2, upload interval 1, everything else at its default.
    std::filesystem::path UploadingSimState();

    std::unique_ptr<LoggedSim> sim;
    std::vector<std::string> notifications;
};

// Whether the received text of a notification (" 01 03 ...") is one of these logged writes.
bool IsOneOf(const std::string& received, const std::vector<std::string>& writes);

// A request or reply with its check code appended, as text: WithCrc({1, 3, 0, 0, 0, 5}) is
// "01 03 00 00 00 05 85 C9". The check code comes from the simulator's own implementation.
std::string WithCrc(std::initializer_list<std::uint8_t> bytes);

}  // namespace kt7604::testing
