#pragma once
// `param get` and `param set`: one parameter row read, or written and then read back.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "commands/frames.h"
#include "sensor/registers.h"
#include "transport/line_client.h"

namespace kt7604::commands {

struct ParameterOutcome {
    transport::Result result;
    int row = 0;
    std::optional<std::uint16_t> value;  // the register value of a verified reply
};

// Reads row `row` (0..7) of `station`.
void ReadParameter(transport::LineClient& line, int station, int row, Attempts attempts,
                   std::function<void(const ParameterOutcome&)> done);

struct ParameterRowsOutcome {
    transport::Result result;
    // The register values of rows 0..7 from a verified reply.
    std::optional<std::array<std::uint16_t, sensor::kParameterRows>> rows;
};

// Reads all eight rows of `station` in one request.
void ReadParameterRows(transport::LineClient& line, int station, Attempts attempts,
                       std::function<void(const ParameterRowsOutcome&)> done);

// Why a value is refused before anything is sent.
enum class Refusal {
    NoSuchRow,     // the row is not 0..7
    NotANumber,    // the operator-number rules do not read it
    OutOfRange,    // outside the row's range
    NotWhole,      // a fraction for a row of whole numbers (every row but row 0)
    TooFine,       // more decimals than the row holds (row 0 holds four)
    CannotTravel,  // no 16-bit register value carries it
};

// The register value a write of `typed` to `row` sends, or why it is refused: the text read
// by the operator-number rules, then PrepareParameterValue.
std::variant<std::uint16_t, Refusal> PrepareParameterWrite(int row, std::string_view typed);

// The same for a value already read as a number: the row's range (parameters.h), a whole
// number for every row but row 0, which holds four decimals and refuses a fifth rather than
// round it away, then the window's conversion.
// Every value kt7604ctl writes, typed or from a file, passes here and nowhere else.
std::variant<std::uint16_t, Refusal> PrepareParameterValue(int row, double value);

enum class WriteStep { Write, ReadBack };

struct WriteOutcome {
    WriteStep step = WriteStep::Write;  // the step that failed, or ReadBack when all went well
    transport::Result result;           // that step's result
    std::uint16_t sent = 0;
    std::optional<std::uint16_t> readBack;
    // The write's reply was well formed but echoed another register or value (a bad reply).
    bool echoDiffers = false;
    // The echo was the request and the value read back is the one sent.
    bool Verified() const { return result.ok() && readBack == sent; }
};

// Writes `value` to row `row` of `station`, checks that the reply echoes the request, then
// reads the row back.
void WriteParameter(transport::LineClient& line, int station, int row, std::uint16_t value,
                    Attempts attempts, std::function<void(const WriteOutcome&)> done);

}  // namespace kt7604::commands
