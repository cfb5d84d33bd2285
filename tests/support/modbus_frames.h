#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kt7604::testing {

// The bytes of `hex` ("01 03 00 00 00 05") with their Modbus check code appended, low-order
// byte first. The check code is worked out here on its own, bit by bit, so that a test's
// expected frames never lean on the product's codec.
std::vector<std::uint8_t> Framed(const std::string& hex);

}  // namespace kt7604::testing
