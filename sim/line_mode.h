#pragma once
// The simulator on a line: a fresh pseudo-terminal, or the serial device of --device, served
// until a stop signal. Its first line on stdout is the device the tool opens.

#include "sim/bus.h"
#include "sim/sim_options.h"
#include "sim/wire_log.h"
#include "toolkit/event_loop.h"

namespace kt7604::sim {

// The program's status: 0 after a stop signal, 1 when the line cannot be set up or fails, 64
// where this system has no such line.
int ServeLine(const SimOptions& options, toolkit::EventLoop& loop, Bus& bus, WireLog& log);

}  // namespace kt7604::sim
