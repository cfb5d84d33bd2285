/*
 * Reads and writes saved parameter rows as JSON, in a layout for one station and a layout for
 * several, told apart by the version. Reading goes from the text through the parser and the
 * duplicate-key check to FromJson, which picks the layout; both layouts share ReadStation and
 * ReadRows. The first problem found ends the read with a FileRefusal, so a caller gets a complete
 * file or none. Values pass through PrepareParameterValue on the way in, so the rows returned hold
 * register values. Writing builds the head with the JSON library and lays the rows out by hand.
 */
#include "commands/parameter_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "commands/json_duplicate_key.h"
#include "sensor/parameters.h"
#include "sensor/registers.h"

namespace kt7604::commands {

namespace {

using Json = nlohmann::json;

// A `row` of -1 means that no number goes with the fault; a repeated station passes its station
// number here.
FileRefusal Fault(FileFault fault, std::string where = {}, int row = -1) {
    FileRefusal r;
    r.fault = fault;
    r.where = std::move(where);
    r.row = row;
    return r;
}

// The first key of `object` that is not one of `known`, or empty.
std::string UnknownKeyOf(const Json& object, std::initializer_list<std::string_view> known) {
    // The parser's objects keep their keys sorted, so of two unknown keys the alphabetically first
    // is returned, not the first in the text.
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            return key;
        }
    }
    return {};
}

// A whole JSON number in [lo, hi], or nullopt.
std::optional<long long> WholeIn(const Json& v, long long lo, long long hi) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) {
            return std::nullopt;
        }
        return static_cast<long long>(u);
    }
    if (!v.is_number_integer()) {
        return std::nullopt;
    }
    const auto n = v.get<std::int64_t>();
    if (n < lo || n > hi) {
        return std::nullopt;
    }
    return n;
}

// The rows of `rows` (at `path` in the file) into `out`, in row order, or why not.
std::optional<FileRefusal> ReadRows(const Json& rows, const std::string& path,
                                    std::vector<SavedRow>& out) {
    if (!rows.is_array()) {
        return Fault(FileFault::WrongType, path);
    }
    if (rows.empty()) {
        return Fault(FileFault::NoRows, path);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Builds the path a refusal reports: with "stations[1].rows" and i = 0, a bad value is
        // reported at "stations[1].rows[0].value".
        const std::string at = path + "[" + std::to_string(i) + "]";
        const Json& r = rows[i];
        if (!r.is_object()) {
            return Fault(FileFault::WrongType, at);
        }
        // Tested before the missing keys, so a misspelt "valeu" is named itself instead of being
        // reported as a missing "value".
        if (const std::string key = UnknownKeyOf(r, {"row", "name", "value"}); !key.empty()) {
            return Fault(FileFault::UnknownKey, at + "." + key);
        }
        // The keys must be known to exist before they are read below: on a const object,
        // operator[] with an absent key is undefined behaviour.
        for (const char* key : {"row", "value"}) {
            if (!r.contains(key)) {
                return Fault(FileFault::MissingKey, at + "." + key);
            }
        }
        // The name is optional and for people only: its type is checked, but its text is neither
        // compared with the row nor kept.
        if (r.contains("name") && !r["name"].is_string()) {
            return Fault(FileFault::WrongType, at + ".name");
        }
        // Separates the wrong kind of value from a wrong number: 1.5 or "1" is a type fault, while
        // 8 or -1 goes on to be refused as no such row.
        if (!r["row"].is_number_integer()) {
            return Fault(FileFault::WrongType, at + ".row");
        }
        const std::optional<long long> row = WholeIn(r["row"], 0, sensor::kParameterRows - 1);
        if (!row) {
            FileRefusal refused = Fault(FileFault::ValueRefused, at + ".row");
            refused.refusal = Refusal::NoSuchRow;
            return refused;
        }
        const int n = static_cast<int>(*row);
        if (!r["value"].is_number()) {
            return Fault(FileFault::WrongType, at + ".value", n);
        }
        const auto prepared = PrepareParameterValue(n, r["value"].get<double>());
        if (const auto* refusal = std::get_if<Refusal>(&prepared)) {
            FileRefusal refused = Fault(FileFault::ValueRefused, at + ".value", n);
            refused.refusal = *refusal;
            return refused;
        }
        // Searches the rows accepted so far, so `out` must be empty when the call starts. Refusing
        // repeats also keeps it to at most eight entries.
        if (std::any_of(out.begin(), out.end(), [n](const SavedRow& s) { return s.row == n; })) {
            return Fault(FileFault::RowTwice, at + ".row", n);
        }
        out.push_back({n, std::get<std::uint16_t>(prepared)});
    }
    // The file may list its rows in any order; rows 5, 0, 2 come out as 0, 2, 5.
    std::sort(out.begin(), out.end(),
              [](const SavedRow& a, const SavedRow& b) { return a.row < b.row; });
    return std::nullopt;
}

