// Any content of the simulator's --state file must parse without a crash. What loads holds
// only an address and rows within their ranges and reads back the same once written in the
// file's format; what is refused says why, naming the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt7604::sim;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const StateLoad load = ParseState(text, "station.state");
    switch (load.status) {
        case StateLoad::Status::Missing:
            std::abort();  // text is never a missing file
        case StateLoad::Status::Invalid:
            if (!load.error.starts_with("station.state: ") ||
                load.error.size() <= std::string_view("station.state: ").size()) {
                std::abort();
            }
            break;
        case StateLoad::Status::Loaded: {
            if (!load.error.empty() || !AddressValid(load.settings.address)) {
                std::abort();
            }
            for (int row = 0; row < kt7604::sensor::kParameterRows; ++row) {
                if (!RowValueValid(row, load.settings.rows[row])) {
                    std::abort();
                }
            }
            const StateLoad again = ParseState(FormatState(load.settings), "station.state");
            if (again.status != StateLoad::Status::Loaded || again.settings != load.settings) {
                std::abort();
            }
            break;
        }
    }
    return 0;
}
