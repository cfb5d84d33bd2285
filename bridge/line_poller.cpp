/*
 * Runs one line as a loop of callbacks. Poll picks the next piece of work and starts one
 * asynchronous exchange; the callback that ends it clears busy_ and calls Poll again. Waiting
 * writes come first, then due parameter rows, then the measurement the schedule gives; with
 * nothing due, a timer is set for the next due time. A port error leaves the loop through Lose,
 * and it resumes when the reopen timer has led to a successful open. The exchange callbacks hold a
 * weak pointer to alive_, so one that arrives after the poller is gone does nothing.
 */
#include "bridge/line_poller.h"

#include "bridge/fault_words.h"
#include "bridge/line_load.h"
#include "modbus/hex_text.h"
#include "sensor/parameters.h"
#include "transport/open_link.h"

namespace kt7604::bridge {
namespace {

// The first pause of a series. With up to a quarter taken off by the jitter below, it lasts
// between about 188 and 250 ms.
constexpr std::chrono::milliseconds kFirstReopenPause{250};
// The largest share of a reopening's pause taken off at random, so that lines lost together
// (a gateway's bus, a hub of adapters) are not reopened in step.
constexpr double kReopenJitter = 0.25;

// Keeps the order of the stations, because the schedule names a station by its index in this list.
std::vector<std::chrono::milliseconds> Intervals(const LineConfig& config) {
    std::vector<std::chrono::milliseconds> out;
    for (const StationConfig& s : config.stations) {
        out.push_back(s.interval);
    }
    return out;
}

// Cuts the number to six characters without rounding: 12345 microseconds give "12.345 ms", 123456
// give "123.45 ms".
std::string Ms(SteadyClock::duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 1000.0)
               .substr(0, 6) +
           " ms";
}

}  // namespace

// The configuration, the sink and the log are kept by reference and must outlive the poller.
LinePoller::LinePoller(const LineConfig& config, std::size_t index, ReadingSink& publisher,
                       EventLog& log)
    : config_(config),
      index_(index),
      publisher_(publisher),
      log_(log),
      device_(DeviceForPort(config.port)),
      schedule_(Intervals(config), ExchangeTime(config.baud), config.backoffMax,
                SteadyClock::now()),
      reopenPause_({kFirstReopenPause, config.reopenMax, kReopenJitter}),
      availability_(config.stations.size(), Availability::Unknown),
      misses_(config.stations.size(), 0),
      health_(config.stations.size()),
      rowsDue_(config.stations.size()) {
    wake_.setSingleShot(true);
    // Qt's default coarse timer may be off by up to 5 %, which is 50 ms on a wait of one second.
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &LinePoller::Poll);
    reopen_.setSingleShot(true);
    connect(&reopen_, &QTimer::timeout, this, &LinePoller::Open);
}

// The callbacks test whether alive_ has expired, not the value it holds. It is the last member
// declared and so the first destroyed, which means it has expired before line_ is taken down; keep
// it last.
LinePoller::~LinePoller() {
    *alive_ = false;
}

std::string LinePoller::Name(std::size_t station) const {
    return config_.name + "/" + config_.stations[station].topic;
}

void LinePoller::Start() {
    log_.Event(LoadReport(config_, schedule_.load(), schedule_.stretch()));
    Open();
}

void LinePoller::Open() {
    // No timer is started here: device_ is set once in the constructor, so another attempt would
    // find it just as empty.
    if (device_.empty()) {
        log_.Event("line " + config_.name + ": port " + config_.port + " names no device");
        return;
    }
    if (!line_) {
        // The configuration was checked: a network port is written right.
        auto link = transport::LinkForPort(device_, config_.baud, config_.connectTimeout);
        line_ = std::make_unique<transport::Line>(
            std::move(std::get<std::unique_ptr<ByteLink>>(link)),
            transport::ClientDefaults{config_.timeout, config_.retries});
    }
    line_->Open([this](const LinkFailure& outcome) { Opened(outcome); });
}

