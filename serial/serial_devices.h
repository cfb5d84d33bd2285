#pragma once
// The serial devices this machine has, for a message that says which to use when the one
// asked for is not there.

#include <string>
#include <vector>

namespace kt7604 {

// The stable names under /dev/serial/by-id/, then /dev/ttyUSB*, /dev/ttyACM* and the on-board
// /dev/ttyS* with a UART behind them (Linux creates ttyS0..31 whether or not there is one:
// the kernel's UART type in sysfs tells, else whether the device opens), each list in name
// order. `root` stands for "/dev", for tests.
std::vector<std::string> SerialDevicesPresent(const std::string& root = "/dev");

}  // namespace kt7604
