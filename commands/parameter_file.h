#pragma once
// The parameter file of `param save` and `param load`: a sensor's eight parameter rows as one
// JSON object, so that one commissioned sensor's settings can be put on the next.
//
//   {"format":"kt7604-parameters","version":1,"station":1,
//    "time":"2026-12-31T11:12:00.218+00:00",
//    "rows":[{"row":0,"name":"量程缩放系数","value":1.2345},{"row":1,"name":"通讯方式","value":1},…]}
//
// "value" is the row as `param get` shows it in json (row 0 divided by 10000, every other row
// the register's whole number); "name" is for the reader and is not read back. "station" and
// "time" say where and when the file was made. A file may hold fewer rows than eight; each at
// most once. The reader is outside input: it refuses anything else, with where and why, and
// checks each value as `param set` does, so a file it accepts can be written whole.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/parameter_commands.h"

namespace kt7604::commands {

inline constexpr std::string_view kParameterFileFormat = "kt7604-parameters";
// Version 1 holds one station ("station", "rows"); version 2 a bus ("stations", each with its
// "station" and "rows"). One station is written as version 1, readable as it always was.
inline constexpr int kParameterFileVersion = 1;
inline constexpr int kBusParameterFileVersion = 2;

struct SavedRow {
    int row = 0;
    std::uint16_t value = 0;  // the register value
    friend bool operator==(const SavedRow&, const SavedRow&) = default;
};

// One station's rows in a file.
struct StationRows {
    int station = 0;
    std::vector<SavedRow> rows;  // in row order
    friend bool operator==(const StationRows&, const StationRows&) = default;
};

struct ParameterFile {
    int station = 0;  // the (first) station the file holds
    std::string time;
    std::vector<SavedRow> rows;         // that station's rows, in row order
    std::vector<StationRows> stations;  // every station the file holds, in the file's order

    const StationRows* Find(int s) const;
};

// What is wrong with a file, as data; kt7604ctl words it.
enum class FileFault {
    NotJson,             // not JSON that can be read (byte: where the reading stopped, or 0)
    NotAnObject,         // JSON, but not an object
    UnknownKey,          // a key this format does not have (where: its path)
    MissingKey,          // where: the key's path
    WrongType,           // where: the key's path
    WrongFormat,         // "format" is not kParameterFileFormat
    UnsupportedVersion,  // "version" is not kParameterFileVersion
    NoRows,              // "rows" is empty
    RowTwice,            // row: the row
    StationTwice,        // row: the station given twice
    KeyTwice,            // where: the key, line: where it is given the second time
    ValueRefused,        // row, refusal: the row refuses the value (NoSuchRow for a bad row)
};

struct FileRefusal {
    FileFault fault = FileFault::NotJson;
    std::string where;  // a path such as rows[2].value, or empty
    int row = -1;
    Refusal refusal = Refusal::NotANumber;
    std::size_t byte = 0;
    std::size_t line = 0;
};

// The file's text for `station`'s rows read at `time` (ISO 8601), ending in a line end.
std::string FormatParameterFile(int station, std::string_view time,
                                const std::vector<SavedRow>& rows);

// The text of a file of several stations' rows (version 2), ending in a line end.
std::string FormatBusParameterFile(std::string_view time, const std::vector<StationRows>& stations);

// The rows of a file's text, each as the register value its write sends, or why not.
std::variant<ParameterFile, FileRefusal> ReadParameterFile(std::string_view text);

}  // namespace kt7604::commands
