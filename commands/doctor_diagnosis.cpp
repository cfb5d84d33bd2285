/*
 * Turns the counts of a DoctorTally into findings by filtering its stations once per cause.
 * Findings are added in their order of likelihood, so moving an `add` call changes the ranking.
 * Silence on the whole line ends the diagnosis early, because the later causes need at least one
 * station that was heard. Lost answers are weighed last against noise, to tell one bad station
 * from a bad line.
 */
#include "commands/doctor_diagnosis.h"

#include <algorithm>
#include <functional>

namespace kt7604::commands {

namespace {

std::vector<int> Where(const std::vector<StationTally>& tallies,
                       const std::function<bool(const StationTally&)>& holds) {
    std::vector<int> stations;
    for (const StationTally& t : tallies) {
        if (holds(t)) {
            stations.push_back(t.station);
        }
    }
    return stations;
}

}  // namespace

std::vector<Finding> Diagnose(const DoctorTally& tally) {
    const std::vector<StationTally>& all = tally.stations();
    std::vector<Finding> findings;
    // A cause without stations is dropped here, so callers can pass a filter's result untested. An
    // empty station list therefore gives no findings at all.
    auto add = [&findings](Cause cause, std::vector<int> stations) {
        if (!stations.empty()) {
            findings.push_back({cause, std::move(stations)});
        }
    };
    const std::vector<int> heard = Where(all, [](const StationTally& t) { return t.Heard(); });
    if (heard.empty()) {
        add(Cause::NothingAnswers, Where(all, [](const StationTally&) { return true; }));
        return findings;
    }
    add(Cause::StationSilent, Where(all, [](const StationTally& t) { return !t.Heard(); }));
    std::vector<int> twins = Where(all, [](const StationTally& t) { return t.answeredTwice > 0; });
    if (twins.empty()) {
        // A correct frame from another station, but none that had answered already: who sent
        // it is not known, the pattern is the same.
        twins = Where(all, [](const StationTally& t) { return t.wrongStation > 0; });
    }
    add(Cause::TwoAtOneAddress, twins);
    add(Cause::CutShort, Where(all, [](const StationTally& t) { return t.cutShort > 0; }));

    // Stations that answer, but miss some of their queries.
    const std::vector<int> missing =
        Where(all, [](const StationTally& t) { return t.Heard() && t.timeouts > 0; });
    std::vector<int> noisy =
        Where(all, [](const StationTally& t) { return t.checkCodeErrors > 0 || t.malformed > 0; });
    if (tally.strayBytes() > 0 && noisy.empty()) {
        noisy = heard;  // stray bytes belong to no station: the line as a whole
    }
    // One station losing answers on an otherwise quiet line points to that station. With timeouts
    // at 3 alone the finding is LooseStation {3}; if 1 also has check-code errors, it is Noise {1,
    // 3}.
    const bool loose = missing.size() == 1 && noisy.empty();
    if (!loose) {
        for (const int s : missing) {
            if (std::find(noisy.begin(), noisy.end(), s) == noisy.end()) {
                noisy.push_back(s);
            }
        }
        // The merge appended the missing stations at the end; filtering the full list again
        // restores its order.
        std::vector<int> ordered = Where(all, [&noisy](const StationTally& t) {
            return std::find(noisy.begin(), noisy.end(), t.station) != noisy.end();
        });
        add(Cause::Noise, ordered);
    }
    if (loose) {
        add(Cause::LooseStation, missing);
    }
    add(Cause::Refused, Where(all, [](const StationTally& t) { return t.exceptions > 0; }));
    return findings;
}

}  // namespace kt7604::commands
