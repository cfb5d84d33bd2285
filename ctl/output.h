#pragma once
// What kt7604ctl writes, in the three formats. Readings, parameter rows and stations go to
// `out`, one line each, flushed at once; errors, notes and statistics go to `err`.
//  - text: aligned columns under a header line, with the window's captions and units;
//  - csv: a header line, then one row per line;
//  - json: one object per line; errors too, as {"error":{"category":…,"message":…}}.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "commands/doctor_diagnosis.h"
#include "commands/frame_finder.h"
#include "commands/poll_statistics.h"
#include "ctl/exit_codes.h"
#include "ctl/options.h"
#include "sensor/reading.h"

namespace kt7604::ctl {

// Where a `param load` stands, by row: each row is in one list.
struct LoadProgress {
    std::vector<int> written;      // written and read back as written
    std::vector<int> unchanged;    // already held the file's value: not written
    std::vector<int> mismatched;   // written, but another value read back
    std::vector<int> unconfirmed;  // the write or its read-back went unanswered: it may hold
    std::vector<int> notWritten;   // not reached (or --dry-run)
    std::optional<int> station;    // the station, when the load goes to several
};

class Output {
public:
    Output(Format format, std::ostream& out, std::ostream& err)
        : format_(format), out_(out), err_(err) {}

    void Reading(const sensor::Reading& r);
    // A parameter row's register value, shown as the window shows it.
    void Parameter(int row, std::uint16_t value);
    // A row that `param load` changed (or would change, with --dry-run): register values.
    void Change(int row, std::uint16_t before, std::uint16_t after);
    // The end of a `param load`, on `err`: which rows were written, and which not.
    void LoadSummary(const LoadProgress& p, bool dryRun = false);
    // A station address: the result of `address get` and `address set`, or one of `scan`.
    void Station(int station);

    void Error(ExitCode code, std::string_view message,
               std::optional<std::uint8_t> exceptionCode = std::nullopt);
    // Something worth knowing that is not a result (a retried bad reply during a scan).
    void Note(std::string_view message);

    // The bus commands (output_bus.cpp).
    // A parameter row of one station of several: the station first.
    void StationParameter(int station, int row, std::uint16_t value);
    // A row that `param load` changed on one station of several.
    void StationChange(int station, int row, std::uint16_t before, std::uint16_t after);
    // A station of several that failed: in json a line on `out` with its station and fault,
    // so that every station of the range has its line; otherwise the message on `err`.
    void StationFault(int station, ExitCode code, std::string_view message,
                      std::optional<std::uint8_t> exceptionCode = std::nullopt);
    // A sensor `find` found.
    void Found(int station, int baud);
    // doctor: one station's counts, then the findings (text on `out`, csv on `err`).
    void DoctorRow(const commands::StationTally& t);
    void Diagnosis(const std::vector<commands::Finding>& findings);

    void PollSummary(const commands::PollStatistics& s);
    void MonitorSummary(const commands::FrameFinder& f);

private:
    void Line(std::ostream& to, std::string_view line);
    void HeaderOnce(std::string_view text, std::string_view csv);

    Format format_;
    std::ostream& out_;
    std::ostream& err_;
    bool headerDone_ = false;
};

}  // namespace kt7604::ctl
