#pragma once
// The station's end of the line: the master side of a fresh pseudo-terminal, or an existing
// serial device, in raw mode and non-blocking.

#include <optional>
#include <string>

#include "sim/unique_fd.h"

namespace kt7604::sim {

struct StationLine {
    UniqueFd fd;           // what the station reads and writes
    UniqueFd heldPeer;     // a pseudo-terminal's tool side, held open so the line survives the
                           // tool closing and reopening it
    std::string toolPath;  // the device the tool opens
};

struct LineOpen {
    std::optional<StationLine> line;
    std::string error;
};

LineOpen OpenPseudoTerminal(int baud);
LineOpen OpenSerialDevice(const std::string& path, int baud);

// The rate the far end has set on a pseudo-terminal, read from the station's (master) side,
// which sees the tool side's settings; nullopt when it cannot be read or is no standard rate.
std::optional<int> FarEndRate(int masterFd);

}  // namespace kt7604::sim
