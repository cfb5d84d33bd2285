#pragma once
// What only this machine can tell about a configuration that reads well: that no two lines
// share one serial device (COM1 and /dev/ttyS0, a symlink and its target, a second device node
// of it: compared as the line claims compare them), that each line's device is one (a missing
// device is only a warning: it may be plugged in later), and that the files the broker table
// names are there and readable by the user the bridge runs as.

#include <optional>
#include <vector>

#include "bridge/bridge_config.h"
#include "serial/device_names.h"

namespace kt7604::bridge {

// The first fault, placed in the file; nothing when there is none. Warnings are appended to
// `warnings`, placed alike.
std::optional<ConfigError> CheckOnThisMachine(
    const BridgeConfig& config, std::vector<ConfigError>& warnings,
    const EnvironmentLookup& environment = ProcessEnvironment);

}  // namespace kt7604::bridge
