#pragma once
// A growing pause between attempts that fail (reconnecting to a broker, reopening a serial
// line or a gateway's connection): the first pause, then each one twice the last, never beyond
// the cap. A share of each pause is drawn at random (the jitter), taken off, never added, so
// that peers which failed together (every bridge of a site when the broker restarts) do not
// come back in step, and no pause ever exceeds the cap.

#include <chrono>
#include <functional>

namespace kt7604::toolkit {

struct PauseRule {
    std::chrono::milliseconds first{0};
    std::chrono::milliseconds cap{0};  // below `first`: every pause is the cap
    // The largest share of a pause taken off at random, 0 (none) to 1.
    double jitter = 0.0;
};

// The pause after `failures` attempts in a row have failed, before any jitter: `first` after
// one, doubling with each further failure, at most `cap`; zero for no failure.
std::chrono::milliseconds NominalPause(const PauseRule& rule, int failures);

// Where the jitter's chance comes from: each call a number in [0, 1).
using UnitRandom = std::function<double()>;

// A uniform source seeded from the system's entropy, for the programs.
UnitRandom SystemUnitRandom();

class GrowingPause {
public:
    // Without a source, SystemUnitRandom().
    explicit GrowingPause(PauseRule rule, UnitRandom random = {});

    // One more attempt failed: the pause to take before the next, NominalPause of the failures
    // so far less up to `jitter` of it: within (nominal * (1 - jitter), nominal].
    std::chrono::milliseconds Next();
    // An attempt succeeded: the next failure pauses `first` again.
    void Reset() { failures_ = 0; }
    int Failures() const { return failures_; }
    const PauseRule& Rule() const { return rule_; }

private:
    PauseRule rule_;
    UnitRandom random_;
    int failures_ = 0;
};

}  // namespace kt7604::toolkit
