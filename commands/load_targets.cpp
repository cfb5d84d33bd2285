/*
 * Pairs the listed stations with rows from the file by three rules in order: a named source, the
 * one-to-one clone, then a match by station number. A station without a match is a fault only when
 * no other station matched.
 */
#include "commands/load_targets.h"

#include <algorithm>

namespace kt7604::commands {

std::variant<LoadPlan, TargetFault> PlanLoad(const ParameterFile& file,
                                             const std::vector<int>& stations,
                                             std::optional<int> from) {
    LoadPlan plan;
    if (from) {
        const StationRows* source = file.Find(*from);
        if (source == nullptr) {
            return TargetFault::FromNotInFile;
        }
        for (const int s : stations) {
            plan.targets.push_back({s, source->rows});
        }
        return plan;
    }
    // The station numbers are not compared: rows saved from station 3 go onto station 7.
    if (file.stations.size() == 1 && stations.size() == 1) {
        plan.targets.push_back({stations.front(), file.stations.front().rows});
        return plan;
    }
    for (const int s : stations) {
        if (const StationRows* own = file.Find(s)) {
            plan.targets.push_back({s, own->rows});
        } else {
            plan.notInFile.push_back(s);
        }
    }
    if (plan.targets.empty()) {
        return TargetFault::NoneOfTheFile;
    }
    return plan;
}

}  // namespace kt7604::commands
