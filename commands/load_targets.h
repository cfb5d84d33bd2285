#pragma once
// Which rows of a parameter file go to which station: `--from S` puts station S's rows on every
// station of the list; otherwise each station of the list that the file holds gets its own
// rows, and a file of one station loaded onto one station is put on it (a clone).

#include <optional>
#include <variant>
#include <vector>

#include "commands/parameter_file.h"

namespace kt7604::commands {

struct LoadTarget {
    int station = 0;
    std::vector<SavedRow> rows;  // in row order
    friend bool operator==(const LoadTarget&, const LoadTarget&) = default;
};

enum class TargetFault {
    FromNotInFile,  // --from names a station the file does not hold
    NoneOfTheFile,  // without --from, no station of the list is in a file of several
};

struct LoadPlan {
    std::vector<LoadTarget> targets;  // in the order of the list
    std::vector<int> notInFile;       // stations of the list the file does not hold
};

std::variant<LoadPlan, TargetFault> PlanLoad(const ParameterFile& file,
                                             const std::vector<int>& stations,
                                             std::optional<int> from);

}  // namespace kt7604::commands
