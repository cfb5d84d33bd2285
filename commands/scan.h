#pragma once
// `scan`: which stations of a range answer a measurement query, one after another.

#include <functional>

#include "commands/frames.h"
#include "transport/line_client.h"

namespace kt7604::commands {

// A station answers when its reply is well formed: a reading or an exception reply.
bool Answered(const transport::Result& r);

struct ScanHandlers {
    // Each station's result, in order, as it comes.
    std::function<void(int station, const transport::Result&)> each;
    // After the last station, or after a port error, which ends the scan.
    std::function<void()> finished;
};

// Queries first..last; the next request goes once the previous one has its result, so that
// a port error stops the scan where it happened.
void Scan(transport::LineClient& line, int first, int last, Attempts attempts,
          ScanHandlers handlers);

}  // namespace kt7604::commands
