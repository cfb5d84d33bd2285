/*
 * Renders a reading as a CSV line or a JSON object, taking column names and keys from kQuantities.
 * CsvHeader walks kQuantities while CsvRow walks the measurement's values, so the columns match
 * only while both keep the same order.
 */
#include "sensor/reading.h"

#include "toolkit/time_stamp.h"

namespace kt7604::sensor {

std::string CsvHeader() {
    std::string header = "time,station";
    for (const Quantity& q : kQuantities) {
        header += ',';
        header += q.key;
    }
    return header;
}

std::string CsvRow(const Reading& r) {
    std::string row = toolkit::FormatTimeStamp(r.time);
    row += ',';
    row += std::to_string(r.station);
    for (const auto& v : r.measurement.values) {
        // The comma is written before the test, so a missing value still holds its column, as in
        // 1,,3.
        row += ',';
        if (v) {
            row += std::to_string(*v);
        }
    }
    return row;
}

nlohmann::ordered_json ReadingJson(const Reading& r, bool withStation) {
    nlohmann::ordered_json j;
    j["time"] = toolkit::FormatTimeStamp(r.time);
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
