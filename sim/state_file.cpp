/*
 * Turns the station's settings into key=value text and back, and moves that text to and from disk.
 * LoadState reads a whole file and hands it to ParseState, which checks each line, fills a fresh
 * StationSettings and accepts it only once the address and each row have been seen. SaveState goes
 * the other way through FormatState. The first line ParseState refuses ends the parse, so a caller
 * gets either complete settings or default ones with an error.
 */
#include "sim/state_file.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "toolkit/file_replace.h"
#include "toolkit/whole_number.h"

namespace kt7604::sim {
namespace {

// A number of the file: the one whole-number rule, in what an unsigned 32-bit value holds (the
// address and the rows are checked against their own ranges after).
std::optional<unsigned> ParseNumber(std::string_view text) {
    const std::optional<long long> value = toolkit::WholeNumberIn(text, 0, 0xFFFF'FFFF);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<unsigned>(*value);
}

StateLoad Invalid(const std::string& name, const std::string& what) {
    return StateLoad{StateLoad::Status::Invalid, {}, name + ": " + what};
}

}  // namespace

std::string FormatState(const StationSettings& settings) {
    std::ostringstream out;
    // A uint8_t would be streamed as a character: address 1 would come out as the byte 0x01, not
    // the digit 1.
    out << "address=" << unsigned{settings.address} << '\n';
    for (int row = 0; row < sensor::kParameterRows; ++row) {
        out << "row" << row << '=' << settings.rows[row] << '\n';
    }
    return out.str();
}

StateLoad LoadState(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // Only a file that is surely absent counts as Missing; one that exists but won't open, or
        // whose existence can't be checked, is Invalid.
        if (!std::filesystem::exists(path, ec) && !ec) {
            return StateLoad{};
        }
        return Invalid(path.string(), "cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseState(text.str(), path.string());
}

StateLoad ParseState(std::string_view text, const std::string& name) {
    StationSettings settings;
    bool haveAddress = false;
    std::array<bool, sensor::kParameterRows> haveRow{};
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack its newline. Then end is npos, and end + 1 would wrap to 0,
        // removing nothing and looping for ever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string where = "line " + std::to_string(lineNumber);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            return Invalid(name, where + " is not key=value");
        }
        const std::string_view key = line.substr(0, eq);
        const std::optional<unsigned> value = ParseNumber(line.substr(eq + 1));
        if (!value) {
            return Invalid(name, where + " has no number after '='");
        }
        if (key == "address") {
            if (!AddressValid(static_cast<int>(*value))) {
                return Invalid(name, where + ": address outside 1..247");
            }
            settings.address = static_cast<std::uint8_t>(*value);
            haveAddress = true;
            continue;
        }
        // The suffix picks the row: row7 gives 7, while row8 or rowx ends as an unknown key.
        const std::optional<unsigned> row =
            key.starts_with("row") ? ParseNumber(key.substr(3)) : std::nullopt;
        if (!row || *row >= sensor::kParameterRows) {
            return Invalid(name, where + ": unknown key '" + std::string(key) + "'");
        }
        // The 16-bit limit is tested before the cast: 65546 would shrink to 10, a valid upload
        // interval.
        if (*value > 0xFFFF ||
            !RowValueValid(static_cast<int>(*row), static_cast<std::uint16_t>(*value))) {
            return Invalid(name, where + ": value out of the row's range");
        }
        // A repeated key overwrites the earlier value, so the last line wins.
        settings.rows[*row] = static_cast<std::uint16_t>(*value);
        haveRow[*row] = true;
    }
    if (!haveAddress) {
        return Invalid(name, "no address line");
    }
    for (int row = 0; row < sensor::kParameterRows; ++row) {
        if (!haveRow[row]) {
            return Invalid(name, "no line for row" + std::to_string(row));
        }
    }
    return StateLoad{StateLoad::Status::Loaded, settings, {}};
}

bool SaveState(const std::filesystem::path& path, const StationSettings& settings,
               std::string& error) {
    if (const auto fault = toolkit::ReplaceFile(path, FormatState(settings))) {
        error = "cannot write " + path.string() + ": " + toolkit::ReasonOf(*fault).message();
        return false;
    }
    return true;
}

}  // namespace kt7604::sim
