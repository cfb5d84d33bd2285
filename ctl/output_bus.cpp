// What the bus commands write: parameter rows and faults of a range of stations, the sensors
// `find` found, and `doctor`'s counts and findings.

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "ctl/bus_texts.h"
#include "ctl/output.h"
#include "ctl/text_columns.h"
#include "ctl/texts.h"
#include "sensor/parameters.h"

namespace kt7604::ctl {

namespace {

constexpr std::string_view kGap = "  ";

// The kScaledRow row goes through sensor::ParameterValue. Other rows return the register value
// itself, so JSON prints them as plain integers.
nlohmann::ordered_json ParameterNumber(int row, std::uint16_t value) {
    if (row == sensor::kScaledRow) {
        return sensor::ParameterValue(row, value);
    }
    return value;
}

// Nanoseconds become milliseconds with one decimal: 12,345,678 ns gives "12.3". With no time to
// show, the result is a dash, so a text table cell is not left blank.
std::string Millis(std::optional<std::chrono::nanoseconds> d) {
    if (!d) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(d->count()) / 1e6);
    return text;
}

// Unlike Millis, this keeps the full fraction (12,345,678 ns gives 12.345678) and reports a
// missing time as JSON null, so the key is still present.
nlohmann::ordered_json MillisJson(std::optional<std::chrono::nanoseconds> d) {
    if (!d) {
        return nullptr;
    }
    return static_cast<double>(d->count()) / 1e6;
}

// The column titles of doctor's text table, as the words give them.
std::vector<std::string> DoctorTitles() {
    // The titles are split at whitespace, so one title cannot contain a space. Their order must
    // match the cells DoctorRow builds, since it pairs title and cell by index.
    std::vector<std::string> titles;
    std::istringstream words(Say(BusText::DoctorHeader));
    std::string title;
    while (words >> title) {
        titles.push_back(title);
    }
    return titles;
}

// These keys are fixed words in JSON output and do not change with the spoken language, unlike
// FindingText. The switch has no default, so a compiler can warn when a new cause lacks a key; the
// return after it covers a value outside the enumerators.
std::string_view CauseKey(commands::Cause cause) {
    switch (cause) {
        case commands::Cause::NothingAnswers:
            return "nothing_answers";
        case commands::Cause::StationSilent:
            return "station_silent";
        case commands::Cause::TwoAtOneAddress:
            return "two_at_one_address";
        case commands::Cause::CutShort:
            return "cut_short";
        case commands::Cause::Noise:
            return "noise";
        case commands::Cause::LooseStation:
            return "loose_station";
        case commands::Cause::Refused:
            return "refused";
    }
    return "unknown";
}

}  // namespace

// JSON carries the value as a number through ParameterNumber, while csv and text both print the
// FormatParameter string.
void Output::StationParameter(int station, int row, std::uint16_t value) {
    const std::string shown = sensor::FormatParameter(row, value);
    if (format_ == Format::Json) {
        // ordered_json keeps the keys in the order they are inserted, so the station comes first
        // in the line. A plain nlohmann::json would sort them by name.
        nlohmann::ordered_json j;
        j["station"] = station;
        j["row"] = row;
        j["value"] = ParameterNumber(row, value);
        Line(out_, j.dump());
        return;
    }
    if (format_ == Format::Csv) {
        HeaderOnce("", "station,row,value");
        Line(out_, std::to_string(station) + "," + std::to_string(row) + "," + shown);
        return;
    }
    // The row indexes the table directly, with no range check here, so callers must pass a row the
    // table holds.
    const auto& info = sensor::kParameterRowInfo[static_cast<std::size_t>(row)];
    const std::string caption(Speaking() == Language::Chinese ? info.caption : info.captionEn);
    // The name column is as wide as the widest caption in the language being spoken, and at least
    // 18. It is measured over the whole table, not just this row, so that lines for different rows
    // stay aligned.
    int captionWidth = 18;
    for (const sensor::ParameterRow& r : sensor::kParameterRowInfo) {
        captionWidth = std::max(
            captionWidth, DisplayWidth(Speaking() == Language::Chinese ? r.caption : r.captionEn));
    }
    // These widths serve both the header and the value line, so the two must be padded alike. The
    // minimums leave room for a four-digit station and a two-digit row even under a short title.
    const int stationWidth = std::max(4, DisplayWidth(Say(Text::HeaderStation)));
    const int rowWidth = std::max(2, DisplayWidth(Say(Text::HeaderRow)));
    // The csv header is passed empty because the csv branch has already returned; the csv branch
    // above leaves the text header empty in the same way.
    HeaderOnce(PadLeft(Say(Text::HeaderStation), stationWidth) + std::string(kGap) +
                   PadLeft(Say(Text::HeaderRow), rowWidth) + std::string(kGap) +
                   PadRight(Say(Text::HeaderName), captionWidth) + std::string(kGap) +
                   Say(Text::HeaderValue),
               "");
    Line(out_, PadLeft(std::to_string(station), stationWidth) + std::string(kGap) +
                   PadLeft(std::to_string(row), rowWidth) + std::string(kGap) +
                   PadRight(caption, captionWidth) + std::string(kGap) + shown);
}

