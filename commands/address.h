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

enum class ChangeStep { Check, Change, Confirm };

struct ChangeOutcome {
    ChangeStep step = ChangeStep::Change;  // the step that failed, or Confirm when all went well
    transport::Result result;              // that step's result
    // The new address the change's reply carries; when it is not the one asked for, the
    // change's result is a bad reply.
    std::optional<int> reported;
    bool Confirmed() const { return step == ChangeStep::Confirm && result.ok(); }
    // Every check at the new address brought only frames another station pushed on its own
    // (active upload), so whether the address is free is not known; the change was not sent.
    bool pushedOnly = false;
    // Something answered at the new address before the change, which was then not sent.
    bool Occupied() const {
        return step == ChangeStep::Check && !pushedOnly &&
               result.outcome != transport::Outcome::PortError;
    }
};

// How often the check at the new address is asked when each answer is a frame another
// station pushed: a sensor in active upload pushes every interval, which can be shorter than
// the reply timeout.
inline constexpr int kFreeCheckAsks = 4;

enum class FreeCheck { Ask, Skip };

// Changes `station`'s address to `newAddress`: first (FreeCheck::Ask, and unless the two are
// the same) one measurement query at `newAddress` without retries, since two stations at one
// address garble each other's replies and neither can be reached apart again; any answer
// there, even a garbled or an exception reply, stops before the change; a whole, correct frame
// from another station is not an answer (a sensor in active upload pushed it while the check
// waited), and the check is asked again, kFreeCheckAsks times at most. Then the change,
// whose reply must name the new address, and a measurement query that the station must
// answer there.
void ChangeAddress(transport::LineClient& line, int station, int newAddress, Attempts attempts,
                   FreeCheck check, std::function<void(const ChangeOutcome&)> done);

}  // namespace kt7604::commands
