/*
 * Turns results into lines of text, csv or json on two streams: rows of data go to out_, while
 * summaries, errors and notes go to err_, so redirected data stays free of them. Each method picks
 * its layout by format_, builds a whole line and hands it to Line, which writes and flushes it.
 * Csv rows and text tables call HeaderOnce first, and its one flag is shared by all methods of the
 * object; json has no header and writes one object per line. The helpers in the unnamed namespace
 * give header and cells the same widths.
 */
#include "ctl/output.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "ctl/text_columns.h"
#include "ctl/texts.h"
#include "sensor/measurement.h"
#include "sensor/parameters.h"
#include "toolkit/time_stamp.h"

namespace kt7604::ctl {

namespace {

constexpr int kTimeWidth = 29;  // 2026-12-31T09:15:02.123+00:00
// This and the two widths below are minimums: ColumnWidth and CaptionWidth widen a column when a
// header or a row name in the language spoken needs more room.
constexpr int kStationWidth = 4;
constexpr int kRowWidth = 2;
constexpr int kCaptionWidth = 18;
constexpr std::string_view kGap = "  ";

// Quantity captions come from the sensor's own table and not through Say, so the language is
// chosen here. Reading also uses the width of this title as the width of its column.
std::string ColumnTitle(const sensor::Quantity& q) {
    return std::string(Speaking() == Language::Chinese ? q.caption : q.captionEn) + "(" +
           std::string(q.unit) + ")";
}

// Nanoseconds as milliseconds with three decimals: 1234567 ns gives "1.235".
std::string Millis(std::chrono::nanoseconds d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(d.count()) / 1e6);
    return text;
}

// A row's register value in json: row 0 divided by 10000, the other rows whole numbers.
nlohmann::ordered_json ParameterJson(int row, std::uint16_t value) {
    // Two returns rather than one ?: expression, which would bring both values to a common type:
    // with row 0 a fraction, a whole 50 in another row would then print as 50.0.
    if (row == sensor::kScaledRow) {
        return sensor::ParameterValue(row, value);
    }
    return value;
}

// "第 0、2、3 行", "rows 0, 2, 3".
std::string RowList(const std::vector<int>& rows) {
    std::string numbers;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        numbers += (i == 0 ? "" : Say(Text::ListComma)) + std::to_string(rows[i]);
    }
    // Only a list of exactly one row takes the singular. An empty list would give the plural with
    // no numbers, so LoadSummary drops empty lists before it calls this.
    return Say(rows.size() == 1 ? Text::RowList : Text::RowsList, {numbers});
}

std::string RowCaption(int row) {
    // The row is used as an index with no range check here, so it must lie in 0 to kParameterRows
    // - 1; the cast would turn -1 into a huge index.
    const sensor::ParameterRow& info = sensor::kParameterRowInfo[static_cast<std::size_t>(row)];
    return std::string(Speaking() == Language::Chinese ? info.caption : info.captionEn);
}

// A column as wide as its header needs, at least `width`.
int ColumnWidth(Text header, int width) {
    return std::max(width, DisplayWidth(Say(header)));
}

// The name column: as wide as the longest row name in the language spoken, at least 18.
int CaptionWidth() {
    int width = kCaptionWidth;
    for (int row = 0; row < sensor::kParameterRows; ++row) {
        width = std::max(width, DisplayWidth(RowCaption(row)));
    }
    return width;
}

// The header of a table of parameter rows: row, name, and `last`.
std::string RowHeader(const std::string& last) {
    // The title is padded on the right while RowStart pads the number on the left, both to the
    // same width, so the columns still line up. `last` is not padded because nothing follows it.
    return PadRight(Say(Text::HeaderRow), ColumnWidth(Text::HeaderRow, kRowWidth)) +
           std::string(kGap) + PadRight(Say(Text::HeaderName), CaptionWidth()) + std::string(kGap) +
           last;
}

// The row number and name of a parameter row, as RowHeader lays them out.
std::string RowStart(int row) {
    return PadLeft(std::to_string(row), ColumnWidth(Text::HeaderRow, kRowWidth)) +
           std::string(kGap) + PadRight(RowCaption(row), CaptionWidth()) + std::string(kGap);
}

}  // namespace

// Flushing after every line lets a reader on a pipe see each row as it comes, and keeps out_ and
// err_ in the order written when both end at the same terminal.
void Output::Line(std::ostream& to, std::string_view line) {
    to << line << '\n';
    to.flush();
}