// Both register values are formatted for the same row, so before and after are shown in the same
// units. As in StationParameter, JSON gets numbers instead of this text.
void Output::StationChange(int station, int row, std::uint16_t before, std::uint16_t after) {
    const std::string was = sensor::FormatParameter(row, before);
    const std::string now = sensor::FormatParameter(row, after);
    if (format_ == Format::Json) {
        nlohmann::ordered_json j;
        j["station"] = station;
        j["row"] = row;
        j["before"] = ParameterNumber(row, before);
        j["after"] = ParameterNumber(row, after);
        Line(out_, j.dump());
        return;
    }
    if (format_ == Format::Csv) {
        HeaderOnce("", "station,row,before,after");
        Line(out_, std::to_string(station) + "," + std::to_string(row) + "," + was + "," + now);
        return;
    }
    const int stationWidth = std::max(4, DisplayWidth(Say(Text::HeaderStation)));
    HeaderOnce(PadLeft(Say(Text::HeaderStation), stationWidth) + std::string(kGap) +
                   Say(Text::HeaderRow) + std::string(kGap) + Say(Text::HeaderChange),
               "");
    // The row number is padded to the width of its title, which the header prints unpadded. The
    // change is the last column, so it needs no padding.
    Line(out_, PadLeft(std::to_string(station), stationWidth) + std::string(kGap) +
                   PadLeft(std::to_string(row), DisplayWidth(Say(Text::HeaderRow))) +
                   std::string(kGap) + was + " → " + now);
}

// Outside JSON this hands everything on to Error. In JSON the fault goes to `out` as an object
// nested under the station.
void Output::StationFault(int station, ExitCode code, std::string_view message,
                          std::optional<std::uint8_t> exceptionCode) {
    if (format_ != Format::Json) {
        Error(code, message, exceptionCode);
        return;
    }
    nlohmann::ordered_json fault;
    fault["category"] = CategoryOf(code);
    fault["message"] = message;
    // The "code" key is present only when an exception code was given; readers of the JSON must
    // allow for its absence. nlohmann writes the uint8_t as a number, not as a character.
    if (exceptionCode) {
        fault["code"] = *exceptionCode;
    }
    nlohmann::ordered_json j;
    j["station"] = station;
    j["fault"] = fault;
    Line(out_, j.dump());
}

void Output::Found(int station, int baud) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json j;
        j["station"] = station;
        j["baud"] = baud;
        Line(out_, j.dump());
        return;
    }
    if (format_ == Format::Csv) {
        HeaderOnce("", "station,baud");
        Line(out_, std::to_string(station) + "," + std::to_string(baud));
        return;
    }
    // Text output is a whole sentence for each sensor, so no header is printed here, unlike in
    // csv.
    Line(out_, Say(BusText::FindFound, {std::to_string(station), std::to_string(baud)}));
}

