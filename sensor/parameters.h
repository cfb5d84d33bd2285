#pragma once
// The eight configuration parameters of the sensor: how a typed value travels as a register
// value and how a register value is shown, and what each row is called. The window's parameter
// rows (captions and hints), kt7604ctl's `param get/set` and the simulator's ranges agree
// through these.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sensor/registers.h"

namespace kt7604::sensor {

// Row 0, the range scaling factor, travels as the typed value x 10000 and is shown divided by
// 10000 with four decimals. Row 3, the illuminance correction, sends 1, 2, 4 and 8 as 12..15.
inline constexpr int kScaledRow = 0;
inline constexpr double kScaledRowFactor = 10000.0;  // four decimals
inline constexpr int kMappedRow = 3;
inline constexpr int kModeRow = 1;            // 1 query, 2 active upload and query
inline constexpr int kUploadIntervalRow = 2;  // active-upload interval

// One parameter row as the window shows it and as kt7604ctl names it: the caption of its name
// label (and its English name, for kt7604ctl in English), the red hint under it, and the range
// that hint names, in typed units.
struct ParameterRow {
    std::string_view caption;
    std::string_view captionEn;
    double min;
    double max;
    std::string_view hint;
};

inline constexpr std::string_view kCorrectionHint = "值范围为：1-1000,默认500";

inline constexpr std::array<ParameterRow, kParameterRows> kParameterRowInfo = {{
    {"量程缩放系数", "range scale factor", 0.2, 5.0, "值范围为：0.2000-5.0000"},
    {"通讯方式", "communication mode", 1, 2, "值范围为：1-查询方式  2-主动上传及查询兼容模式"},
    {"主动上传定时间隔", "active upload interval", 1, 50000, "值范围为：1-50000"},
    {"光照度误差校正", "illuminance correction", 1, 1000, kCorrectionHint},
    {"CO2误差校正", "CO2 correction", 1, 1000, kCorrectionHint},
    {"温度误差校正", "temperature correction", 1, 1000, kCorrectionHint},
    {"湿度误差校正", "humidity correction", 1, 1000, kCorrectionHint},
    {"气压误差校正", "air pressure correction", 1, 1000,
     kCorrectionHint},  // the fifth correction: air pressure
}};

constexpr bool IsParameterRow(int row) {
    return row >= 0 && row < kParameterRows;
}

// The decimals a row's typed value carries: four for row 0 (its register holds ten-thousandths),
// none for every other row. A row's step is one unit of its last decimal.
constexpr int ParameterDecimals(int row) {
    return row == kScaledRow ? 4 : 0;
}

// The typed values of a row that takes only a few of them: the two communication modes of
// row 1 and the four illuminance corrections of row 3 that travel mapped (1, 2, 4, 8); empty
// for every other row.
std::span<const int> ParameterChoices(int row);

// Whether a typed value lies in the range of its row (the range the window's hint names).
bool ParameterInRange(int row, double typed);

// The 16-bit register value that a write of `typed` to `row` sends, or nullopt when the value
// cannot travel. The steps run in single precision, as the sensor's tools always converted:
// |typed| above 65535 is refused; row 0 is multiplied by 10000; row 3 maps exactly 1, 2, 4, 8
// to 12..15; a negative value is sent as value + 65536; the result is rounded half to even
// and must lie in 0..65535. No range of the row is applied here.
std::optional<std::uint16_t> ParameterWireValue(int row, double typed);

// A register value as the window shows it in the row's box: row 0 divided by 10000 in the
// format "#0.0000" (10000 gives "1.0000"), every other row in decimal.
std::string FormatParameter(int row, std::uint16_t value);

// The same as a number: row 0 divided by 10000, every other row as it is.
double ParameterValue(int row, std::uint16_t value);

}  // namespace kt7604::sensor
