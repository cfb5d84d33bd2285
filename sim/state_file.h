#pragma once
// The station's memory across restarts: bus address and parameter rows in a small text file
//
//   address=1
//   row0=10000
//   ...
//   row7=500
//
// written atomically (a temporary file in the same folder, flushed, then renamed over it).

#include <filesystem>
#include <string>

#include "sim/station_settings.h"

namespace kt7604::sim {

struct StateLoad {
    enum class Status { Missing, Loaded, Invalid };
    Status status = Status::Missing;
    StationSettings settings;
    std::string error;  // what is wrong, for Invalid
};

StateLoad LoadState(const std::filesystem::path& path);

// False with `error` filled when the file could not be written; the old file is then intact.
bool SaveState(const std::filesystem::path& path, const StationSettings& settings,
               std::string& error);

}  // namespace kt7604::sim