// Whatever WholeIn does not accept gives the one fault WrongType, and `station` is then left as it
// was.
std::optional<FileRefusal> ReadStation(const Json& j, const std::string& path, int& station) {
    const std::optional<long long> s = WholeIn(j, sensor::kMinStation, sensor::kMaxStation);
    if (!s) {
        return Fault(FileFault::WrongType, path);
    }
    station = static_cast<int>(*s);
    return std::nullopt;
}

// Keys "station", "time" and "rows": one station.
std::variant<ParameterFile, FileRefusal> OneStation(const Json& j) {
    // "format" and "version" are listed only so that they do not count as unknown; FromJson has
    // already checked both.
    if (const std::string key = UnknownKeyOf(j, {"format", "version", "station", "time", "rows"});
        !key.empty()) {
        return Fault(FileFault::UnknownKey, key);
    }
    for (const char* key : {"station", "time", "rows"}) {
        if (!j.contains(key)) {
            return Fault(FileFault::MissingKey, key);
        }
    }
    StationRows one;
    if (auto refused = ReadStation(j["station"], "station", one.station)) {
        return *refused;
    }
    // Only the type is checked: the text is kept as it stands and not read as a date.
    if (!j["time"].is_string()) {
        return Fault(FileFault::WrongType, "time");
    }
    if (auto refused = ReadRows(j["rows"], "rows", one.rows)) {
        return *refused;
    }
    ParameterFile file;
    file.time = j["time"].get<std::string>();
    file.stations.push_back(std::move(one));
    return file;
}

// Keys "time" and "stations", each with its "station" and "rows": a bus.
std::variant<ParameterFile, FileRefusal> SeveralStations(const Json& j) {
    // "station" and "rows" are unknown at this level, so a file that mixes the two layouts is
    // refused.
    if (const std::string key = UnknownKeyOf(j, {"format", "version", "time", "stations"});
        !key.empty()) {
        return Fault(FileFault::UnknownKey, key);
    }
    for (const char* key : {"time", "stations"}) {
        if (!j.contains(key)) {
            return Fault(FileFault::MissingKey, key);
        }
    }
    if (!j["time"].is_string()) {
        return Fault(FileFault::WrongType, "time");
    }
    const Json& stations = j["stations"];
    if (!stations.is_array()) {
        return Fault(FileFault::WrongType, "stations");
    }
    // An empty list must stop here, because FromJson takes the front station of whatever this
    // returns.
    if (stations.empty()) {
        return Fault(FileFault::NoRows, "stations");
    }
    ParameterFile file;
    file.time = j["time"].get<std::string>();
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const std::string at = "stations[" + std::to_string(i) + "]";
        const Json& s = stations[i];
        if (!s.is_object()) {
            return Fault(FileFault::WrongType, at);
        }
        if (const std::string key = UnknownKeyOf(s, {"station", "rows"}); !key.empty()) {
            return Fault(FileFault::UnknownKey, at + "." + key);
        }
        for (const char* key : {"station", "rows"}) {
            if (!s.contains(key)) {
                return Fault(FileFault::MissingKey, at + "." + key);
            }
        }
        StationRows one;
        if (auto refused = ReadStation(s["station"], at + ".station", one.station)) {
            return *refused;
        }
        // Looks among the stations already read, and before this one's rows, so a repeated station
        // is reported as such even when its rows are faulty too.
        if (file.Find(one.station) != nullptr) {
            return Fault(FileFault::StationTwice, at + ".station", one.station);
        }
        if (auto refused = ReadRows(s["rows"], at + ".rows", one.rows)) {
            return *refused;
        }
        file.stations.push_back(std::move(one));
    }
    return file;
}

std::variant<ParameterFile, FileRefusal> FromJson(const Json& j) {
    if (!j.is_object()) {
        return Fault(FileFault::NotAnObject);
    }
    // What the file says it is comes first: another program's file is told as such, not by
    // the first of its keys that this format lacks.
    if (!j.contains("format")) {
        return Fault(FileFault::MissingKey, "format");
    }
    if (!j["format"].is_string()) {
        return Fault(FileFault::WrongType, "format");
    }
    if (j["format"].get<std::string>() != kParameterFileFormat) {
        return Fault(FileFault::WrongFormat, "format");
    }
    if (!j.contains("version")) {
        return Fault(FileFault::MissingKey, "version");
    }
    if (!j["version"].is_number_integer()) {
        return Fault(FileFault::WrongType, "version");
    }
    auto read = WholeIn(j["version"], kParameterFileVersion, kParameterFileVersion) ? OneStation(j)
                : WholeIn(j["version"], kBusParameterFileVersion, kBusParameterFileVersion)
                    ? SeveralStations(j)
                    : std::variant<ParameterFile, FileRefusal>(
                          Fault(FileFault::UnsupportedVersion, "version"));
    // Copies the first station into the single-station fields. Both layouts return at least one
    // station, so front() is valid; a later change to `stations` does not reach these copies.
    if (auto* file = std::get_if<ParameterFile>(&read)) {
        file->station = file->stations.front().station;
        file->rows = file->stations.front().rows;
    }
    return read;
}

