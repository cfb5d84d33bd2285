#pragma once
// mbpoll (libmodbus's command-line master) as the simulator's independent peer: where it is,
// and the register values it printed.

#include <map>
#include <string>

namespace kt7604::testing {

inline constexpr const char* kMbpoll = "/usr/bin/mbpoll";

// The values of mbpoll's "[reference]: value" lines, by reference; other lines are skipped.
std::map<int, long> MbpollValues(const std::string& out);

// The same values in order of reference, separated by single spaces ("500 600 22 45 1013");
// empty when mbpoll printed none.
std::string MbpollValueText(const std::string& out);

}  // namespace kt7604::testing
