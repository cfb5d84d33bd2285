/*
 * Passes each request to the bus and deals with what follows from it. Reply compares the first
 * station's settings before and after, saves them when they differ, and logs why a request got no
 * answer. Shape turns a frame into timed writes and logs when the faults drop it.
 */
#include "sim/responder.h"

#include <iostream>
#include <string>

#include "sim/request_parser.h"
#include "sim/state_file.h"

namespace kt7604::sim {
namespace {

// The addresses on the bus as the log names them: "1", or "1,2,5 (2 silent)".
std::string Addresses(const std::vector<StationSettings>& stations, const Bus& bus) {
    // With stations 1, 2 and 5, of which 2 and 5 are silent, this gives "1,2,5 (2,5 silent)".
    std::string list;
    std::string silent;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const std::string address = std::to_string(unsigned{stations[i].address});
        list += (i ? "," : "") + address;
        if (bus.at(i).silent) {
            silent += (silent.empty() ? "" : ",") + address;
        }
    }
    return silent.empty() ? list : list + " (" + silent + " silent)";
}

// Why the bus kept quiet about a frame, for the log.
std::string Silence(std::span<const std::uint8_t> frame, const std::vector<StationSettings>& before,
                    const Bus& bus) {
    const std::optional<ParsedRequest> request = ParseRequest(frame);
    if (!request) {
        return "no reply: wrong check code or too short";
    }
    return "no reply: for station " + std::to_string(request->station) +
           (before.size() == 1 ? ", this is " : ", this bus holds ") + Addresses(before, bus);
}

std::vector<StationSettings> SettingsOf(const Bus& bus) {
    std::vector<StationSettings> all;
    // The copies keep the order of the bus, so index i here matches bus.at(i).
    for (std::size_t i = 0; i < bus.size(); ++i) {
        all.push_back(bus.at(i).station.settings());
    }
    return all;
}

}  // namespace

Responder::Responder(Bus& bus, WireLog& log, const FaultOptions& faults, ReplyFraming framing,
                     std::filesystem::path statePath)
    : bus_(bus), log_(log), faults_(faults, framing), statePath_(std::move(statePath)) {}

std::optional<Frame> Responder::Reply(std::span<const std::uint8_t> request,
                                      std::chrono::milliseconds sinceStart) {
    // Taken before the bus handles the request, which may change a station's address: the log then
    // names the addresses that the request met. The bus needs at least one station, as before[0]
    // is read unchecked.
    const std::vector<StationSettings> before = SettingsOf(bus_);
    std::optional<Frame> reply = bus_.Handle(request, sinceStart);
    if (bus_.at(0).station.settings() != before[0]) {
        Persist();
    }
    if (!reply) {
        log_.Note(Silence(request, before, bus_));
    }
    return reply;
}

std::vector<TimedWrite> Responder::Shape(Frame frame, const char* what) {
    std::vector<TimedWrite> writes = faults_.Shape(std::move(frame));
    if (writes.empty()) {
        log_.Note(std::string(what) + " dropped (fault injection)");
    }
    return writes;
}

void Responder::Persist() {
    // An empty path means that no state is kept.
    if (statePath_.empty()) {
        return;
    }
    std::string error;
    // The file keeps the first station, as it did before there were buses.
    if (!SaveState(statePath_, bus_.at(0).station.settings(), error)) {
        // A failed save is only reported; the reply still goes out and the new settings stay in
        // force in memory.
        std::cerr << "kt7604-sim: " << error << std::endl;
    }
}

}  // namespace kt7604::sim
