#include "bridge/line_poller.h"

#include "bridge/fault_words.h"
#include "bridge/line_load.h"
#include "modbus/hex_text.h"
#include "transport/open_link.h"

namespace kt7604::bridge {
namespace {

constexpr std::chrono::milliseconds kFirstReopenPause{250};
// The largest share of a reopening's pause taken off at random, so that lines lost together
// (a gateway's bus, a hub of adapters) are not reopened in step.
constexpr double kReopenJitter = 0.25;

std::vector<std::chrono::milliseconds> Intervals(const LineConfig& config) {
    std::vector<std::chrono::milliseconds> out;
    for (const StationConfig& s : config.stations) {
        out.push_back(s.interval);
    }
    return out;
}

std::string Ms(SteadyClock::duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 1000.0)
               .substr(0, 6) +
           " ms";
}

}  // namespace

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
      misses_(config.stations.size(), 0) {
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &LinePoller::Poll);
    reopen_.setSingleShot(true);
    connect(&reopen_, &QTimer::timeout, this, &LinePoller::Open);
}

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
        if (!openFailureLogged_) {
            log_.Event("line " + config_.name + ": cannot open " + device_ + ": " +
                       LinkFailureWords(outcome) + "; trying again, at most every " +
                       std::to_string(config_.reopenMax.count()) + " ms");
            openFailureLogged_ = true;
        }
        MarkAll(Availability::Offline, "its line is closed", true);
        reopen_.start(static_cast<int>(reopenPause_.Next().count()));
        return;
    }
    open_ = true;
    // Fresh turns from now on: the time the line was away is not owed to anyone.
    schedule_ = LineSchedule(Intervals(config_), ExchangeTime(config_.baud), config_.backoffMax,
                             SteadyClock::now());
    reopenPause_.Reset();
    openFailureLogged_ = false;
    log_.Event("line " + config_.name + ": " + device_ + " open at " +
               std::to_string(config_.baud) + " baud, " + std::to_string(config_.stations.size()) +
               " stations");
    Poll();
}

void LinePoller::Lose(const LinkFailure& why) {
    log_.Event("line " + config_.name + ": lost " + device_ + " (" + LinkFailureWords(why) +
               "); reopening");
    // The link is closed by now; the same one is opened again after the pause.
    open_ = false;
    wake_.stop();
    MarkAll(Availability::Offline, "its line is lost", true);
    reopenPause_.Reset();
    reopen_.start(static_cast<int>(reopenPause_.Next().count()));
}

void LinePoller::Mark(std::size_t station, Availability now, const std::string& why,
                      bool lineDown) {
    if (availability_[station] == now) {
        return;
    }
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
    publisher_.Availability(index_, station, online);
}

void LinePoller::MarkAll(Availability now, const std::string& why, bool lineDown) {
    for (std::size_t i = 0; i < config_.stations.size(); ++i) {
        Mark(i, now, why, lineDown);
    }
}

void LinePoller::Poll() {
    if (busy_ || !open_) {
        return;
    }
    const SteadyClock::time_point now = SteadyClock::now();
    const std::optional<std::size_t> next = schedule_.Next(now);
    if (!next) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(schedule_.NextDue() - now);
        wake_.start(static_cast<int>(std::max<long long>(0, wait.count())));
        return;
    }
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
    if (log_.verbose()) {
        const auto request = commands::MeasurementRequest(config_.stations[station].address);
        log_.Traffic("line " + Name(station) + ": " + CommandText(request.frame) + "-> " +
                     CommandText(r.reply) + "(" + ResultWords(r) + ", " + Ms(r.roundTrip) + ")");
    }
    if (r.outcome == transport::Outcome::PortError) {
        Lose(r.link);
        return;
    }
    if (outcome.reading) {
        ++counters_.readings;
        misses_[station] = 0;
        schedule_.Answered(station, now);
        Mark(station, Availability::Online, {});
        publisher_.Reading(index_, station, *outcome.reading);
    } else {
        ++counters_.failures;
        if (++misses_[station] < config_.offlineAfter &&
            availability_[station] != Availability::Offline) {
            schedule_.Missed(station, now);
            Poll();
            return;
        }
        schedule_.Failed(station, now);
        Mark(station, Availability::Offline,
             ResultWords(r) + "; asked again with growing pauses up to " +
                 std::to_string(
                     std::max(config_.backoffMax, config_.stations[station].interval).count()) +
                 " ms");
    }
    Poll();
}

}  // namespace kt7604::bridge