// One row a line, so that a file reads (and compares) row by row; `indent` before each.
std::string RowLines(const std::vector<SavedRow>& rows, const std::string& indent) {
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The ordered type keeps the keys as inserted (row, name, value); the plain one would sort
        // them.
        nlohmann::ordered_json r;
        r["row"] = rows[i].row;
        // The caption is looked up by row number without a check, so callers must pass rows 0..7.
        r["name"] =
            std::string(sensor::kParameterRowInfo[static_cast<std::size_t>(rows[i].row)].caption);
        // The scaled row is written as the number an operator would type, because ReadRows scales
        // it again. The other rows are written as their register value.
        if (rows[i].row == sensor::kScaledRow) {
            r["value"] = sensor::ParameterValue(rows[i].row, rows[i].value);
        } else {
            r["value"] = rows[i].value;
        }
        // JSON allows no comma after the last element, so the last row ends with a line break
        // alone.
        text += indent + r.dump() + (i + 1 < rows.size() ? ",\n" : "\n");
    }
    return text;
}

}  // namespace

std::string FormatParameterFile(int station, std::string_view time,
                                const std::vector<SavedRow>& rows) {
    nlohmann::ordered_json head;
    head["format"] = kParameterFileFormat;
    head["version"] = kParameterFileVersion;
    head["station"] = station;
    head["time"] = time;
    // One row a line, so that a file reads (and compares) row by row.
    std::string text = "{\n";
    // dump quotes and escapes the value, so a quotation mark in `time` does no harm, but it throws
    // on text that is not valid UTF-8. Each head line can end in a comma because "rows" follows.
    for (const auto& [key, value] : head.items()) {
        text += "  \"" + key + "\": " + value.dump() + ",\n";
    }
    text += "  \"rows\": [\n" + RowLines(rows, "    ");
    text += "  ]\n}\n";
    return text;
}

// ReadParameterFile takes the text back only if there is at least one station and each has at
// least one row; an empty list is still written, but is refused on reading.
std::string FormatBusParameterFile(std::string_view time,
                                   const std::vector<StationRows>& stations) {
    nlohmann::ordered_json head;
    head["format"] = kParameterFileFormat;
    head["version"] = kBusParameterFileVersion;
    head["time"] = time;
    std::string text = "{\n";
    for (const auto& [key, value] : head.items()) {
        text += "  \"" + key + "\": " + value.dump() + ",\n";
    }
    text += "  \"stations\": [\n";
    for (std::size_t i = 0; i < stations.size(); ++i) {
        // Only numbers and the finished text of RowLines are joined here, so nothing needs
        // escaping.
        text += "    {\"station\": " + std::to_string(stations[i].station) + ", \"rows\": [\n" +
                RowLines(stations[i].rows, "      ") + "    ]}" +
                (i + 1 < stations.size() ? ",\n" : "\n");
    }
    text += "  ]\n}\n";
    return text;
}

// Returns null when the station is absent. The pointer leads into `stations` and is valid only
// until that vector changes.
const StationRows* ParameterFile::Find(int s) const {
    const auto it = std::find_if(stations.begin(), stations.end(),
                                 [s](const StationRows& r) { return r.station == s; });
    return it == stations.end() ? nullptr : &*it;
}

std::variant<ParameterFile, FileRefusal> ReadParameterFile(std::string_view text) {
    // The JSON reader takes a NUL for the end of its input; what follows would go unread.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        FileRefusal r = Fault(FileFault::NotJson);
        // Counted from 1 like the parser's own position: a NUL at index 4 is reported as byte 5.
        r.byte = nul + 1;
        return r;
    }
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::parse_error& e) {
        FileRefusal r = Fault(FileFault::NotJson);
        r.byte = e.byte;
        return r;
    } catch (const Json::exception&) {
        return Fault(FileFault::NotJson);  // a number too large for any value (1e400)
    }
    // Works on the text, since `j` has already merged repeated keys, and comes after the parse,
    // since the walk needs valid JSON.
    if (const auto twice = FirstDuplicateKey(text)) {
        FileRefusal r = Fault(FileFault::KeyTwice, twice->key);
        r.line = twice->line;
        return r;
    }
    return FromJson(j);
}

}  // namespace kt7604::commands
