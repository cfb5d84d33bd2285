#pragma once
// The bus answering requests, whichever way the simulator is reached (a serial line, or a
// network connection): the addressed station answers, the first station's settings go to the
// state file when they change, a request left unanswered is explained in the log, and what is
// sent is shaped by the configured faults.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "sim/bus.h"
#include "sim/fault_injector.h"
#include "sim/wire_log.h"

namespace kt7604::sim {

class Responder {
public:
    Responder(Bus& bus, WireLog& log, const FaultOptions& faults, ReplyFraming framing,
              std::filesystem::path statePath);

    // The reply to `request`, an RTU frame, or nothing when no station answers it.
    std::optional<Frame> Reply(std::span<const std::uint8_t> request,
                               std::chrono::milliseconds sinceStart);

    // The replies of further stations at the address of the last request (a twin).
    std::vector<Frame> LateReplies() { return bus_.TakeLateReplies(); }

    // The writes that carry `frame` with the faults applied; none when they drop it (said in
    // the log, naming it `what`).
    std::vector<TimedWrite> Shape(Frame frame, const char* what);

private:
    void Persist();

    Bus& bus_;
    WireLog& log_;
    FaultInjector faults_;
    std::filesystem::path statePath_;
};

}  // namespace kt7604::sim