void LinePoller::Opened(const LinkFailure& outcome) {
    if (outcome.failed()) {
        // Said once for a series of failed attempts; a successful open clears the flag, so the
        // next series is logged again.
        if (!openFailureLogged_) {
            log_.Event("line " + config_.name + ": cannot open " + device_ + ": " +
                       LinkFailureWords(outcome) + "; trying again, at most every " +
                       std::to_string(config_.reopenMax.count()) + " ms");
            openFailureLogged_ = true;
        }
        // Runs at every failed attempt, yet a station already offline is neither logged nor
        // published again, since Mark returns when nothing changes.
        MarkAll(Availability::Offline, "its line is closed", true);
        SetLine(LineState::Closed);
        reopen_.start(static_cast<int>(reopenPause_.Next().count()));
        return;
    }
    // Must be set before the Poll at the end, which does nothing while the line is not open.
    open_ = true;
    SetLine(LineState::Open);
    // What the stations hold may have changed while the line was away.
    const SteadyClock::time_point now = SteadyClock::now();
    // Poll takes due rows before measurements, so these rows are read ahead of the first readings
    // after an opening.
    for (std::size_t i = 0; i < config_.stations.size(); ++i) {
        if (!config_.stations[i].writable.empty()) {
            rowsDue_[i] = now;
        }
    }
    // Fresh turns from now on: the time the line was away is not owed to anyone.
    schedule_ = LineSchedule(Intervals(config_), ExchangeTime(config_.baud), config_.backoffMax,
                             SteadyClock::now());
    // A connection made is not yet a good one: a gateway may take it and close it at once.
    // The pause starts again from its first only once a reply has come over it (Heard).
    openFailureLogged_ = false;
    log_.Event("line " + config_.name + ": " + device_ + " open at " +
               std::to_string(config_.baud) + " baud, " + std::to_string(config_.stations.size()) +
               " stations");
    Poll();
}

// Called from the exchange callbacks after they have cleared busy_; otherwise the Poll after the
// reopening would return at once and the line would stand still.
void LinePoller::Lose(const LinkFailure& why) {
    log_.Event("line " + config_.name + ": lost " + device_ + " (" + LinkFailureWords(why) +
               "); reopening");
    // The link is closed by now; the same one is opened again after the pause.
    open_ = false;
    wake_.stop();
    MarkAll(Availability::Offline, "its line is lost", true);
    SetLine(LineState::Closed);
    // open_ is false by now, so a command handed in while these results go out is refused by
    // Command instead of joining the queue.
    FailWrites("the line was lost before it was written");
    // Lost after a reply: the first pause again; lost before any: the pause grows, as for a
    // device that cannot be opened.
    reopen_.start(static_cast<int>(reopenPause_.Next().count()));
}

void LinePoller::Heard(const transport::Result& r) {
    // Any other outcome, a timeout included, leaves the pause as far as it has grown. An exception
    // counts because a station had to answer to send it.
    if (r.outcome == transport::Outcome::Reply || r.outcome == transport::Outcome::Exception) {
        reopenPause_.Reset();
    }
}

void LinePoller::Mark(std::size_t station, Availability now, const std::string& why,
                      bool lineDown) {
    if (availability_[station] == now) {
        return;
    }
    // Taken before the next line overwrites the old state.
    const bool first = availability_[station] == Availability::Unknown;
    availability_[station] = now;
    const bool online = now == Availability::Online;
    // A station that was never heard of and is offline from the start of a closed line is
    // said once for the line, not once per station.
    if (online || !first || !lineDown) {
        log_.Event("station " + Name(station) + " (" +
                   std::to_string(config_.stations[station].address) +
                   "): " + (online ? std::string("online") : "offline, " + why));
    }
    // Published even when the log stays silent, so a station never heard of on a closed line still
    // shows as offline.
    publisher_.Availability(index_, station, online);
}

void LinePoller::MarkAll(Availability now, const std::string& why, bool lineDown) {
    for (std::size_t i = 0; i < config_.stations.size(); ++i) {
        Mark(i, now, why, lineDown);
        // Asked apart from Mark, which may have returned early: a station that was already offline
        // can still have a change of health to publish.
        if (lineDown && health_[i].LineDown()) {
            publisher_.Health(index_, i, health_[i].health());
        }
    }
}

void LinePoller::SetLine(LineState state) {
    // lineState_ starts empty, and empty equals no state, so the first state is published
    // whichever it is.
    if (lineState_ != state) {
        lineState_ = state;
        publisher_.LineChanged(index_, state);
    }
}

