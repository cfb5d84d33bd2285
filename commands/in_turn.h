#pragma once
// An operation run on each station of a list in turn, one at a time: the next starts only
// when the previous one says it is done, so that one request is on the line at a time and
// the stations are served round robin.

#include <functional>
#include <vector>

namespace kt7604::commands {

// `next` continues with the following station; `stop` ends the round at once (a port error).
struct Turn {
    std::function<void()> next;
    std::function<void()> stop;
};

using StationStep = std::function<void(int station, std::size_t index, Turn turn)>;

// Runs `step` for each station in order; `finished` runs once, after the last station or a
// stop, with whether every station was reached. An empty list finishes at once.
void InTurn(std::vector<int> stations, StationStep step, std::function<void(bool)> finished);

}  // namespace kt7604::commands