// Callers pass both forms or leave the one for the other format empty. The flag belongs to the
// object and not to a table: after Parameter has printed "row,value", a Change on the same object
// would print its rows with no header of its own.
void Output::HeaderOnce(std::string_view text, std::string_view csv) {
    if (headerDone_ || format_ == Format::Json) {
        return;
    }
    headerDone_ = true;
    Line(out_, format_ == Format::Csv ? csv : text);
}

void Output::Reading(const sensor::Reading& r) {
    if (format_ == Format::Json) {
        Line(out_, sensor::ReadingJson(r).dump());
        return;
    }
    if (format_ == Format::Csv) {
        HeaderOnce("", sensor::CsvHeader());
        Line(out_, sensor::CsvRow(r));
        return;
    }
    // Header and row are built side by side so that both use the same widths. This happens for
    // every reading, though HeaderOnce prints the header only the first time.
    std::string header =
        PadRight(Say(Text::HeaderTime), kTimeWidth) + std::string(kGap) +
        PadLeft(Say(Text::HeaderStation), ColumnWidth(Text::HeaderStation, kStationWidth));
    std::string row =
        PadRight(toolkit::FormatTimeStamp(r.time), kTimeWidth) + std::string(kGap) +
        PadLeft(std::to_string(r.station), ColumnWidth(Text::HeaderStation, kStationWidth));
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        const std::string title = ColumnTitle(sensor::kQuantities[static_cast<std::size_t>(k)]);
        const auto& v = r.measurement.values[static_cast<std::size_t>(k)];
        header += std::string(kGap) + title;
        // A missing value becomes "-" padded like a number, so the columns to its right stay in
        // place.
        row += std::string(kGap) + PadLeft(v ? std::to_string(*v) : "-", DisplayWidth(title));
    }
    HeaderOnce(header, "");
    Line(out_, row);
}

void Output::Parameter(int row, std::uint16_t value) {
    if (format_ == Format::Json) {
        // ordered_json keeps keys in the order they are assigned, so "row" comes before "value";
        // plain json would sort them by name.
        nlohmann::ordered_json j;
        j["row"] = row;
        j["value"] = ParameterJson(row, value);
        Line(out_, j.dump());
        return;
    }
    if (format_ == Format::Csv) {
        HeaderOnce("", "row,value");
        Line(out_, std::to_string(row) + "," + sensor::FormatParameter(row, value));
        return;
    }
    HeaderOnce(RowHeader(Say(Text::HeaderValue)), "");
    Line(out_, RowStart(row) + sensor::FormatParameter(row, value));
}

void Output::Change(int row, std::uint16_t before, std::uint16_t after) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json j;
        j["row"] = row;
        // ParameterJson gives numbers on the same scale as Parameter's json, where the text and
        // csv forms below use FormatParameter's strings.
        j["before"] = ParameterJson(row, before);
        j["after"] = ParameterJson(row, after);
        Line(out_, j.dump());
        return;
    }
    const std::string was = sensor::FormatParameter(row, before);
    const std::string now = sensor::FormatParameter(row, after);
    if (format_ == Format::Csv) {
        HeaderOnce("", "row,before,after");
        Line(out_, std::to_string(row) + "," + was + "," + now);
        return;
    }
    HeaderOnce(RowHeader(Say(Text::HeaderChange)), "");
    Line(out_, RowStart(row) + was + " → " + now);
}

void Output::LoadSummary(const LoadProgress& p, bool dryRun) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json s;
        // The key is left out, not null, when no station is set. The row lists below are always
        // present, as [] when empty, unlike the text form, which skips empty ones.
        if (p.station) {
            s["station"] = *p.station;
        }
        s["dry_run"] = dryRun;
        s["written"] = p.written;
        s["unchanged"] = p.unchanged;
        s["mismatched"] = p.mismatched;
        s["unconfirmed"] = p.unconfirmed;
        s["not_written"] = p.notWritten;
        nlohmann::ordered_json j;
        j["load"] = s;
        Line(err_, j.dump());
        return;
    }
    if (p.station) {
        Line(err_, Say(Text::Station, {std::to_string(*p.station)}));
    }
    const auto part = [this](const std::vector<int>& rows, const std::string& what) {
        if (!rows.empty()) {
            Line(err_, Say(Text::SummaryPart, {what, RowList(rows)}));
        }
    };
    // In a dry run notWritten holds the rows that would change, so it gets another wording here
    // than after a real load. With notWritten {2, 3} and unchanged {0} two lines appear; with
    // notWritten empty, the closing line says there is nothing to write.
    if (dryRun) {
        part(p.notWritten, Say(Text::WouldChange));
        part(p.unchanged, Say(Text::AlreadyHeld));
        if (p.notWritten.empty()) {
            Line(err_, Say(Text::NothingToWrite));
        }
        return;
    }
    part(p.written, Say(Text::WrittenAndVerified));
    part(p.unchanged, Say(Text::HeldNotWritten));
    part(p.mismatched, Say(Text::ReadBackOther));
    part(p.unconfirmed, Say(Text::Unconfirmed));
    part(p.notWritten, Say(Text::NotWritten));
}

