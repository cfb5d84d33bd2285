#pragma once
// One serial line of the bridge: opens its device (again and again with a growing pause while
// it is missing, or while a gateway takes its connection and drops it before any reply), asks
// its stations in the order the schedule gives, one request at a time, and hands readings and
// station availability to the publisher (or whatever sink it is given). Lines run
// independently.
//
// The line is also the queue of the parameter work, which takes the line between two polls,
// never beside one: a command first (write, then read back), then the parameter rows of a
// station that has writable ones, read at the line's opening, after each write and every
// parameter interval; the polls go on after. A command for a row that already has one waiting
// takes its place.

#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge_config.h"
#include "bridge/event_log.h"
#include "bridge/line_schedule.h"
#include "bridge/reading_sink.h"
#include "bridge/station_health.h"
#include "commands/parameter_commands.h"
#include "commands/read_measurement.h"
#include "toolkit/growing_pause.h"
#include "transport/line.h"

namespace kt7604::bridge {

struct LineCounters {
    std::uint64_t readings = 0;
    std::uint64_t failures = 0;
};

class LinePoller : public QObject {
public:
    LinePoller(const LineConfig& config, std::size_t index, ReadingSink& publisher, EventLog& log);
    ~LinePoller() override;

    void Start();

    // A checked command: `value` (the register value) for `row` of `station`, as `asked`.
    void Command(std::size_t station, int row, std::uint16_t value, std::string asked);

    const LineSchedule& schedule() const { return schedule_; }
    const LineCounters& counters() const { return counters_; }

private:
    void Open();
    void Opened(const LinkFailure& outcome);
    void Lose(const LinkFailure& why);
    // A reply (a Modbus exception included) came over the line: it is a good connection, and
    // the reopening pause starts from its first again.
    void Heard(const transport::Result& r);
    void Poll();
    void Done(std::size_t station, const commands::MeasurementOutcome& outcome);
    struct PendingWrite {
        std::size_t station;
        int row;
        std::uint16_t value;
        std::string asked;
    };
    void Write(PendingWrite write);
    void Written(const PendingWrite& write, const commands::WriteOutcome& outcome);
    void ReadRows(std::size_t station);
    void RowsRead(std::size_t station, const commands::ParameterRowsOutcome& outcome);
    // The first station whose parameter rows are due at `now`.
    std::optional<std::size_t> RowsDue(SteadyClock::time_point now) const;
    void Finish(const PendingWrite& write, bool ok, std::optional<std::uint16_t> readBack,
                const std::string& reason);
    void FailWrites(const std::string& why);
    void SetLine(LineState state);
    enum class Availability { Unknown, Online, Offline };
    // Publishes and logs a change of a station's availability; nothing when it stays.
    // `lineDown`: offline because the line itself is closed or lost, which a station never
    // heard of does not repeat for itself.
    void Mark(std::size_t station, Availability now, const std::string& why, bool lineDown = false);
    void MarkAll(Availability now, const std::string& why, bool lineDown);
    std::string Name(std::size_t station) const;

    const LineConfig& config_;
    std::size_t index_;
    ReadingSink& publisher_;
    EventLog& log_;
    std::string device_;
    LineSchedule schedule_;
    // Made once its device is known, then opened again after every loss or refused open.
    std::unique_ptr<transport::Line> line_;
    bool open_ = false;
    QTimer wake_;
    QTimer reopen_;
    toolkit::GrowingPause reopenPause_;
    bool busy_ = false;
    bool openFailureLogged_ = false;
    std::vector<Availability> availability_;
    std::vector<int> misses_;  // polls in a row each station left unanswered
    std::vector<HealthTracker> health_;
    std::deque<PendingWrite> writes_;
    // Of the stations with writable rows: when their rows are read next; nothing while that
    // waits for the station to answer a poll again.
    std::vector<std::optional<SteadyClock::time_point>> rowsDue_;
    std::optional<LineState> lineState_;
    LineCounters counters_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kt7604::bridge
