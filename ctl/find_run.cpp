/*
 * Searches for sensors by trying each rate in turn and each station at that rate, all through
 * callbacks on the event loop. Start fills the list of rates, then NextRate, Search and EndRate
 * form a cycle: Search opens a line and asks the stations, EndRate drops that line, and NextRate
 * takes the next rate or ends the run. Every ending goes through Finish. found_ decides between
 * success and no answer, and stop_ keeps a further rate from being opened.
 */
#include "ctl/find_run.h"

#include <unistd.h>

#include "commands/find_plan.h"
#include "commands/in_turn.h"
#include "commands/read_measurement.h"
#include "commands/scan.h"
#include "ctl/bus_texts.h"
#include "ctl/fault_text.h"
#include "network/network_port.h"

namespace kt7604::ctl {

FindRun::FindRun(toolkit::EventLoop& loop, const Options& options, PortChoice port,
                 std::chrono::milliseconds connectTimeout, Output& output,
                 std::function<void(int)> finish)
    : loop_(loop),
      options_(options),
      port_(std::move(port)),
      connectTimeout_(connectTimeout),
      output_(output),
      finish_(std::move(finish)) {}

void FindRun::Start() {
    // Behind a gateway the serial rate is the gateway's to set: only the addresses are tried.
    rates_ = network::IsNetworkPortText(port_.device) ? std::vector<int>{port_.baud}
                                                      : commands::FindRateOrder(port_.baud);
    NextRate();
}

void FindRun::Finish(int code) {
    // Ctrl+C, a port error and the end of the search can each get here; only the first status is
    // passed on.
    if (finished_) {
        return;
    }
    finished_ = true;
    *alive_ = false;
    finish_(code);
}

void FindRun::Interrupt() {
    // A reply that comes in after this is dropped by the handler in Search, which checks stop_.
    stop_ = true;
    if (found_.empty()) {
        output_.Note(Say(BusText::FindStopped));
    }
    Finish(found_.empty() ? 130 : kExitOk);
}

void FindRun::NextRate() {
    if (finished_) {
        return;
    }
    // stop_ doesn't get here with found_ empty: Interrupt has finished the run by then, and Search
    // sets it only after adding a sensor. The report of none found therefore means that the list
    // of rates was used up.
    if (stop_ || nextRate_ == rates_.size()) {
        if (found_.empty()) {
            std::string rates;
            for (const int r : rates_) {
                rates += (rates.empty() ? "" : Say(BusText::StationsJoin)) + std::to_string(r);
            }
            output_.Error(kExitTimeout, Say(BusText::FindNone, {rates, port_.device}));
            Finish(kExitTimeout);
            return;
        }
        Finish(kExitOk);
        return;
    }
    // The index moves on before the search begins. With two rates, the calls use 0 and 1, and the
    // third finds nextRate_ equal to the size and ends.
    Search(rates_[nextRate_++]);
}

void FindRun::Search(int baud) {
    auto link = transport::LoopLinkForPort(loop_, port_.device, baud, connectTimeout_);
    if (!std::holds_alternative<std::unique_ptr<ByteLink>>(link)) {
        output_.Error(kExitUsage, NetworkAddressFaultText(std::get<network::AddressFault>(link)));
        Finish(kExitUsage);
        return;
    }
    // Progress is for someone watching a terminal; a redirected stderr, CSV and JSON get no such
    // notes.
    if (::isatty(STDERR_FILENO) == 1 && options_.format == Format::Text) {
        output_.Note(Say(BusText::FindTrying, {std::to_string(baud)}));
    }
    // The client's defaults can stay as they are, since each request below brings its own timeout
    // and retries.
    line_ = std::make_unique<transport::LoopLine>(
        loop_, std::move(std::get<std::unique_ptr<ByteLink>>(link)), transport::ClientDefaults{});
    commands::Attempts attempts;
    attempts.timeout = options_.timeoutMs ? std::chrono::milliseconds(*options_.timeoutMs)
                                          : commands::FindTimeout(baud);
    attempts.retries = options_.retries.value_or(0);
    // The callbacks hold a weak pointer so that they can tell when this object is gone before they
    // touch its members. A shared copy would keep the flag alive, and expired() would never be
    // true.
    std::weak_ptr<bool> alive = alive_;
    line_->Open([this, alive, baud, attempts](const LinkFailure& outcome) {
        if (alive.expired()) {
            return;
        }
        if (outcome.failed()) {
            output_.Error(kExitPort, LinkFailureText(outcome));
            Finish(kExitPort);
            return;
        }
        commands::InTurn(
            commands::FindStationOrder(),
            [this, alive, baud, attempts](int station, std::size_t, commands::Turn turn) {
                commands::ReadMeasurement(
                    line_->client(), station, attempts,
                    [this, alive, baud, station, turn](const commands::MeasurementOutcome& m) {
                        if (alive.expired() || stop_) {
                            return;
                        }
                        // A lost port ends the whole run, because the remaining stations would be
                        // asked over the same line. Other failures only move on to the next
                        // station.
                        if (m.result.outcome == transport::Outcome::PortError) {
                            output_.Error(kExitPort, LinkFailureText(m.result.link));
                            Finish(kExitPort);
                            return;
                        }
                        if (commands::Answered(m.result)) {
                            found_.emplace_back(station, baud);
                            output_.Found(station, baud);
                            if (!options_.findAll) {
                                stop_ = true;
                                turn.stop();
                                return;
                            }
                        }
                        turn.next();
                    });
            },
            [this, alive](bool) {
                if (!alive.expired()) {
                    EndRate();
                }
            });
    });
}

void FindRun::EndRate() {
    // The line is let go from the event loop, outside its own handler.
    std::weak_ptr<bool> alive = alive_;
    loop_.Post([this, alive] {
        if (alive.expired()) {
            return;
        }
        // Let go before NextRate makes another line for the same port at a different rate.
        line_.reset();
        NextRate();
    });
}

}  // namespace kt7604::ctl
