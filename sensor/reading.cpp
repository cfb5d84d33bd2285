#include "sensor/reading.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kt7604::sensor {

std::string FormatTime(Clock::time_point t) {
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(t);
    const std::time_t seconds = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(ms));
    const auto millis = (ms - std::chrono::floor<std::chrono::seconds>(ms)).count();
    std::tm local{};
    localtime_r(&seconds, &local);
    const long offset = local.tm_gmtoff;
    const long offsetMinutes = std::labs(offset) / 60;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(millis), offset < 0 ? '-' : '+',
                  offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

std::string CsvHeader() {
    std::string header = "time,station";
    for (const Quantity& q : kQuantities) {
        header += ',';
        header += q.key;
    }
    return header;
}

std::string CsvRow(const Reading& r) {
    std::string row = FormatTime(r.time);
    row += ',';
    row += std::to_string(r.station);
    for (const auto& v : r.measurement.values) {
        row += ',';
        if (v) {
            row += std::to_string(*v);
        }
    }
    return row;
}

nlohmann::ordered_json ReadingJson(const Reading& r, bool withStation) {
    nlohmann::ordered_json j;
    j["time"] = FormatTime(r.time);
    if (withStation) {
        j["station"] = r.station;
    }
    for (int k = 0; k < kMeasurementCount; ++k) {
        const auto& v = r.measurement.values[k];
        j[std::string(kQuantities[k].key)] = v ? nlohmann::ordered_json(*v) : nullptr;
    }
    return j;
}

}  // namespace kt7604::sensor
