// The commands over a range of stations (-a 1-8): each station in turn, one request on the
// line at a time, a station that fails reported and the others still served; and doctor,
// which polls the range round after round and names what is wrong with the bus.

#include <string>

#include "commands/doctor_diagnosis.h"
#include "commands/in_turn.h"
#include "commands/parameter_commands.h"
#include "commands/read_measurement.h"
#include "ctl/bus_texts.h"
#include "ctl/fault_text.h"
#include "ctl/session.h"
#include "ctl/texts.h"
#include "sensor/parameters.h"

namespace kt7604::ctl {

namespace {

// Names the station whose turn it is, where StationName names the one in the options.
std::string Who(int station) {
    return Say(Text::Station, {std::to_string(station)});
}

}  // namespace

// Reports one failed station and leaves the walk to the caller, which must still call next or stop
// on its turn.
void Session::StationFailed(int station, const transport::Result& r, const std::string& who) {
    // A reply that passed the line's checks and still carried no value is a bad reply too.
    const ExitCode code = r.ok() ? kExitBadReply : ExitFor(r.outcome);
    // Only the first failure is kept: if station 3 times out and station 5 then sends an
    // exception, the command ends with the timeout's status.
    if (!stationFailure_) {
        stationFailure_ = code;
    }
    // A port error concerns the line and not this station, so it is written as a general error
    // without a station.
    if (r.outcome == transport::Outcome::PortError) {
        output_.Error(kExitPort, LinkFailureText(r.link));
        return;
    }
    output_.StationFault(station, code, FailureText(r, who, lineText_),
                         r.outcome == transport::Outcome::Exception
                             ? std::optional<std::uint8_t>(r.exceptionCode)
                             : std::nullopt);
}

void Session::FinishRange(bool reachedAll, BusText summary, std::size_t of) {
    // Tested before stationFailure_, which a port error may have set as well; otherwise a summary
    // would follow an error that has already been reported.
    if (!reachedAll) {
        Finish(kExitPort);  // a port error, reported where it happened
        return;
    }
    if (stationFailure_) {
        // The cast is sound because only ExitCode values are stored in stationFailure_. With eight
        // stations, six answers and `of` left at 0, the summary is given 6 and 8.
        output_.Error(static_cast<ExitCode>(*stationFailure_),
                      Say(summary, {std::to_string(answeredStations_),
                                    std::to_string(of == 0 ? options_.stations.size() : of)}));
        Finish(*stationFailure_);
        return;
    }
    Finish(kExitOk);
}

// InTurn hands each station a turn, and the reply's callback passes it on. A callback that called
// neither next nor stop would leave the command waiting with no status.
void Session::ReadStations() {
    commands::InTurn(
        options_.stations,
        [this, alive = std::weak_ptr<bool>(alive_)](int station, std::size_t, commands::Turn turn) {
            commands::ReadMeasurement(
                line_, station, {},
                [this, alive, station, turn](const commands::MeasurementOutcome& m) {
                    if (alive.expired()) {
                        return;
                    }
                    if (m.reading) {
                        ++answeredStations_;
                        output_.Reading(*m.reading);
                    } else {
                        StationFailed(station, m.result, Who(station));
                    }
                    // The stations share one line, so after a port error there is no point in
                    // asking the rest; stop brings the closing callback its false. Other failures
                    // concern one station only, and the walk goes on.
                    m.result.outcome == transport::Outcome::PortError ? turn.stop() : turn.next();
                });
        },
        [this, alive = std::weak_ptr<bool>(alive_)](bool all) {
            if (!alive.expired()) {
                FinishRange(all);
            }
        });
}

void Session::PollRound() {
    // Sized in the first round only, since the statuses have to last over the rounds.
    if (polledStations_.empty()) {
        polledStations_.resize(options_.stations.size());
    }
    commands::InTurn(
        options_.stations,
        [this, alive = std::weak_ptr<bool>(alive_)](int station, std::size_t index,
                                                    commands::Turn turn) {
            commands::ReadMeasurement(
                line_, station, {},
                [this, alive, station, index, turn](const commands::MeasurementOutcome& m) {
                    // Ctrl+C may have ended the poll while this request was out. The session can
                    // still exist then, so alive alone would let a late reply be written after the
                    // statistics.
                    if (alive.expired() || finished_) {
                        return;
                    }
                    statistics_.Add(m.result);
                    // The index is the place in the list, not the address: with -a 3-5, station 3
                    // has index 0.
                    std::optional<int>& status = polledStations_[index];
                    if (m.reading) {
                        // A reading replaces an earlier failure for good. The test below asks
                        // whether a status is set, not whether it is 0, so a later failure cannot
                        // undo it: timeout, reading, timeout leaves 0.
                        status = kExitOk;
                        output_.Reading(*m.reading);
                    } else if (m.result.outcome == transport::Outcome::PortError) {
                        output_.Error(kExitPort, LinkFailureText(m.result.link));
                    } else {
                        const ExitCode code = ExitFor(m.result.outcome);
                        if (!status) {
                            status = code;
                        }
                        output_.StationFault(
                            station, code, FailureText(m.result, Who(station), lineText_),
                            m.result.outcome == transport::Outcome::Exception
                                ? std::optional<std::uint8_t>(m.result.exceptionCode)
                                : std::nullopt);
                    }
                    m.result.outcome == transport::Outcome::PortError ? turn.stop() : turn.next();
                });
        },
        [this, alive = std::weak_ptr<bool>(alive_)](bool all) {
            if (alive.expired() || finished_) {
                return;
            }
            if (!all) {
                EndPoll(kExitPort);
                return;
            }
            // Counts rounds, not readings: with four stations and a count of 3, twelve requests go
            // out before the end.
            ++polled_;  // a round of the range
            if (options_.count && polled_ >= *options_.count) {
                EndPollRound();
                return;
            }
            // Without a count the rounds go on until an interrupt or a port error ends them.
            ArmNextPoll();
        });
}

void Session::EndPollRound() {
    // Each station as one station's poll ends: well when it answered at least once, else with
    // the status of its first failure; the range with the first station of it that never did.
    std::optional<int> failure;
    int answered = 0;
    for (const std::optional<int>& status : polledStations_) {
        // An empty status does not compare equal to kExitOk, so a station without one counts
        // neither as answered nor as failed. Statuses of ok, timeout and exception give one
        // answered and the timeout as the failure.
        if (status == kExitOk) {
            ++answered;
        } else if (status && !failure) {
            failure = *status;
        }
    }
    if (!failure) {
        EndPoll(kExitOk);
        return;
    }
    EndPoll(*failure, Say(BusText::NotAllAnswered,
                          {std::to_string(answered), std::to_string(polledStations_.size())}));
}

void Session::GetStations() {
    const bool all = !options_.row.has_value();
    const int first = options_.row.value_or(0);
    // For a single row first and last are the same, so one walk serves both forms of the command.
    const int last = all ? sensor::kParameterRows - 1 : first;
    // One turn per station and row, so that a station that fails is left at its first row.
    commands::InTurn(
        options_.stations,
        [this, first, last, alive = std::weak_ptr<bool>(alive_)](int station, std::size_t,
                                                                 commands::Turn turn) {
            // The function calls itself for the next row and therefore captures the pointer that
            // owns it. That is a cycle the shared pointer cannot free alone, so the failing and
            // the finishing branch both set it to nullptr. A new way out of the walk needs the
            // same.
            auto readRow = std::make_shared<std::function<void(int)>>();
            *readRow = [this, alive, station, last, turn, readRow](int row) {
                commands::ReadParameter(
                    line_, station, row, {},
                    [this, alive, station, last, turn,
                     readRow](const commands::ParameterOutcome& p) {
                        if (alive.expired()) {
                            return;
                        }
                        if (!p.value) {
                            StationFailed(
                                station, p.result,
                                Say(Text::StationRow, {Who(station), std::to_string(p.row)}));
                            *readRow = nullptr;
                            p.result.outcome == transport::Outcome::PortError ? turn.stop()
                                                                              : turn.next();
                            return;
                        }
                        // Written as it arrives, so a station that fails later still shows the
                        // rows it gave before.
                        output_.StationParameter(station, p.row, *p.value);
                        if (p.row < last) {
                            (*readRow)(p.row + 1);
                            return;
                        }
                        // Counted after the last row only: a station that gave five rows and then
                        // failed is not among those that answered.
                        ++answeredStations_;
                        *readRow = nullptr;
                        turn.next();
                    });
            };
            (*readRow)(first);
        },
        [this, alive = std::weak_ptr<bool>(alive_)](bool all) {
            if (!alive.expired()) {
                FinishRange(all);
            }
        });
}

void Session::SetStations() {
    // As with one station, the options must hold a row here.
    const int row = *options_.row;
    const std::uint16_t value = options_.registerValue;
    commands::InTurn(
        options_.stations,
        [this, row, value, alive = std::weak_ptr<bool>(alive_)](int station, std::size_t,
                                                                commands::Turn turn) {
            commands::WriteParameter(
                line_, station, row, value, {},
                [this, alive, station, row, turn](const commands::WriteOutcome& w) {
                    if (alive.expired()) {
                        return;
                    }
                    const std::string who =
                        Say(Text::StationRow, {Who(station), std::to_string(row)});
                    if (w.Verified()) {
                        ++answeredStations_;
                        output_.StationParameter(station, row, *w.readBack);
                        turn.next();
                        return;
                    }
                    // Takes the two cases in which the station did reply but the write is not
                    // confirmed. A result that is ok without any value read back does not match
                    // and goes to StationFailed, which makes it a bad reply.
                    if ((w.result.ok() && w.readBack) || w.echoDiffers) {
                        // Answered, but the echo named another register or value, or another
                        // value read back.
                        const ExitCode code = w.echoDiffers ? kExitBadReply : kExitVerify;
                        // Kept here by the same rule as in StationFailed, which this branch
                        // bypasses because its message and status differ.
                        if (!stationFailure_) {
                            stationFailure_ = code;
                        }
                        output_.StationFault(
                            station, code,
                            w.echoDiffers ? Say(Text::EchoDiffers, {who})
                                          : Say(Text::ReadBackDiffers,
                                                {who, sensor::FormatParameter(row, *w.readBack),
                                                 sensor::FormatParameter(row, w.sent)}));
                        // No port error can be the cause in this branch's messages, so the next
                        // station gets its turn.
                        turn.next();
                        return;
                    }
                    StationFailed(station, w.result,
                                  Say(w.step == commands::WriteStep::Write ? Text::StepWrite
                                                                           : Text::StepReadBack,
                                      {who}));
                    w.result.outcome == transport::Outcome::PortError ? turn.stop() : turn.next();
                });
        },
        [this, alive = std::weak_ptr<bool>(alive_)](bool all) {
            if (!alive.expired()) {
                // The summary speaks of confirmed stations, since answeredStations_ counts only
                // verified writes here.
                FinishRange(all, BusText::NotAllConfirmed);
            }
        });
}

void Session::StartDoctor() {
    // Has to exist before the first round and before the handler below is called, as both add to
    // it.
    tally_.emplace(options_.stations);
    // What comes unasked tells of a second sensor at one address, or of noise.
    line_.SetUnsolicited(
        [this](std::span<const std::uint8_t> bytes, transport::WallClock::time_point) {
            if (finished_ || !tally_) {
                return;
            }
            for (const std::vector<std::uint8_t>& frame : finder_.Feed(bytes)) {
                tally_->AddUnasked(frame);
            }
            // skippedBytes is a running total, so only its growth is added: totals of 3 and then
            // 10 add 3 and then 7. Adding the total itself would count the first bytes twice.
            tally_->AddStrayBytes(finder_.skippedBytes() - strayCounted_);
            strayCounted_ = finder_.skippedBytes();
        });
    DoctorRound();
}

// Sends one round and starts the next from its closing callback, without the timer that spaces the
// rounds of poll.
void Session::DoctorRound() {
    commands::Attempts once;
    once.timeout = options_.timeoutMs ? std::chrono::milliseconds(*options_.timeoutMs)
                                      : std::chrono::milliseconds(0);
    // No retries unless asked for, so that a lost reply shows up in the tally instead of being
    // covered by a second try.
    once.retries = options_.retries.value_or(0);
    commands::InTurn(
        options_.stations,
        [this, once, alive = std::weak_ptr<bool>(alive_)](int station, std::size_t,
                                                          commands::Turn turn) {
            // Submits the request directly, because the tally takes the raw result of failures as
            // well as of readings.
            line_.Submit(commands::MeasurementRequest(station, once),
                         [this, alive, station, turn](const transport::Result& r) {
                             if (alive.expired() || finished_) {
                                 return;
                             }
                             // Kept out of the tally: a broken port says nothing about the
                             // station.
                             if (r.outcome == transport::Outcome::PortError) {
                                 portFailed_ = true;
                                 output_.Error(kExitPort, LinkFailureText(r.link));
                                 turn.stop();
                                 return;
                             }
                             tally_->Add(station, r);
                             turn.next();
                         });
        },
        [this, alive = std::weak_ptr<bool>(alive_)](bool all) {
            if (alive.expired() || finished_) {
                return;
            }
            if (!all) {
                Finish(kExitPort);
                return;
            }
            ++polled_;
            // The same counter as in poll, here with kDoctorCount as the limit when no count is
            // given.
            if (polled_ >= options_.count.value_or(kDoctorCount)) {
                EndDoctor();
                return;
            }
            DoctorRound();
        });
}

// Reached after the last round or from Interrupt, where the round may be half done; the diagnosis
// then rests on what has been tallied so far.
void Session::EndDoctor() {
    if (finished_) {
        return;
    }
    for (const commands::StationTally& t : tally_->stations()) {
        output_.DoctorRow(t);
    }
    const std::vector<commands::Finding> findings = commands::Diagnose(*tally_);
    output_.Diagnosis(findings);
    if (findings.empty()) {
        Finish(kExitOk);
    } else if (findings.front().cause == commands::Cause::NothingAnswers) {
        Finish(kExitTimeout);
    } else {
        Finish(kExitVerify);
    }
}

}  // namespace kt7604::ctl
