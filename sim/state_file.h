#pragma once
// The station's memory across restarts: bus address and parameter rows in a small text file
//
//   address=1
//   row0=10000
//   ...
//   row7=500
//
// written atomically (a temporary file in the same folder, flushed, then renamed over it); a
// device, a FIFO, a directory or a symbolic link in its place is refused and left alone.

#include <filesystem>
#include <string>
#include <string_view>

#include "sim/station_settings.h"

namespace kt7604::sim {

struct StateLoad {
    enum class Status { Missing, Loaded, Invalid };
    Status status = Status::Missing;
    StationSettings settings;
    std::string error;  // what is wrong, for Invalid
};

StateLoad LoadState(const std::filesystem::path& path);

// The state in `text`, the file's content; `name` (the file's path) starts every error.
// Loaded only with an address line and a line for every row, each within its range.
StateLoad ParseState(std::string_view text, const std::string& name);

// The file's content for `settings`, as SaveState writes it.
std::string FormatState(const StationSettings& settings);

// False with `error` filled when the file could not be written; the old file is then intact.
bool SaveState(const std::filesystem::path& path, const StationSettings& settings,
               std::string& error);

}  // namespace kt7604::sim
