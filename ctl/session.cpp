/*
 * Runs one command as a chain of asynchronous requests. Start picks the operation; the callback of
 * each request writes what came through Output and then either sends the next request or calls
 * Finish. Read, get and set hand over to their counterparts for a range when more than one station
 * is given, while the code here serves a single one. The callbacks share the session's members, so
 * each holds a weak pointer to alive_ and tests it before touching them.
 */
#include "ctl/session.h"

#include <cstdio>
#include <variant>

#include "commands/address.h"
#include "commands/parameter_commands.h"
#include "commands/read_measurement.h"
#include "ctl/fault_text.h"
#include "ctl/texts.h"
#include "sensor/parameters.h"

namespace kt7604::ctl {

// The options are copied, but line, loop and output are kept as references and must outlive the
// session.
Session::Session(const Options& options, transport::LineClient& line, transport::ClientLoop& loop,
                 std::string lineText, Output& output, std::function<void(int)> finish)
    : options_(options),
      line_(line),
      loop_(loop),
      lineText_(std::move(lineText)),
      output_(output),
      finish_(std::move(finish)) {}

void Session::Finish(int code) {
    // The first status wins. After an interrupt has ended the run, a reply that still arrives may
    // call this again, and its status is dropped.
    if (finished_) {
        return;
    }
    finished_ = true;
    *alive_ = false;
    // Called last, with finished_ already set, so a Finish reached from inside the callback does
    // nothing.
    finish_(code);
}

std::string Session::StationName() const {
    return Say(Text::Station, {std::to_string(options_.station)});
}

// Writes the message but does not end the run; the caller follows up with Finish. A result that is
// ok writes nothing.
void Session::ReportFailure(const transport::Result& r, const std::string& who) {
    if (r.ok()) {
        return;
    }
    // Only an exception has a code worth passing on, so the other outcomes use the shorter call.
    if (r.outcome == transport::Outcome::Exception) {
        output_.Error(ExitFor(r.outcome), FailureText(r, who, lineText_), r.exceptionCode);
        return;
    }
    output_.Error(ExitFor(r.outcome), FailureText(r, who, lineText_));
}

void Session::Start() {
    switch (options_.command) {
        case Command::Read:
            StartRead();
            return;
        case Command::Poll:
            StartPoll();
            return;
        case Command::Monitor:
            StartMonitor();
            return;
        case Command::ParamGet:
            // Without a row the walk begins at 0 and goes on through the table; with row 5 the
            // call is (5, false) and stops after that one.
            StartParamGet(options_.row.value_or(0), !options_.row.has_value());
            return;
        case Command::ParamSet:
            StartParamSet();
            return;
        case Command::ParamSave:
            StartParamSave(0);
            return;
        case Command::ParamLoad:
            StartParamLoad();
            return;
        case Command::AddressGet:
            StartAddressGet();
            return;
        case Command::AddressSet:
            StartAddressSet();
            return;
        case Command::Scan:
            StartScan();
            return;
        case Command::Doctor:
            StartDoctor();
            return;
        case Command::Find:
            return;  // runs over several rates, each a line of its own (find_run.h)
    }
}

void Session::Interrupt() {
    if (options_.command == Command::Poll) {
        EndPoll(kExitOk);
        return;
    }
    // Before the tally exists there is nothing to diagnose, and doctor then ends as an interrupted
    // command below.
    if (options_.command == Command::Doctor && tally_) {
        EndDoctor();
        return;
    }
    if (options_.command == Command::Monitor) {
        output_.MonitorSummary(finder_);
        Finish(kExitOk);
        return;
    }
    // Breaks the line on stderr first, so that what the terminal shows next starts on a line of
    // its own.
    if (progress_) {
        std::fputs("\n", stderr);
    }
    Finish(kInterruptedStatus);
}

void Session::StartRead() {
    if (Range()) {
        ReadStations();
        return;
    }
    commands::ReadMeasurement(
        line_, options_.station, {},
        [this, alive = std::weak_ptr<bool>(alive_)](const commands::MeasurementOutcome& m) {
            // The callbacks hold no strong pointer to alive_, so it expires when the session is
            // destroyed. This test has to come before any use of a member, since `this` would then
            // dangle.
            if (alive.expired()) {
                return;
            }
            if (!m.reading) {
                ReportFailure(m.result, StationName());
                Finish(ExitFor(m.result.outcome));
                return;
            }
            output_.Reading(*m.reading);
            Finish(kExitOk);
        });
}

// Reads row by row: the reply to one row sends the request for the next, so only one is out at a
// time. The first failure ends the command, with the rows before it already written.
void Session::StartParamGet(int row, bool all) {
    // The arguments are not passed on; GetStations works the rows out from the options again.
    if (Range()) {
        GetStations();
        return;
    }
    commands::ReadParameter(
        line_, options_.station, row, {},
        [this, all, alive = std::weak_ptr<bool>(alive_)](const commands::ParameterOutcome& p) {
            if (alive.expired()) {
                return;
            }
            if (!p.value) {
                ReportFailure(p.result,
                              Say(Text::StationRow, {StationName(), std::to_string(p.row)}));
                Finish(ExitFor(p.result.outcome));
                return;
            }
            output_.Parameter(p.row, *p.value);
            // Rows count from 0, so the last one asked for is kParameterRows - 1.
            if (all && p.row + 1 < sensor::kParameterRows) {
                StartParamGet(p.row + 1, true);
                return;
            }
            Finish(kExitOk);
        });
}

void Session::StartParamSet() {
    if (Range()) {
        SetStations();
        return;
    }
    // Needs a row in the options; an empty one must not get this far.
    const int row = *options_.row;
    const std::uint16_t value = options_.registerValue;  // checked with the command line
    commands::WriteParameter(
        line_, options_.station, row, value, {},
        [this, row, alive = std::weak_ptr<bool>(alive_)](const commands::WriteOutcome& w) {
            if (alive.expired()) {
                return;
            }
            const std::string who = Say(Text::StationRow, {StationName(), std::to_string(row)});
            // Tested before the general outcome, so that an echo naming something else gets its
            // own message.
            if (w.echoDiffers) {
                output_.Error(kExitBadReply, Say(Text::EchoDiffers, {who}));
                Finish(kExitBadReply);
                return;
            }
            if (!w.result.ok()) {
                // The step tells whether the write itself failed or the reading back after it,
                // which matters to the user: in the second case the station may already hold the
                // new value.
                ReportFailure(
                    w.result,
                    Say(w.step == commands::WriteStep::Write ? Text::StepWrite : Text::StepReadBack,
                        {who}));
                Finish(ExitFor(w.result.outcome));
                return;
            }
            if (!w.readBack) {
                ReportFailure(w.result, Say(Text::StepReadBack, {who}));
                Finish(kExitBadReply);
                return;
            }
            if (!w.Verified()) {
                output_.Error(kExitVerify, Say(Text::ReadBackDiffers,
                                               {who, sensor::FormatParameter(row, *w.readBack),
                                                sensor::FormatParameter(row, w.sent)}));
                Finish(kExitVerify);
                return;
            }
            // Shows the value read back from the station, not the one asked for.
            output_.Parameter(row, *w.readBack);
            Finish(kExitOk);
        });
}

void Session::StartAddressGet() {
    // No station is passed, as the address is the very thing being asked for.
    commands::ReadAddress(
        line_, {}, [this, alive = std::weak_ptr<bool>(alive_)](const commands::AddressOutcome& a) {
            if (alive.expired()) {
                return;
            }
            if (!a.station) {
                ReportFailure(a.result, Say(Text::AddressRead));
                Finish(ExitFor(a.result.outcome));
                return;
            }
            output_.Station(*a.station);
            Finish(kExitOk);
        });
}

// The outcomes are tested from the most specific to the most general, and each branch returns.
// Moving the general failure test up would swallow the messages for a taken address and a wrong
// reply.
void Session::StartAddressSet() {
    const int target = options_.newAddress;
    commands::ChangeAddress(
        line_, options_.station, target, {},
        options_.force ? commands::FreeCheck::Skip : commands::FreeCheck::Ask,
        [this, target, alive = std::weak_ptr<bool>(alive_)](const commands::ChangeOutcome& c) {
            if (alive.expired()) {
                return;
            }
            if (c.Confirmed()) {
                output_.Station(target);
                Finish(kExitOk);
                return;
            }
            if (c.pushedOnly) {
                // The second number is the first byte of the reply; an empty reply gives 0 instead
                // of an index past its end.
                output_.Error(
                    kExitVerify,
                    Say(Text::NewAddressUnsure,
                        {std::to_string(target),
                         std::to_string(c.result.reply.empty() ? 0 : c.result.reply[0])}));
                Finish(kExitVerify);
                return;
            }
            if (c.Occupied()) {
                output_.Error(kExitVerify, Say(Text::AddressTaken, {std::to_string(target)}));
                Finish(kExitVerify);
                return;
            }
            // The test that reported is set stands before its dereference and must stay there.
            if (c.step == commands::ChangeStep::Change &&
                c.result.outcome == transport::Outcome::BadReply && c.reported &&
                *c.reported != target) {
                output_.Error(kExitBadReply, Say(Text::AddressReplyWrong,
                                                 {StationName(), std::to_string(*c.reported),
                                                  std::to_string(target)}));
                Finish(kExitBadReply);
                return;
            }
            // A failure before the confirming step is worded as one of the station at its old
            // address and keeps the status of its outcome.
            if (c.step != commands::ChangeStep::Confirm) {
                ReportFailure(c.result, Say(Text::StepAddressChange, {StationName()}));
                Finish(ExitFor(c.result.outcome));
                return;
            }
            // The change was acknowledged, but the station is not found at its new address.
            transport::Result r = c.result;
            // A timeout here ends with the verify status rather than the timeout one, because the
            // change itself went through. A port error keeps its own status and returns early,
            // past the shared Finish below.
            if (r.outcome == transport::Outcome::Timeout) {
                output_.Error(kExitVerify, Say(Text::NewAddressSilent, {std::to_string(target)}));
            } else if (r.outcome == transport::Outcome::PortError) {
                output_.Error(kExitPort, LinkFailureText(r.link));
                Finish(kExitPort);
                return;
            } else {
                output_.Error(kExitVerify,
                              Say(Text::NewAddressWrong,
                                  {std::to_string(target), r.outcome == transport::Outcome::BadReply
                                                               ? BadReplyText(r)
                                                               : Say(Text::AnException)}));
            }
            Finish(kExitVerify);
        });
}

}  // namespace kt7604::ctl
