// kt7604ctl puts on the line, byte for byte, what the window sends for the same operation:
// the window's own operations run on a plain-data window and a scripted port, and their
// frames are held against what the simulator received from kt7604ctl.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/logged_sim.h"
#include "tests/support/form_fixture.h"
#include "window_engine/data_acquisition.h"
#include "window_engine/device_address.h"
#include "window_engine/device_parameters.h"

namespace kt7604::testing {
namespace {

// Each case pairs a command line for kt7604ctl with a lambda that does the same through the form's
// functions. The test runs the lambda first and turns the frames left in the scripted port into
// hex, then starts a simulator, runs the program against it and compares the simulator's log of
// received frames with that list. Number and order count as well as bytes, so an extra retry or a
// missing read-back fails a case. The form's operations take their input from the window's text
// fields, so a lambda fills these before it calls one.
struct FrameCase {
    std::string name;
    std::vector<std::string> simOptions;
    std::vector<std::string> ctlArgs;
    // Runs the window's operations for the same thing on the form.
    std::function<void(PlainWindow&, Form&)> window;
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

void Query(PlainWindow& w, Form& f, const std::string& station) {
    w.stationID.text = station;
    w.funID.text = "3";
    w.startID.text = "0";
    w.dataLength.text = "5";
    SingleQuery(f);
}

const std::vector<FrameCase> kFrameCases = {
    {"Read", {}, {"read"}, [](PlainWindow& w, Form& f) { Query(w, f, "1"); }},
    {"ReadAtStation",
     {"--address", "7"},
     {"-a", "7", "read"},
     [](PlainWindow& w, Form& f) { Query(w, f, "7"); }},
    {"ParamGetRow",
     {},
     {"param", "get", "4"},
     [](PlainWindow& w, Form& f) {
         // ReadParameter is given only the form and the row, so the station has to be in its field
         // beforehand.
         w.stationID.text = "1";
         w.startID.text = "0";
         ReadParameter(f, 4);
     }},
    {"ParamSetScaledRowThenReadBack",
     {},
     {"param", "set", "0", "1.2345"},
     [](PlainWindow& w, Form& f) {
         w.stationID.text = "1";
         w.startID.text = "0";
         // The index into setValue is the row number, the same one handed to WriteParameter.
         w.setValue[0].text = "1.2345";
         WriteParameter(f, 0);
         // The window needs a second call for the read-back; a single param set has to send both
         // frames.
         ReadParameter(f, 0);
     }},
    {"ParamSetMappedRowThenReadBack",
     {},
     {"param", "set", "3", "8"},
     [](PlainWindow& w, Form& f) {
         w.stationID.text = "1";
         w.startID.text = "0";
         w.setValue[3].text = "8";
         WriteParameter(f, 3);
         ReadParameter(f, 3);
     }},
    {"ParamSetUploadInterval",
     {},
     {"param", "set", "2", "25"},
     [](PlainWindow& w, Form& f) {
         w.stationID.text = "1";
         w.startID.text = "0";
         w.setValue[2].text = "25";
         WriteParameter(f, 2);
         ReadParameter(f, 2);
     }},
    {"ScanOneQueryPerStation",
     {},
     {"scan", "--first", "1", "--last", "3"},
     [](PlainWindow& w, Form& f) {
         // Three requests in ascending order are expected, one a station, so a scan that asked a
         // silent station twice would fail here.
         for (const char* station : {"1", "2", "3"}) {
             Query(w, f, station);
         }
     }},
    {"AddressGet", {}, {"address", "get"}, [](PlainWindow&, Form& f) { ReadAddress(f); }},
    {"AddressSetThenConfirm",
     {},
     {"address", "set", "--force", "5"},
     [](PlainWindow& w, Form& f) {
         // setID[0] holds the present address and setID[1] the new one. With --force the program
         // sends no query at 5 beforehand, so the write comes first.
         w.setID[0].text = "1";
         w.setID[1].text = "5";
         ChangeAddress(f);
         Query(w, f, "5");
     }},
};

class CtlFramesTest : public FormFixture, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(CtlFramesTest, SameBytesAsTheWindow) {
    const FrameCase& c = GetParam();
    OpenPort();
    c.window(window, form);
    // Without this, two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(port.sent.empty());
    std::vector<std::string> expected;
    for (const auto& frame : port.sent) {
        expected.push_back(Hex(frame));
    }

    LoggedSim sim(c.simOptions);
    ASSERT_TRUE(sim.ok());
    std::vector<std::string> args{"-p", sim.path()};
    args.insert(args.end(), c.ctlArgs.begin(), c.ctlArgs.end());
    const CommandResult r = RunCtl(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(sim.Logged("rx"), expected);
}

INSTANTIATE_TEST_SUITE_P(Operations, CtlFramesTest, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604::testing
