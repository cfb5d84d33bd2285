// param save and param load: a sensor's parameter rows into a file, and a file's rows onto a
// station, each written row confirmed by reading it back.

#include <string>
#include <utility>

#include "commands/parameter_commands.h"
#include "ctl/bus_texts.h"
#include "ctl/fault_text.h"
#include "ctl/parameter_file_io.h"
#include "ctl/session.h"
#include "ctl/texts.h"
#include "sensor/parameters.h"
#include "sensor/reading.h"
#include "toolkit/time_stamp.h"

namespace kt7604::ctl {

// Must run before StartParamLoad, which walks plan_.notInFile and then has StartLoadTarget index
// plan_.targets straight away, with no test for an empty target list.
void Session::Load(commands::LoadPlan plan) {
    plan_ = std::move(plan);
}

// Follows load_.station, so the name changes when StartLoadTarget moves on to the next target; a
// message has to be built before EndLoadTarget is called.
std::string Session::LoadStationName() const {
    return Say(Text::Station, {std::to_string(load_.station)});
}

// The meaning of `after` depends on the caller: a dry run passes the value from the file, a real
// load the value the station returned on read-back.
void Session::ShowChange(int row, std::uint16_t before, std::uint16_t after) {
    if (Range()) {
        output_.StationChange(load_.station, row, before, after);
    } else {
        output_.Change(row, before, after);
    }
}

// Saving is a chain of callbacks, not a loop: each call sends one read, and the reply handler asks
// for the next row. With eight rows, the reply for row 6 requests row 7 and the reply for row 7
// ends the chain. saveIndex_ must be a valid index into options_.stations on entry;
// NextSaveStation checks that before it restarts at row 0.
void Session::StartParamSave(int row) {
    const int station = options_.stations[saveIndex_];
    commands::ReadParameter(
        line_, station, row, {},
        [this, station, alive = std::weak_ptr<bool>(alive_)](const commands::ParameterOutcome& p) {
            // The callback can run after the session is gone. It holds only a weak reference, so
            // it does not prolong the token's life, and this test must come before any member is
            // touched through `this`.
            if (alive.expired()) {
                return;
            }
            if (Range()) {
                SaveStationRow(station, p);
                return;
            }
            if (!p.value) {
                // With a single station, one unread row abandons the save. The file is only
                // written after the last row, so no partial set of rows reaches it.
                ReportFailure(p.result,
                              Say(Text::StationRow, {StationName(), std::to_string(p.row)}));
                output_.Note(Say(Text::FileNotWritten, {options_.file}));
                Finish(ExitFor(p.result.outcome));
                return;
            }
            output_.Parameter(p.row, *p.value);
            saved_.push_back({p.row, *p.value});
            if (p.row + 1 < sensor::kParameterRows) {
                StartParamSave(p.row + 1);
                return;
            }
            const std::string text = commands::FormatParameterFile(
                options_.station, toolkit::FormatTimeStamp(sensor::Clock::now()), saved_);
            // SaveTextFile reports by its return value: an empty string means the file was
            // written, anything else is the message to show.
            if (const std::string failed = SaveTextFile(options_.file, text); !failed.empty()) {
                output_.Error(kExitFile, failed);
                Finish(kExitFile);
                return;
            }
            output_.Note(Say(Text::RowsSaved,
                             {StationName(), std::to_string(saved_.size()), options_.file}));
            Finish(kExitOk);
        });
}

// The range counterpart of the single-station reply handling: a failed row costs only this station
// its place in the file, and the chain goes on with the next one. A station enters savedStations_
// only when its last row has arrived, so the file never holds part of a station.
void Session::SaveStationRow(int station, const commands::ParameterOutcome& p) {
    if (!p.value) {
        StationFailed(station, p.result,
                      Say(Text::StationRow,
                          {Say(Text::Station, {std::to_string(station)}), std::to_string(p.row)}));
        // Rows read before the failure have to go, or the next station's rows would be appended to
        // them and saved under its number.
        saved_.clear();
        // A port error concerns the line all stations share, so asking the remaining ones would be
        // pointless. The command ends here without reaching the file writing in NextSaveStation.
        if (p.result.outcome == transport::Outcome::PortError) {
            Finish(kExitPort);
            return;
        }
        NextSaveStation();
        return;
    }
    output_.StationParameter(station, p.row, *p.value);
    saved_.push_back({p.row, *p.value});
    if (p.row + 1 < sensor::kParameterRows) {
        StartParamSave(p.row + 1);
        return;
    }
    ++answeredStations_;
    savedStations_.push_back({station, std::move(saved_)});
    // A moved-from vector is valid but its contents are unspecified; clearing it guarantees that
    // the next station starts with no rows.
    saved_.clear();
    NextSaveStation();
}

// Called once per station, whether it was read in full or failed. With three stations, saveIndex_
// goes from 0 to 1 and 2, each starting at row 0, and on reaching 3 the call falls through to
// writing the file.
void Session::NextSaveStation() {
    if (++saveIndex_ < options_.stations.size()) {
        StartParamSave(0);
        return;
    }
    // One file with the rows of every station that answered; a station that did not is
    // named above and is not in it.
    if (savedStations_.empty()) {
        output_.Note(Say(Text::FileNotWritten, {options_.file}));
        FinishRange(true);
        return;
    }
    const std::string text = commands::FormatBusParameterFile(
        toolkit::FormatTimeStamp(sensor::Clock::now()), savedStations_);
    if (const std::string failed = SaveTextFile(options_.file, text); !failed.empty()) {
        output_.Error(kExitFile, failed);
        Finish(kExitFile);
        return;
    }
    std::vector<int> stations;
    for (const commands::StationRows& s : savedStations_) {
        stations.push_back(s.station);
    }
    output_.Note(Say(BusText::SavedStations, {StationsText(stations), options_.file}));
    FinishRange(true);
}

// The stations that the file does not cover are named before the first request goes out, so these
// notes precede the results of every target.
void Session::StartParamLoad() {
    for (const int s : plan_.notInFile) {
        output_.Note(Say(BusText::StationNotInFile, {std::to_string(s), options_.file}));
    }
    StartLoadTarget();
}

// Resets what belongs to one target. before_ in particular must start empty: ReadBeforeLoad
// appends to it, and later steps pair before_[i] with load_.rows[i], so a leftover value would
// shift the comparison for every row. loadIndex_ must be below plan_.targets.size().
void Session::StartLoadTarget() {
    const commands::LoadTarget& target = plan_.targets[loadIndex_];
    load_.station = target.station;
    load_.rows = target.rows;
    before_.clear();
    loadProgress_ = {};
    if (Range()) {
        loadProgress_.station = target.station;
    }
    // First what the station holds now, for the difference and for the rows to skip.
    ReadBeforeLoad(0);
}

// In a range, a fault is reported under the station it belongs to, except for a port failure: that
// one affects the whole line and goes out as a general error.
void Session::LoadFault(ExitCode code, const std::string& message,
                        std::optional<std::uint8_t> exceptionCode) {
    if (Range() && code != kExitPort) {
        output_.StationFault(load_.station, code, message, exceptionCode);
    } else {
        output_.Error(code, message, exceptionCode);
    }
}

// The exception code is handed on only when the outcome is an exception; for other failures the
// field has no bearing on the reply, so nullopt is passed instead.
void Session::LoadFailed(const transport::Result& r, const std::string& who) {
    const bool exception = r.outcome == transport::Outcome::Exception;
    // A reply that passed the line's checks and still carried no row is a bad reply too.
    LoadFault(r.ok() ? kExitBadReply : ExitFor(r.outcome),
              r.ok() ? Say(Text::StepReadBack, {who}) : FailureText(r, who, lineText_),
              exception ? std::optional<std::uint8_t>(r.exceptionCode) : std::nullopt);
}

// Every target ends here exactly once, whether it succeeded or failed, and this is what starts the
// next one. A failure other than a lost port does not stop the others. The first failing code is
// kept: if the second station times out and the third sends a bad reply, stationFailure_ stays at
// the timeout's code.
void Session::EndLoadTarget(int code) {
    if (code == kExitPort) {
        Finish(code);  // the line is gone: no other station can be reached
        return;
    }
    if (code == kExitOk) {
        ++answeredStations_;
    } else if (!stationFailure_) {
        stationFailure_ = code;
    }
    if (++loadIndex_ < plan_.targets.size()) {
        StartLoadTarget();
        return;
    }
    // With a single target, its own code is the exit status of the command; the range closing
    // below works from the counts instead.
    if (!Range()) {
        Finish(code);
        return;
    }
    FinishRange(true, options_.dryRun ? BusText::NotAllAnswered : BusText::NotAllConfirmed,
                plan_.targets.size());
}

// Reads only the rows the target lists, by position and not by row number. For a target with rows
// 1 and 5, index 0 reads row 1, index 1 reads row 5, and index 2 moves on to WriteLoaded(0). All
// reads finish before the first write, so a station that fails to answer here has not been
// changed.
void Session::ReadBeforeLoad(std::size_t index) {
    if (index == load_.rows.size()) {
        WriteLoaded(0);
        return;
    }
    const int row = load_.rows[index].row;
    commands::ReadParameter(
        line_, load_.station, row, {},
        [this, index, alive = std::weak_ptr<bool>(alive_)](const commands::ParameterOutcome& p) {
            if (alive.expired()) {
                return;
            }
            if (!p.value) {
                LoadFailed(p.result,
                           Say(Text::StepRead, {Say(Text::StationRow,
                                                    {LoadStationName(), std::to_string(p.row)})}));
                // No write has been sent at this stage, so every row of the target is listed as
                // not written, including those that were read successfully.
                loadProgress_.notWritten.clear();
                for (const commands::SavedRow& r : load_.rows) {
                    loadProgress_.notWritten.push_back(r.row);
                }
                output_.LoadSummary(loadProgress_);
                EndLoadTarget(ExitFor(p.result.outcome));
                return;
            }
            before_.push_back(*p.value);
            ReadBeforeLoad(index + 1);
        });
}

// The dry-run ending, which sends nothing. If the file has 5 for row 1 and 9 for row 2 while the
// station holds 5 and 7, row 1 is listed as unchanged and row 2 is shown as 7 to 9 and listed as
// not written. It relies on before_ having one entry for each entry of load_.rows.
void Session::ShowLoadDifference() {
    for (std::size_t i = 0; i < load_.rows.size(); ++i) {
        const commands::SavedRow& target = load_.rows[i];
        if (before_[i] == target.value) {
            loadProgress_.unchanged.push_back(target.row);
            continue;
        }
        ShowChange(target.row, before_[i], target.value);
        loadProgress_.notWritten.push_back(target.row);
    }
    // The second argument sets this summary apart from those of a real load; differing rows sit in
    // notWritten here because they would change, not because something failed.
    output_.LoadSummary(loadProgress_, true);
    EndLoadTarget(kExitOk);
}

// Handles at most one write per call: it skips rows that already match, sends the next one, and
// the callback calls it again with the following index. A dry run leaves at once, on the first
// call, before any write can be sent.
void Session::WriteLoaded(std::size_t index) {
    if (options_.dryRun) {
        ShowLoadDifference();
        return;
    }
    // Rows that already hold the file's value are left alone.
    while (index < load_.rows.size() && before_[index] == load_.rows[index].value) {
        loadProgress_.unchanged.push_back(load_.rows[index].row);
        ++index;
    }
    // Reached after the last write and also when the skipping loop runs off the end, so a station
    // that already holds every value finishes here without a single write.
    if (index == load_.rows.size()) {
        output_.LoadSummary(loadProgress_);
        // A differing read-back does not interrupt the load, so it is only here, after all rows,
        // that it decides the target's code.
        EndLoadTarget(loadProgress_.mismatched.empty() ? kExitOk : kExitVerify);
        return;
    }
    // A copy, because the callback captures it by value and uses it after this call has returned.
    const commands::SavedRow target = load_.rows[index];
    commands::WriteParameter(
        line_, load_.station, target.row, target.value, {},
        [this, index, target,
         alive = std::weak_ptr<bool>(alive_)](const commands::WriteOutcome& w) {
            if (alive.expired()) {
                return;
            }
            const std::string who =
                Say(Text::StationRow, {LoadStationName(), std::to_string(target.row)});
            // No usable read-back ends this target: the rows after it are not attempted. This
            // differs from a read-back with another value, which is recorded below while the load
            // carries on.
            if (!w.result.ok() || !w.readBack) {
                LoadFailed(w.result, Say(w.step == commands::WriteStep::Write ? Text::StepWrite
                                                                              : Text::StepReadBack,
                                         {who}));
                // A write never sent, or refused with an exception, changed nothing; one whose
                // echo or read-back went missing or came garbled may have taken effect.
                const bool unchanged =
                    w.step == commands::WriteStep::Write &&
                    (w.result.attempts == 0 || w.result.outcome == transport::Outcome::Exception);
                (unchanged ? loadProgress_.notWritten : loadProgress_.unconfirmed)
                    .push_back(target.row);
                // Everything after the failed row was never sent. With five rows and a failure at
                // index 2, the rows at indexes 3 and 4 are added here; the failed row itself was
                // sorted into one of the two lists just above.
                for (std::size_t i = index + 1; i < load_.rows.size(); ++i) {
                    loadProgress_.notWritten.push_back(load_.rows[i].row);
                }
                output_.LoadSummary(loadProgress_);
                // An ok result can still lack a read-back, so it is mapped to the bad-reply code,
                // the same one LoadFailed has just reported.
                EndLoadTarget(w.result.ok() ? kExitBadReply : ExitFor(w.result.outcome));
                return;
            }
            if (!w.Verified()) {
                // Both values go through FormatParameter with the row number, so the message shows
                // them in the form that row uses. readBack can be dereferenced because the branch
                // above has already left when it is empty.
                LoadFault(kExitVerify, Say(Text::ReadBackDiffers,
                                           {who, sensor::FormatParameter(target.row, *w.readBack),
                                            sensor::FormatParameter(target.row, w.sent)}));
                loadProgress_.mismatched.push_back(target.row);
            } else {
                // Reports the value the station returned, so what is displayed as the new value is
                // what was read and not merely what was sent.
                ShowChange(target.row, before_[index], *w.readBack);
                loadProgress_.written.push_back(target.row);
            }
            WriteLoaded(index + 1);
        });
}

}  // namespace kt7604::ctl
