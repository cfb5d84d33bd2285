#pragma once
// What one measurement poll costs a line: the request and its reply on the wire at the line's
// baud rate, and the silence the protocol keeps before each of them.

#include <chrono>
#include <string>

#include "bridge/bridge_config.h"

namespace kt7604::bridge {

std::chrono::nanoseconds ExchangeTime(int baud);

// The line's load in words for the start-up log: what the intervals ask of it, and the
// stretch when that is more than it carries.
std::string LoadReport(const LineConfig& line, double load, double stretch);

// The serial device a line's port names: a port number ("4") or "COM4" as the window maps
// it (KT7604_COM<N>, else /dev/ttyS<N-1>), or a device path as it is. Empty when a number
// names no port.
std::string DeviceForPort(const std::string& port);

}  // namespace kt7604::bridge
