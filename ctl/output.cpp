#include "ctl/output.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "ctl/text_columns.h"
#include "sensor/measurement.h"
#include "sensor/parameters.h"
#include "toolkit/time_stamp.h"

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

// A row's register value in json: row 0 divided by 10000, the other rows whole numbers.
nlohmann::ordered_json ParameterJson(int row, std::uint16_t value) {
    if (row == sensor::kScaledRow) {
        return sensor::ParameterValue(row, value);
    }
    return value;
}

// "第 0、2、3 行".
std::string RowList(const std::vector<int>& rows) {
    std::string text = "第 ";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += (i == 0 ? "" : "、") + std::to_string(rows[i]);
    }
    return text + " 行";
}

std::string RowCaption(int row) {
    return std::string(sensor::kParameterRowInfo[static_cast<std::size_t>(row)].caption);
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
    std::string row = PadRight(toolkit::FormatTimeStamp(r.time), kTimeWidth) + std::string(kGap) +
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
        j["value"] = ParameterJson(row, value);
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

void Output::Change(int row, std::uint16_t before, std::uint16_t after) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json j;
        j["row"] = row;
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
    HeaderOnce("行" + std::string(kGap) + PadRight("名称", kCaptionWidth) + std::string(kGap) +
                   "原值 → 新值",
               "");
    Line(out_, PadLeft(std::to_string(row), 2) + std::string(kGap) +
                   PadRight(RowCaption(row), kCaptionWidth) + std::string(kGap) + was + " → " +
                   now);
}

void Output::LoadSummary(const LoadProgress& p, bool dryRun) {
    if (format_ == Format::Json) {
        nlohmann::ordered_json s;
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
    const auto part = [this](const std::vector<int>& rows, const std::string& what) {
        if (!rows.empty()) {
            Line(err_, what + "：" + RowList(rows));
        }
    };
    if (dryRun) {
        part(p.notWritten, "将改变（--dry-run：未发送写入请求）");
        part(p.unchanged, "已是文件中的值");
        if (p.notWritten.empty()) {
            Line(err_, "各行已是文件中的值，无需写入");
        }
        return;
    }
    part(p.written, "已写入并读回核对");
    part(p.unchanged, "已是文件中的值，未写入");
    part(p.mismatched, "读回值与写入值不符");
    part(p.unconfirmed, "未得到确认（写入可能已生效，请用 param get 查看）");
    part(p.notWritten, "未写入");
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
