#include "toolkit/growing_pause.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kt7604::toolkit {

std::chrono::milliseconds NominalPause(const PauseRule& rule, int failures) {
    if (failures <= 0) {
        return std::chrono::milliseconds(0);
    }
    const auto cap = std::max(rule.cap, std::chrono::milliseconds(0));
    if (rule.first >= cap) {
        return cap;
    }
    // Doubling in whole milliseconds stops as soon as the cap is reached, so no count of
    // failures can overflow it.
    auto pause = std::max(rule.first, std::chrono::milliseconds(0));
    for (int i = 1; i < failures && pause < cap; ++i) {
        pause = pause.count() == 0 ? pause : pause * 2;
    }
    return std::min(pause, cap);
}

UnitRandom SystemUnitRandom() {
    std::random_device seed;
    return [engine = std::minstd_rand(seed()), unit = std::uniform_real_distribution<double>(
                                                   0.0, 1.0)]() mutable { return unit(engine); };
}

GrowingPause::GrowingPause(PauseRule rule, UnitRandom random)
    : rule_(rule), random_(random ? std::move(random) : SystemUnitRandom()) {
    rule_.jitter = std::clamp(rule_.jitter, 0.0, 1.0);
}

std::chrono::milliseconds GrowingPause::Next() {
    if (failures_ < 1'000'000) {
        ++failures_;
    }
    const auto nominal = NominalPause(rule_, failures_);
    if (rule_.jitter <= 0.0) {
        return nominal;
    }
    const double u = std::clamp(random_(), 0.0, 1.0);
    const auto off =
        static_cast<long long>(std::floor(static_cast<double>(nominal.count()) * rule_.jitter * u));
    // Never the whole pause: a draw of one at full jitter still leaves a millisecond.
    return std::chrono::milliseconds(
        std::max<long long>(nominal.count() - off, std::min<long long>(nominal.count(), 1)));
}

}  // namespace kt7604::toolkit