void LinePoller::Poll() {
    // May be called at any time. While an exchange is under way its callback will call again, and
    // while the line is closed Opened will.
    if (busy_ || !open_) {
        return;
    }
    if (!writes_.empty()) {
        PendingWrite write = std::move(writes_.front());
        // Taken off the queue before it is sent, so a later command for the same row cannot
        // replace a write already on the wire; it queues behind it.
        writes_.pop_front();
        Write(std::move(write));
        return;
    }
    const SteadyClock::time_point now = SteadyClock::now();
    if (const std::optional<std::size_t> rows = RowsDue(now)) {
        ReadRows(*rows);
        return;
    }
    const std::optional<std::size_t> next = schedule_.Next(now);
    if (!next) {
        // The wake is the earliest of the next measurement and the row readings still to come;
        // stations without a time for their rows do not count.
        SteadyClock::time_point wake = schedule_.NextDue();
        for (const auto& due : rowsDue_) {
            if (due) {
                wake = std::min(wake, *due);
            }
        }
        // Rounded up: a wait of 2.4 ms cut to 2 would wake Poll before anything is due, only to
        // set the timer again.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - now);
        // A due time that has just passed gives a negative wait, which becomes 0 and fires at
        // once.
        wake_.start(static_cast<int>(std::max<long long>(0, wait.count())));
        return;
    }
    // Set before the request is made. Set after it, a callback that came within the call would
    // clear the flag first, and the line would then count as busy for good.
    busy_ = true;
    const std::size_t station = *next;
    std::weak_ptr<bool> alive = alive_;
    commands::ReadMeasurement(line_->client(), config_.stations[station].address,
                              commands::Attempts{config_.timeout, config_.retries},
                              [this, alive, station](const commands::MeasurementOutcome& o) {
                                  if (!alive.expired()) {
                                      Done(station, o);
                                  }
                              });
}

void LinePoller::Done(std::size_t station, const commands::MeasurementOutcome& outcome) {
    busy_ = false;
    const SteadyClock::time_point now = SteadyClock::now();
    const transport::Result& r = outcome.result;
    Heard(r);
    if (log_.verbose()) {
        const auto request = commands::MeasurementRequest(config_.stations[station].address);
        log_.Traffic("line " + Name(station) + ": " + CommandText(request.frame) + "-> " +
                     CommandText(r.reply) + "(" + ResultWords(r) + ", " + Ms(r.roundTrip) + ")");
    }
    // Leaves before the counters and the schedule are touched: a lost port is not a miss of this
    // station.
    if (r.outcome == transport::Outcome::PortError) {
        Lose(r.link);
        return;
    }
    if (health_[station].Polled(r, outcome.reading.has_value())) {
        publisher_.Health(index_, station, health_[station].health());
    }
    // The reading decides, not the outcome of the exchange: whatever ends without one takes the
    // failure branch.
    if (outcome.reading) {
        ++counters_.readings;
        misses_[station] = 0;
        schedule_.Answered(station, now);
        // Comes before the reading is published, so the sink hears that the station is online
        // first.
        Mark(station, Availability::Online, {});
        publisher_.Reading(index_, station, *outcome.reading);
        // Rows that could not be read are read once the station answers again.
        if (!config_.stations[station].writable.empty() && !rowsDue_[station]) {
            rowsDue_[station] = now;
        }
    } else {
        ++counters_.failures;
        // With offline_after at 3, the first two misses go to Missed and the third to Failed. A
        // station already offline, for instance after a lost line, goes to Failed at its first
        // miss, whatever its count.
        if (++misses_[station] < config_.offlineAfter &&
            availability_[station] != Availability::Offline) {
            schedule_.Missed(station, now);
            Poll();
            return;
        }
        schedule_.Failed(station, now);
        // Logged at the change only, though later failures come here too. The pause named is the
        // larger of the two limits: a backoff of 60000 ms and an interval of 300000 ms give
        // 300000.
        Mark(station, Availability::Offline,
             ResultWords(r) + "; asked again with growing pauses up to " +
                 std::to_string(
                     std::max(config_.backoffMax, config_.stations[station].interval).count()) +
                 " ms");
    }
    Poll();
}

void LinePoller::Command(std::size_t station, int row, std::uint16_t value, std::string asked) {
    PendingWrite write{station, row, value, std::move(asked)};
    // Refused at once rather than kept, so that no old command is written when the line comes back
    // much later.
    if (!open_) {
        Finish(write, false, std::nullopt, "the line is not open");
        return;
    }
    for (PendingWrite& waiting : writes_) {
        if (waiting.station == station && waiting.row == row) {
            // The older command gets its result before it is overwritten, and the message needs
            // write.asked, so the move comes last. The new command keeps the old one's place in
            // the queue.
            Finish(waiting, false, std::nullopt,
                   "replaced by a later command (" + write.asked + ") before it was written");
            waiting = std::move(write);
            return;
        }
    }
    writes_.push_back(std::move(write));
    Poll();
}

void LinePoller::Write(PendingWrite write) {
    busy_ = true;
    std::weak_ptr<bool> alive = alive_;
    const StationConfig& s = config_.stations[write.station];
    // Row and value are copied out because the lambda below moves write into itself within the
    // same call.
    const int row = write.row;
    const std::uint16_t value = write.value;
    commands::WriteParameter(
        line_->client(), s.address, row, value,
        commands::Attempts{config_.timeout, config_.retries},
        [this, alive, write = std::move(write)](const commands::WriteOutcome& o) {
            if (!alive.expired()) {
                Written(write, o);
            }
        });
}

