#pragma once
// A Modbus RTU frame as raw bytes; its check code is modbus/check_code.h's.

#include <cstdint>
#include <vector>

#include "modbus/check_code.h"

namespace kt7604::sim {

using Frame = std::vector<std::uint8_t>;

}  // namespace kt7604::sim