void Output::Station(int station) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json j;
        j["station"] = station;
        Line(out_, j.dump());
        return;
    }
    if (format_ == Format::Csv) {
        HeaderOnce("", "station");
        Line(out_, std::to_string(station));
        return;
    }
    // The text form is a complete sentence, so it needs no header and leaves headerDone_ alone.
    Line(out_, Say(Text::StationLine, {std::to_string(station)}));
}

// Only prints; ending the program with the code is left to the caller. The category and the
// exception code appear in json alone, so for text the message itself has to say all that matters.
void Output::Error(ExitCode code, std::string_view message,
                   std::optional<std::uint8_t> exceptionCode) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json e;
        e["category"] = CategoryOf(code);
        e["message"] = message;
        if (exceptionCode) {
            // A uint8_t is stored as a number, not a character: 2 prints as "code":2.
            e["code"] = *exceptionCode;
        }
        nlohmann::ordered_json j;
        j["error"] = e;
        Line(err_, j.dump());
        return;
    }
    Line(err_, Say(Text::Said, {message}));
}

// Text notes look just like errors; in json the key "note" in place of "error" tells them apart.
void Output::Note(std::string_view message) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json j;
        j["note"] = message;
        Line(err_, j.dump());
        return;
    }
    Line(err_, Say(Text::Said, {message}));
}

void Output::PollSummary(const commands::PollStatistics& s) {
    const auto trips = s.RoundTrips();
    if (format_ == Format::Json) {
        nlohmann::ordered_json st;
        st["sent"] = s.sent();
        st["answered"] = s.answered();
        st["timeouts"] = s.timeouts();
        st["bad_replies"] = s.badReplies();
        st["exceptions"] = s.exceptions();
        st["port_errors"] = s.portErrors();
        st["late"] = s.late();
        if (trips) {
            nlohmann::ordered_json rt;
            // Divides the raw tick count, so this is milliseconds only while these fields count
            // nanoseconds: 1500000 gives 1.5. Unlike Millis, it does not round to three decimals.
            rt["min"] = trips->min.count() / 1e6;
            rt["median"] = trips->median.count() / 1e6;
            rt["p99"] = trips->p99.count() / 1e6;
            rt["max"] = trips->max.count() / 1e6;
            st["round_trip_ms"] = rt;
        } else {
            // Null keeps the key present when there are no round trips to report; the text form
            // leaves the line out instead.
            st["round_trip_ms"] = nullptr;
        }
        nlohmann::ordered_json j;
        j["statistics"] = st;
        Line(err_, j.dump());
        return;
    }
    Line(err_, Say(Text::StatisticsHead));
    // The values are filled in by position, so their order has to match the wording of
    // PollStatistics in each language.
    Line(err_,
         Say(Text::PollStatistics,
             {std::to_string(s.sent()), std::to_string(s.answered()), std::to_string(s.timeouts()),
              std::to_string(s.badReplies()), std::to_string(s.exceptions()),
              std::to_string(s.portErrors()), std::to_string(s.late())}));
    if (trips) {
        Line(err_, Say(Text::RoundTrips, {Millis(trips->min), Millis(trips->median),
                                          Millis(trips->p99), Millis(trips->max)}));
    }
}

void Output::MonitorSummary(const commands::FrameFinder& f) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json st;
        st["frames"] = f.frames();
        st["skipped_bytes"] = f.skippedBytes();
        st["corrupt_frames"] = f.corruptFrames();
        nlohmann::ordered_json j;
        // The same "statistics" wrapper as in PollSummary; a reader tells the two apart by the
        // keys inside.
        j["statistics"] = st;
        Line(err_, j.dump());
        return;
    }
    Line(err_, Say(Text::StatisticsHead));
    Line(err_,
         Say(Text::MonitorStatistics, {std::to_string(f.frames()), std::to_string(f.skippedBytes()),
                                       std::to_string(f.corruptFrames())}));
}

}  // namespace kt7604::ctl
