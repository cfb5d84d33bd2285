/*
 * Walks the list by callbacks instead of a loop: Go hands the step a Turn whose next calls Go
 * again. The callbacks share ownership of the Round and so keep it alive while a step waits. A
 * step must call next or stop in the end, or finished does not run.
 */
#include "commands/in_turn.h"

#include <memory>

namespace kt7604::commands {

namespace {

struct Round : std::enable_shared_from_this<Round> {
    std::vector<int> stations;
    StationStep step;
    std::function<void(bool)> finished;
    std::size_t at = 0;
    bool done = false;

    void Go() {
        if (at == stations.size()) {
            End(true);
            return;
        }
        // Advanced before the step runs, because the step may call next before it returns.
        const std::size_t index = at++;
        auto self = shared_from_this();
        // A turn moves on once, however often its step calls next.
        auto taken = std::make_shared<bool>(false);
        step(stations[index], index,
             {[self, taken] {
                  if (!*taken) {
                      *taken = true;
                      self->Go();
                  }
              },
              [self] { self->End(false); }});
    }
    void End(bool all) {
        if (done) {
            return;
        }
        // Set before the call, so a stop from within finished is ignored.
        done = true;
        finished(all);
    }
};

}  // namespace

void InTurn(std::vector<int> stations, StationStep step, std::function<void(bool)> finished) {
    auto round = std::make_shared<Round>();
    round->stations = std::move(stations);
    round->step = std::move(step);
    round->finished = std::move(finished);
    round->Go();
}

}  // namespace kt7604::commands
