// param save and param load: a sensor's parameter rows into a file, and a file's rows onto a
// station, each written row confirmed by reading it back.

#include <string>
#include <utility>

#include "commands/parameter_commands.h"
#include "ctl/parameter_file_io.h"
#include "ctl/session.h"
#include "ctl/texts.h"
#include "sensor/parameters.h"
#include "sensor/reading.h"
#include "toolkit/time_stamp.h"

namespace kt7604::ctl {

void Session::Load(commands::ParameterFile file) {
    load_ = std::move(file);
}

void Session::StartParamSave(int row) {
    commands::ReadParameter(
        line_, options_.station, row, {},
        [this, alive = std::weak_ptr<bool>(alive_)](const commands::ParameterOutcome& p) {
            if (alive.expired()) {
                return;
            }
            if (!p.value) {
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

void Session::StartParamLoad() {
    // First what the station holds now, for the difference and for the rows to skip.
    ReadBeforeLoad(0);
}

void Session::ReadBeforeLoad(std::size_t index) {
    if (index == load_.rows.size()) {
        WriteLoaded(0);
        return;
    }
    const int row = load_.rows[index].row;
    commands::ReadParameter(
        line_, options_.station, row, {},
        [this, index, alive = std::weak_ptr<bool>(alive_)](const commands::ParameterOutcome& p) {
            if (alive.expired()) {
                return;
            }
            if (!p.value) {
                ReportFailure(p.result,
                              Say(Text::StepRead,
                                  {Say(Text::StationRow, {StationName(), std::to_string(p.row)})}));
                loadProgress_.notWritten.clear();
                for (const commands::SavedRow& r : load_.rows) {
                    loadProgress_.notWritten.push_back(r.row);
                }
                output_.LoadSummary(loadProgress_);
                Finish(ExitFor(p.result.outcome));
                return;
            }
            before_.push_back(*p.value);
            ReadBeforeLoad(index + 1);
        });
}

void Session::ShowLoadDifference() {
    for (std::size_t i = 0; i < load_.rows.size(); ++i) {
        const commands::SavedRow& target = load_.rows[i];
        if (before_[i] == target.value) {
            loadProgress_.unchanged.push_back(target.row);
            continue;
        }
        output_.Change(target.row, before_[i], target.value);
        loadProgress_.notWritten.push_back(target.row);
    }
    output_.LoadSummary(loadProgress_, true);
    Finish(kExitOk);
}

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
    if (index == load_.rows.size()) {
        output_.LoadSummary(loadProgress_);
        Finish(loadProgress_.mismatched.empty() ? kExitOk : kExitVerify);
        return;
    }
    const commands::SavedRow target = load_.rows[index];
    commands::WriteParameter(
        line_, options_.station, target.row, target.value, {},
        [this, index, target,
         alive = std::weak_ptr<bool>(alive_)](const commands::WriteOutcome& w) {
            if (alive.expired()) {
                return;
            }
            const std::string who =
                Say(Text::StationRow, {StationName(), std::to_string(target.row)});
            if (!w.result.ok() || !w.readBack) {
                ReportFailure(
                    w.result,
                    Say(w.step == commands::WriteStep::Write ? Text::StepWrite : Text::StepReadBack,
                        {who}));
                // A write never sent, or refused with an exception, changed nothing; one whose
                // echo or read-back went missing or came garbled may have taken effect.
                const bool unchanged =
                    w.step == commands::WriteStep::Write &&
                    (w.result.attempts == 0 || w.result.outcome == transport::Outcome::Exception);
                (unchanged ? loadProgress_.notWritten : loadProgress_.unconfirmed)
                    .push_back(target.row);
                for (std::size_t i = index + 1; i < load_.rows.size(); ++i) {
                    loadProgress_.notWritten.push_back(load_.rows[i].row);
                }
                output_.LoadSummary(loadProgress_);
                Finish(w.result.ok() ? kExitBadReply : ExitFor(w.result.outcome));
                return;
            }
            if (!w.Verified()) {
                output_.Error(kExitVerify,
                              Say(Text::ReadBackDiffers,
                                  {who, sensor::FormatParameter(target.row, *w.readBack),
                                   sensor::FormatParameter(target.row, w.sent)}));
                loadProgress_.mismatched.push_back(target.row);
            } else {
                output_.Change(target.row, before_[index], *w.readBack);
                loadProgress_.written.push_back(target.row);
            }
            WriteLoaded(index + 1);
        });
}

}  // namespace kt7604::ctl
