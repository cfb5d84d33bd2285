#include "ctl/output.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "ctl/text_columns.h"
#include "sensor/measurement.h"
#include "sensor/parameters.h"

namespace kt7604::ctl {

namespace {

constexpr int kTimeWidth = 29;  // 2026-12-31T09:15:02.123+00:00
constexpr int kStationWidth = 4;
constexpr int kCaptionWidth = 18;
constexpr std::string_view kGap = "  ";

std::string ColumnTitle(const sensor::Quantity& q) {
    return std::string(q.caption) + "(" + std::string(q.unit) + ")";
}

std::string Millis(std::chrono::nanoseconds d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(d.count()) / 1e6);
    return text;
}

}  // namespace

void Output::Line(std::ostream& to, std::string_view line) {
    to << line << '\n';
    to.flush();
}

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
    std::string header =
        PadRight("时间", kTimeWidth) + std::string(kGap) + PadLeft("站号", kStationWidth);
    std::string row = PadRight(sensor::FormatTime(r.time), kTimeWidth) + std::string(kGap) +
                      PadLeft(std::to_string(r.station), kStationWidth);
    for (int k = 0; k < sensor::kMeasurementCount; ++k) {
        const std::string title = ColumnTitle(sensor::kQuantities[static_cast<std::size_t>(k)]);
        const auto& v = r.measurement.values[static_cast<std::size_t>(k)];
        header += std::string(kGap) + title;
        row += std::string(kGap) + PadLeft(v ? std::to_string(*v) : "-", DisplayWidth(title));
    }
    HeaderOnce(header, "");
    Line(out_, row);
}

void Output::Parameter(int row, std::uint16_t value) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json j;
        j["row"] = row;
        if (row == sensor::kScaledRow) {
            j["value"] = sensor::ParameterValue(row, value);
        } else {
            j["value"] = value;
        }
        Line(out_, j.dump());
        return;
    }
    if (format_ == Format::Csv) {
        HeaderOnce("", "row,value");
        Line(out_, std::to_string(row) + "," + sensor::FormatParameter(row, value));
        return;
    }
    HeaderOnce(
        "行" + std::string(kGap) + PadRight("名称", kCaptionWidth) + std::string(kGap) + "值", "");
    Line(out_, PadLeft(std::to_string(row), 2) + std::string(kGap) +
                   PadRight(sensor::kParameterRowInfo[static_cast<std::size_t>(row)].caption,
                            kCaptionWidth) +
                   std::string(kGap) + sensor::FormatParameter(row, value));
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
    Line(out_, "站号 " + std::to_string(station));
}

void Output::Error(ExitCode code, std::string_view message,
                   std::optional<std::uint8_t> exceptionCode) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json e;
        e["category"] = CategoryOf(code);
        e["message"] = message;
        if (exceptionCode) {
            e["code"] = *exceptionCode;
        }
        nlohmann::ordered_json j;
        j["error"] = e;
        Line(err_, j.dump());
        return;
    }
    Line(err_, "kt7604ctl：" + std::string(message));
}

void Output::Note(std::string_view message) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json j;
        j["note"] = message;
        Line(err_, j.dump());
        return;
    }
    Line(err_, "kt7604ctl：" + std::string(message));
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
            rt["min"] = trips->min.count() / 1e6;
            rt["median"] = trips->median.count() / 1e6;
            rt["p99"] = trips->p99.count() / 1e6;
            rt["max"] = trips->max.count() / 1e6;
            st["round_trip_ms"] = rt;
        } else {
            st["round_trip_ms"] = nullptr;
        }
        nlohmann::ordered_json j;
        j["statistics"] = st;
        Line(err_, j.dump());
        return;
    }
    Line(err_, "--- 统计 ---");
    Line(err_, "已发送 " + std::to_string(s.sent()) + "，应答 " + std::to_string(s.answered()) +
                   "，超时 " + std::to_string(s.timeouts()) + "，应答错误 " +
                   std::to_string(s.badReplies()) + "，异常应答 " + std::to_string(s.exceptions()) +
                   "，串口错误 " + std::to_string(s.portErrors()) + "，迟到周期 " +
                   std::to_string(s.late()));
    if (trips) {
        Line(err_, "往返时间 最小/中位/p99/最大 = " + Millis(trips->min) + "/" +
                       Millis(trips->median) + "/" + Millis(trips->p99) + "/" + Millis(trips->max) +
                       " ms");
    }
}

void Output::MonitorSummary(const commands::FrameFinder& f) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json st;
        st["frames"] = f.frames();
        st["skipped_bytes"] = f.skippedBytes();
        st["corrupt_frames"] = f.corruptFrames();
        nlohmann::ordered_json j;
        j["statistics"] = st;
        Line(err_, j.dump());
        return;
    }
    Line(err_, "--- 统计 ---");
    Line(err_, "数据帧 " + std::to_string(f.frames()) + "，跳过字节 " +
                   std::to_string(f.skippedBytes()) + "，损坏帧 " +
                   std::to_string(f.corruptFrames()));
}

}  // namespace kt7604::ctl
