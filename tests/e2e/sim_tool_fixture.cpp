/*
 * Runs the whole tool against a simulated sensor and compares what the window shows with what the
 * simulator served or logged. StartWithSim brings up the simulator, writes comm.set, maps the port
 * and starts the tool; the helpers that read the boxes, the log or the port events need it to have
 * run. UploadingSimState is the exception, since its file is meant for the simulator's options.
 * Expected bytes come from the simulator's log or from WithCrc, in the same hex text that the
 * window is checked against.
 */
#include "tests/e2e/sim_tool_fixture.h"

#include <QPlainTextEdit>
#include <algorithm>

#include "sim/frame.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scripted_port.h"

namespace kt7604::testing {

void SimToolTest::StartWithSim(std::vector<std::string> simOptions) {
    std::string served;
    for (const std::string& value : kServed) {
        // A comma goes before each value but the first, giving 500,600,22,45,1013.
        served += (served.empty() ? "" : ",") + value;
    }
    simOptions.insert(simOptions.begin(), {"--measurements", served});
    sim = std::make_unique<LoggedSim>(std::move(simOptions));
    ASSERT_TRUE(sim->ok()) << "kt7604-sim did not start";
    // The file and the mapping have to be in place before StartTool, which reads the one and opens
    // the other at once.
    WriteFile(SettingsFile(), "4,9600\r\n");
    MapPort(kPort, sim->path());
    StartTool();
    ASSERT_TRUE(tool().port().PortOpen());
    ASSERT_TRUE(messages.empty()) << messages.front().text;
}

std::filesystem::path SimToolTest::UploadingSimState() {
    const std::filesystem::path state = dir.path() / "sim.state";
    WriteFile(state,
              "address=1\nrow0=10000\nrow1=2\nrow2=1\nrow3=500\nrow4=500\nrow5=500\nrow6=500\n"
              "row7=500\n");
    return state;
}

bool SimToolTest::WaitFor(const std::function<bool()>& done) {
    return WaitUntil(done, kArrives);
}

std::vector<std::uint8_t> SimToolTest::Received() {
    return Bytes(Text("txtState"));
}

std::vector<std::string> SimToolTest::Values() {
    std::vector<std::string> values;
    for (int k = 0; k < 5; ++k) {
        values.push_back(Text(QStringLiteral("txtValue(%1)").arg(k)));
    }
    return values;
}

bool SimToolTest::ValuesBlack(int count) {
    for (int k = 0; k < count; ++k) {
        if (TextColor(QStringLiteral("txtValue(%1)").arg(k)) != QColor(Qt::black)) {
            return false;
        }
    }
    return true;
}

::testing::AssertionResult SimToolTest::ShowsValues(const std::vector<std::string>& wanted,
                                                    int decoded) {
    // Read once, so the texts compared are also the ones the failure prints.
    const std::vector<std::string> shown = Values();
    if (shown != wanted) {
        std::string text = "the boxes should show";
        for (const std::string& v : wanted) {
            text += " [" + v + "]";
        }
        text += " but show";
        for (const std::string& v : shown) {
            text += " [" + v + "]";
        }
        return ::testing::AssertionFailure() << text;
    }
    // Colour is looked at only when the texts agree, and boxes from index `decoded` on may have
    // any colour.
    if (!ValuesBlack(decoded)) {
        return ::testing::AssertionFailure() << "a decoded value is not black";
    }
    return ::testing::AssertionSuccess();
}

void SimToolTest::RecordNotifications() {
    // The wiring's own handler, then what it showed: each notification replaces txtState.
    tool().port().SetOnComm([this] {
        tool().Receive();
        if (tool().port().CommEvent() == SerialPort::kEvReceive) {
            notifications.push_back(Text("txtState"));
        }
    });
}

std::vector<std::string> SimToolTest::LoggedSince(std::size_t mark, std::string_view tag) {
    const std::vector<SimLogEntry> log = sim->Log();
    std::vector<std::string> texts;
    // `mark` is an index into the log, so a log size noted earlier skips what was there by then; a
    // mark at or past the end gives an empty list.
    for (std::size_t i = mark; i < log.size(); ++i) {
        if (log[i].tag == tag) {
            texts.push_back(log[i].text);
        }
    }
    return texts;
}

bool IsOneOf(const std::string& received, const std::vector<std::string>& writes) {
    // Drops the blank in front, so " 01 03" is looked up as "01 03". An empty text is taken from
    // position 0, because substr(1) on it would throw.
    return std::find(writes.begin(), writes.end(), received.substr(received.empty() ? 0 : 1)) !=
           writes.end();
}

std::string WithCrc(std::initializer_list<std::uint8_t> bytes) {
    sim::Frame frame(bytes);
    AppendCheckCode(frame);
    return Hex(frame);
}

}  // namespace kt7604::testing
