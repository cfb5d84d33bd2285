#pragma once
// The command line of kt7604-sim.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "network/network_port.h"
#include "sim/ambient.h"
#include "sim/fault_injector.h"

namespace kt7604::sim {

struct SimOptions {
    std::string link;    // symlink to the tool's side of the pseudo-terminal
    std::string device;  // serve this serial device instead of a pseudo-terminal
    std::string state;   // file that keeps address and parameters across restarts
    // Serve on the network instead of a line: as a Modbus TCP gateway or a device server.
    std::optional<network::NetworkPort> listen;
    bool absentUnitException = false;  // Modbus TCP: exception 0x0B for a unit that is silent
    int baud = 9600;
    int address = 1;                   // the first of `addresses`
    std::vector<int> addresses = {1};  // the stations on the line, in the order given
    std::vector<int> silent;           // those of them that never answer
    // Stations of `addresses` that have a twin: a second sensor at the same address that
    // answers every request too, its reply kTwinLag after the first.
    std::vector<int> twins;
    // --baud was given: on a pseudo-terminal, requests sent while the far end set the line to
    // another rate are not heard, as a real sensor does not hear them.
    bool baudGiven = false;
    FaultOptions faults;
    bool paced = false;  // replies take the wire time of `baud`, as on a real line
    std::optional<Readings> measurements;      // surroundings held still at these values
    int temperatureCentre = kRoomTemperature;  // degC the temperature drifts around
    bool log = false;
    bool help = false;
    bool version = false;
};

struct OptionsParse {
    std::optional<SimOptions> options;
    std::string error;
};

// `args` without the program name.
OptionsParse ParseOptions(std::span<const std::string_view> args);

std::string HelpText();

}  // namespace kt7604::sim