void LinePoller::Written(const PendingWrite& write, const commands::WriteOutcome& outcome) {
    busy_ = false;
    const transport::Result& r = outcome.result;
    Heard(r);
    if (log_.verbose()) {
        log_.Traffic("line " + Name(write.station) + ": row " + std::to_string(write.row) +
                     " written " + std::to_string(write.value) + " (" + ResultWords(r) + ")");
    }
    if (r.outcome == transport::Outcome::PortError) {
        // This write has left the queue, so FailWrites inside Lose would not reach it; it needs
        // its own result first.
        Finish(write, false, std::nullopt, "the line was lost");
        Lose(r.link);
        return;
    }
    std::string reason;
    // The reason tells how far the write got: refused or unanswered, written but not read back, or
    // read back with another value. It stays empty when the value was verified.
    if (outcome.step == commands::WriteStep::Write && !r.ok()) {
        reason = outcome.echoDiffers
                     ? "the station answered the write with another register or value"
                     : "the write: " + ResultWords(r);
    } else if (!r.ok()) {
        reason = "written, but the read-back: " + ResultWords(r);
    } else if (!outcome.Verified()) {
        reason = "read back " + sensor::FormatParameter(write.row, *outcome.readBack) +
                 ", not the " + sensor::FormatParameter(write.row, write.value) + " written";
    }
    // Published even when it differs from what was asked, since it is what the station reported.
    if (outcome.readBack) {
        publisher_.Parameter(index_, write.station, write.row, *outcome.readBack);
    }
    Finish(write, outcome.Verified(), outcome.readBack, reason);
    // Every row again, as the station now holds them.
    rowsDue_[write.station] = SteadyClock::now();
    Poll();
}

// ok may be true only together with a read-back, because the log text dereferences it in that
// case. Written keeps to this by passing Verified(); the other callers pass false.
void LinePoller::Finish(const PendingWrite& write, bool ok, std::optional<std::uint16_t> readBack,
                        const std::string& reason) {
    CommandResult result;
    result.row = write.row;
    result.ok = ok;
    result.asked = write.asked;
    if (readBack) {
        result.readBack = sensor::FormatParameter(write.row, *readBack);
    }
    result.reason = reason;
    result.time = sensor::Clock::now();
    log_.Event("station " + Name(write.station) + " (" +
               std::to_string(config_.stations[write.station].address) + "): row " +
               std::to_string(write.row) + " set to " + write.asked +
               (ok ? ", read back " + *result.readBack : " refused: " + reason));
    publisher_.CommandDone(index_, write.station, result);
}

void LinePoller::FailWrites(const std::string& why) {
    std::deque<PendingWrite> failed;
    // The queue is emptied before the first result goes out, so whatever the sink does in response
    // cannot disturb the loop.
    failed.swap(writes_);
    for (const PendingWrite& w : failed) {
        Finish(w, false, std::nullopt, why);
    }
}

std::optional<std::size_t> LinePoller::RowsDue(SteadyClock::time_point now) const {
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < rowsDue_.size(); ++i) {
        // The longest overdue station wins, and with equal times the lower index. After an opening
        // all times are the same, so the rows are read in station order.
        if (rowsDue_[i] && *rowsDue_[i] <= now && (!first || *rowsDue_[i] < *rowsDue_[*first])) {
            first = i;
        }
    }
    return first;
}

void LinePoller::ReadRows(std::size_t station) {
    busy_ = true;
    std::weak_ptr<bool> alive = alive_;
    commands::ReadParameterRows(line_->client(), config_.stations[station].address,
                                commands::Attempts{config_.timeout, config_.retries},
                                [this, alive, station](const commands::ParameterRowsOutcome& o) {
                                    if (!alive.expired()) {
                                        RowsRead(station, o);
                                    }
                                });
}

void LinePoller::RowsRead(std::size_t station, const commands::ParameterRowsOutcome& outcome) {
    busy_ = false;
    const transport::Result& r = outcome.result;
    Heard(r);
    if (log_.verbose()) {
        log_.Traffic("line " + Name(station) + ": parameter rows (" + ResultWords(r) + ")");
    }
    if (r.outcome == transport::Outcome::PortError) {
        Lose(r.link);
        return;
    }
    if (outcome.rows) {
        // All rows are published, not just the writable ones.
        for (int row = 0; row < sensor::kParameterRows; ++row) {
            publisher_.Parameter(index_, station, row,
                                 (*outcome.rows)[static_cast<std::size_t>(row)]);
        }
        rowsDue_[station] = SteadyClock::now() + config_.stations[station].parameterInterval;
    } else {
        // Asked again once the station answers a poll.
        rowsDue_[station] = std::nullopt;
    }
    Poll();
}

}  // namespace kt7604::bridge
