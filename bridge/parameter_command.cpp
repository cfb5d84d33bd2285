/*
 * Judges a command's payload in steps, from the row through the text to the value; the first check
 * that fails gives the answer, and its words end up in the command's result. The text is examined
 * before it is converted, because a double no longer tells how many decimals were typed.
 * CommandResultPayload then turns the outcome into JSON, with the asked text shortened by the same
 * Echo that the refusals use.
 */
#include "bridge/parameter_command.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "commands/parameter_commands.h"
#include "sensor/number_input.h"
#include "sensor/parameters.h"
#include "toolkit/time_stamp.h"

namespace kt7604::bridge {
namespace {

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// The decimals of a plain decimal number ("12", "-0.50", "+3.", ".5"), the fraction's
// trailing zeros not counted (1.50 holds as many as 1.5); nothing for any other text, an
// exponent included. Blanks around it are let be.
std::optional<int> PlainDecimals(std::string_view t) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!t.empty() && blank(t.front())) {
        t.remove_prefix(1);
    }
    while (!t.empty() && blank(t.back())) {
        t.remove_suffix(1);
    }
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        t.remove_prefix(1);
    }
    // "-0.50" arrives here as "0.50": the whole part is "0", the fraction "50" loses its trailing
    // zero, and the answer is 1.
    const std::size_t point = t.find('.');
    const std::string_view whole = t.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
    // A sign or a point alone leaves both parts empty; "3." and ".5" each keep one and pass.
    if (whole.empty() && fraction.empty()) {
        return std::nullopt;
    }
    // The split is at the first point, so the second one in "1.2.3" lands in the fraction and
    // fails here, as the "e" of "1e3" does in the whole part.
    if (!std::all_of(whole.begin(), whole.end(), Digit) ||
        !std::all_of(fraction.begin(), fraction.end(), Digit)) {
        return std::nullopt;
    }
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.remove_suffix(1);
    }
    return static_cast<int>(fraction.size());
}

std::string Typed(int row, double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", sensor::ParameterDecimals(row), v);
    return text;
}

// The cut counts bytes, so it can fall inside a UTF-8 character; the replacing error handler in
// CommandResultPayload copes with the broken end.
std::string Echo(std::string_view payload) {
    if (payload.size() <= kMaxAskedEcho) {
        return std::string(payload);
    }
    return std::string(payload.substr(0, kMaxAskedEcho)) + "...";
}

}  // namespace

std::variant<std::uint16_t, std::string> CheckParameterCommand(const StationConfig& station,
                                                               int row, std::string_view payload) {
    // The row is checked first because it later indexes kParameterRowInfo.
    if (!sensor::IsParameterRow(row)) {
        return "no such parameter row: rows are 0.." + std::to_string(sensor::kParameterRows - 1);
    }
    const std::string name = "row " + std::to_string(row);
    if (std::find(station.writable.begin(), station.writable.end(), row) ==
        station.writable.end()) {
        return name + " is not writable for this station";
    }
    if (payload.empty()) {
        return "an empty command";
    }
    const std::optional<int> decimals = PlainDecimals(payload);
    // ParseNumber sees only text that PlainDecimals accepted, so a value here means that
    // `decimals` is set too and may be dereferenced below.
    const std::optional<double> value = decimals ? ParseNumber(payload) : std::nullopt;
    if (!value) {
        return "not a number: '" + Echo(payload) + "'";
    }
    const int holds = sensor::ParameterDecimals(row);
    // For a row that holds one decimal, "1.25" counts 2 and is refused, while "1.50" counts 1 and
    // goes on.
    if (*decimals > holds) {
        return "too many decimals: " + name +
               (holds == 0 ? " holds whole numbers" : " holds " + std::to_string(holds)) +
               ", and a value is never rounded";
    }
    const auto prepared = commands::PrepareParameterValue(row, *value);
    if (const auto* wire = std::get_if<std::uint16_t>(&prepared)) {
        return *wire;
    }
    const sensor::ParameterRow& info = sensor::kParameterRowInfo[row];
    switch (std::get<commands::Refusal>(prepared)) {
        case commands::Refusal::OutOfRange:
            return "out of range: " + name + " takes " + Typed(row, info.min) + ".." +
                   Typed(row, info.max);
        case commands::Refusal::NotWhole:
        case commands::Refusal::TooFine:
            return "too many decimals: " + name + " holds " + std::to_string(holds);
        default:
            return "no register value carries " + Echo(payload);
    }
}

std::string CommandResultPayload(const CommandResult& result) {
    // The ordered kind keeps the keys in the order they are set here; the plain json type would
    // sort them by name.
    nlohmann::ordered_json j;
    j["ok"] = result.ok;
    j["asked"] = Echo(result.asked);
    j["read_back"] = result.readBack ? nlohmann::ordered_json(*result.readBack) : nullptr;
    if (!result.ok) {
        j["reason"] = result.reason;
    }
    j["time"] = toolkit::FormatTimeStamp(result.time);
    // A payload is whatever a publisher sent: bytes that are not UTF-8 are replaced, not thrown.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kt7604::bridge
