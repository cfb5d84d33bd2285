#pragma once
// One run of kt7604ctl's command over an open line, on the event loop: it starts the
// command's operation, writes what comes through Output, and ends with the exit status.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/doctor_tally.h"
#include "commands/frame_finder.h"
#include "commands/frames.h"
#include "commands/load_targets.h"
#include "commands/parameter_commands.h"
#include "commands/parameter_file.h"
#include "commands/poll_schedule.h"
#include "commands/poll_statistics.h"
#include "commands/read_measurement.h"
#include "ctl/bus_texts.h"
#include "ctl/options.h"
#include "ctl/output.h"
#include "transport/client_loop.h"
#include "transport/line_client.h"

namespace kt7604::ctl {

// The status of a command ended by Ctrl+C before it finished: 128 + SIGINT, as a shell tells it.
constexpr int kInterruptedStatus = 130;

class Session {
public:
    // `finish` is called once with the exit status.
    // `lineText` names the line in a timeout's message (DescribeLine); `loop` times poll.
    Session(const Options& options, transport::LineClient& line, transport::ClientLoop& loop,
            std::string lineText, Output& output, std::function<void(int)> finish);

    // The rows `param load` writes, read and checked before the session starts.
    // Which rows go to which station, read and checked before the session starts.
    void Load(commands::LoadPlan plan);

    void Start();
    // Ctrl+C: poll and monitor end with their statistics and status 0; the other commands
    // end with 130, the status a shell gives a command that SIGINT ended.
    void Interrupt();

private:
    void Finish(int code);
    void ReportFailure(const transport::Result& r, const std::string& who);
    std::string StationName() const;

    void StartRead();
    void StartPoll();
    void PollOnce();
    // The next poll (of the station, or a round of the range) on its turn, a turn that had
    // passed already counted as late. A station's poll that is due at once is sent now, and
    // then it returns true.
    bool ArmNextPoll();
    // A station's reading or failure, written after any that waits.
    void ShowPolled(const commands::MeasurementOutcome& m);
    // The one that waits for the request after it to go out, if any.
    void ShowUnshown();
    // The statistics, then `closing` as an error when it is given, then the status.
    void EndPoll(int code, const std::string& closing = {});
    void StartMonitor();
    void StartParamGet(int row, bool all);
    void StartParamSet();
    void StartParamSave(int row);
    void StartParamLoad();
    void StartLoadTarget();
    // The end of one station's load: the next station's, or the end of the command.
    void EndLoadTarget(int code);
    std::string LoadStationName() const;
    // A fault of the station being loaded: over a range its own line with its station (json:
    // on stdout, as a station of `read` that fails), else an error as for one station.
    void LoadFault(ExitCode code, const std::string& message,
                   std::optional<std::uint8_t> exceptionCode = std::nullopt);
    void LoadFailed(const transport::Result& r, const std::string& who);
    void ShowChange(int row, std::uint16_t before, std::uint16_t after);
    void SaveStationRow(int station, const commands::ParameterOutcome& p);
    void NextSaveStation();
    void ReadBeforeLoad(std::size_t index);
    void ShowLoadDifference();
    void WriteLoaded(std::size_t index);
    void StartAddressGet();
    void StartAddressSet();
    void StartScan();

    // A range of stations (session_bus.cpp): each station in turn, one request on the line.
    bool Range() const { return options_.stations.size() > 1; }
    void ReadStations();
    void PollRound();
    // poll over a range after --count rounds: 0 when every station answered at least once.
    void EndPollRound();
    void GetStations();
    void SetStations();
    // A station of the range that failed: reported, and remembered for the exit status.
    void StationFailed(int station, const transport::Result& r, const std::string& who);
    // The end of a command over the range: 0 when every station answered, else the status of
    // the first that did not, after `summary` with how many of `of` did (0: the whole range);
    // a port error ends it at once.
    void FinishRange(bool reachedAll, BusText summary = BusText::NotAllAnswered,
                     std::size_t of = 0);
    void StartDoctor();
    void DoctorRound();
    void EndDoctor();

    Options options_;
    transport::LineClient& line_;
    transport::ClientLoop& loop_;
    std::string lineText_;
    Output& output_;
    std::function<void(int)> finish_;
    bool finished_ = false;

    std::optional<commands::PollSchedule> schedule_;
    commands::PollStatistics statistics_;
    std::optional<int> lastFailure_;
    long long polled_ = 0;  // readings taken: polled, or pushed frames shown
    std::unique_ptr<transport::ClientTimer> timer_;
    std::optional<commands::MeasurementOutcome> unshown_;

    commands::FrameFinder finder_;

    std::vector<commands::SavedRow> saved_;  // param save: the rows read so far
    commands::ParameterFile load_;           // param load: the station's rows, in row order
    commands::LoadPlan plan_;                // param load: each station's rows
    std::size_t loadIndex_ = 0;              // the station of plan_ being loaded
    std::size_t saveIndex_ = 0;              // param save: the station of -a being read
    std::vector<commands::StationRows> savedStations_;
    std::vector<std::uint16_t> before_;  // param load: what the station held, per file row
    LoadProgress loadProgress_;

    int answeredStations_ = 0;
    // poll over a range, by station of -a: 0 once it answered, else its first failure's status.
    std::vector<std::optional<int>> polledStations_;
    std::optional<int> stationFailure_;  // the status of the first station that failed
    std::optional<commands::DoctorTally> tally_;
    std::uint64_t strayCounted_ = 0;
    bool progress_ = false;
    bool portFailed_ = false;
    // Cleared when the session goes, so that a late reply finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kt7604::ctl
