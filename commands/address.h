#pragma once
// `address get` and `address set`: the fixed address read (one sensor on the line), and the
// address change confirmed by a measurement query at the new address.

#include <functional>
#include <optional>

#include "commands/frames.h"
#include "transport/line_client.h"

namespace kt7604::commands {

struct AddressOutcome {
    transport::Result result;
    std::optional<int> station;  // the address a verified reply carries
};

void ReadAddress(transport::LineClient& line, Attempts attempts,
                 std::function<void(const AddressOutcome&)> done);

// Whether `address` may be given to a station (1..247).
bool ValidStation(int address);

enum class ChangeStep { Change, Confirm };

struct ChangeOutcome {
    ChangeStep step = ChangeStep::Change;  // the step that failed, or Confirm when all went well
    transport::Result result;              // that step's result
    // The new address the change's reply carries; when it is not the one asked for, the
    // change's result is a bad reply.
    std::optional<int> reported;
    bool Confirmed() const { return step == ChangeStep::Confirm && result.ok(); }
};

// Changes `station`'s address to `newAddress`: the reply must name the new address, and the
// station must then answer a measurement query there.
void ChangeAddress(transport::LineClient& line, int station, int newAddress, Attempts attempts,
                   std::function<void(const ChangeOutcome&)> done);

}  // namespace kt7604::commands