void Output::DoctorRow(const commands::StationTally& t) {
    // Only the text table uses this list. It folds four counters into two columns: 2 replies from
    // a wrong station and 1 answered twice show as 3, and cut short and malformed are added the
    // same way. JSON and csv keep each counter apart.
    const std::vector<std::uint64_t> counts{t.polls,
                                            t.answers,
                                            t.timeouts,
                                            t.checkCodeErrors,
                                            t.wrongStation + t.answeredTwice,
                                            t.exceptions,
                                            t.cutShort + t.malformed};
    if (format_ == Format::Json) {
        nlohmann::ordered_json j;
        j["station"] = t.station;
        j["polls"] = t.polls;
        j["answers"] = t.answers;
        j["timeouts"] = t.timeouts;
        j["check_code_errors"] = t.checkCodeErrors;
        j["wrong_station"] = t.wrongStation;
        j["answered_twice"] = t.answeredTwice;
        j["exceptions"] = t.exceptions;
        j["cut_short"] = t.cutShort;
        j["malformed"] = t.malformed;
        j["median_ms"] = MillisJson(t.MedianReplyTime());
        j["worst_ms"] = MillisJson(t.WorstReplyTime());
        Line(out_, j.dump());
        return;
    }
    if (format_ == Format::Csv) {
        HeaderOnce("",
                   "station,polls,answers,timeouts,check_code_errors,wrong_station,answered_twice,"
                   "exceptions,cut_short,malformed,median_ms,worst_ms");
        std::string row = std::to_string(t.station);
        // The order must follow the csv header above, column by column. The braced list needs
        // every element to have the same type, so a counter of another type would not compile
        // here.
        for (const std::uint64_t n :
             {t.polls, t.answers, t.timeouts, t.checkCodeErrors, t.wrongStation, t.answeredTwice,
              t.exceptions, t.cutShort, t.malformed}) {
            row += "," + std::to_string(n);
        }
        // A missing time is an empty csv field instead of the dash Millis gives, so the column
        // holds only numbers or nothing. A station with neither time ends its row in two commas.
        const auto csvMillis = [](std::optional<std::chrono::nanoseconds> d) {
            return d ? Millis(d) : std::string();
        };
        Line(out_,
             row + "," + csvMillis(t.MedianReplyTime()) + "," + csvMillis(t.WorstReplyTime()));
        return;
    }
    const std::vector<std::string> titles = DoctorTitles();
    std::string header;
    for (const std::string& title : titles) {
        header += (header.empty() ? "" : std::string(kGap)) + title;
    }
    HeaderOnce(header, "");
    // Ten cells are built: the station, the seven counts, then the median and the worst time.
    // Adding or moving one means changing the words of DoctorHeader too.
    std::vector<std::string> cells{std::to_string(t.station)};
    for (const std::uint64_t n : counts) {
        cells.push_back(std::to_string(n));
    }
    cells.push_back(Millis(t.MedianReplyTime()));
    cells.push_back(Millis(t.WorstReplyTime()));
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Each cell is padded to the width of its own title, which is what lines it up with the
        // header. A cell beyond the last title gets a width of 4, so the titles are not read past
        // their end.
        const int width = i < titles.size() ? DisplayWidth(titles[i]) : 4;
        row += (i == 0 ? "" : std::string(kGap)) + PadLeft(cells[i], width);
    }
    Line(out_, row);
}

// The findings must arrive with the likeliest first: the text puts the front one under MostLikely
// and the rest under AlsoSeen. This function does no sorting.
void Output::Diagnosis(const std::vector<commands::Finding>& findings) {
    if (format_ == Format::Json) {
        // Made as an explicit array, so that no findings gives "diagnosis":[] and not null.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const commands::Finding& f : findings) {
            nlohmann::ordered_json j;
            j["cause"] = CauseKey(f.cause);
            j["stations"] = f.stations;
            j["message"] = FindingText(f);
            list.push_back(j);
        }
        nlohmann::ordered_json j;
        j["diagnosis"] = list;
        Line(out_, j.dump());
        return;
    }
    // In csv the sentences go to `err`, so that `out` holds nothing but the table's rows.
    std::ostream& to = format_ == Format::Csv ? err_ : out_;
    // This return must come before findings.front(), which is undefined on an empty vector.
    if (findings.empty()) {
        Line(to, Say(BusText::DoctorClean));
        return;
    }
    Line(to, Say(BusText::MostLikely, {FindingText(findings.front())}));
    for (std::size_t i = 1; i < findings.size(); ++i) {
        Line(to, Say(BusText::AlsoSeen, {FindingText(findings[i])}));
    }
}

}  // namespace kt7604::ctl
