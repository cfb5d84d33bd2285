#pragma once
// What is most likely wrong with a bus, from the pattern of what `doctor` counted. Each
// finding names a cause a technician can go and look at, with the stations it concerns; the
// words are kt7604ctl's.

#include <vector>

#include "commands/doctor_tally.h"

namespace kt7604::commands {

enum class Cause {
    NothingAnswers,   // no station answered at all: A and B swapped, the baud rate, the adapter
    StationSilent,    // these stations never answered, the others do: address, wiring, power
    TwoAtOneAddress,  // frames from these stations after they had answered: a second sensor there
    CutShort,         // replies shorter than they are: the line too fast for the adapter
    Noise,            // check-code errors, stray bytes, answers lost on several stations
    LooseStation,     // this station alone misses some queries: its wiring or power
    Refused,          // these stations answer the measurement query with an exception
};

struct Finding {
    Cause cause = Cause::Noise;
    std::vector<int> stations;  // the stations concerned, in the list's order
    friend bool operator==(const Finding&, const Finding&) = default;
};

// The findings, the most likely first; none when every query was answered cleanly. When
// nothing answered, that is the only finding.
std::vector<Finding> Diagnose(const DoctorTally& tally);

}  // namespace kt7604::commands
