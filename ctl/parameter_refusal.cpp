#include "ctl/parameter_refusal.h"

#include <cstdio>

#include "sensor/parameters.h"

namespace kt7604::ctl {

namespace {

// "第 4 行（CO2误差校正）", the row as the window names it.
std::string RowName(int row) {
    const sensor::ParameterRow& info = sensor::kParameterRowInfo[static_cast<std::size_t>(row)];
    return "第 " + std::to_string(row) + " 行（" + std::string(info.caption) + "）";
}

std::string RangeOf(int row) {
    const sensor::ParameterRow& info = sensor::kParameterRowInfo[static_cast<std::size_t>(row)];
    char range[64];
    std::snprintf(range, sizeof range, "%g..%g", info.min, info.max);
    return range;
}

}  // namespace

std::string RefusalText(commands::Refusal refusal, int row) {
    switch (refusal) {
        case commands::Refusal::NoSuchRow:
            return "参数行应为 0..7";
        case commands::Refusal::NotANumber:
            return "写入值不是数字";
        case commands::Refusal::OutOfRange:
            return RowName(row) + "的值应在 " + RangeOf(row) + " 之内";
        case commands::Refusal::NotWhole:
            return RowName(row) + "的值应为 " + RangeOf(row) + " 之间的整数，不能带小数";
        case commands::Refusal::TooFine:
            return RowName(row) + "最多四位小数，不会四舍五入";
        case commands::Refusal::CannotTravel:
            return "写入值无法换算为寄存器值（0..65535）";
    }
    return "写入值有误";
}

}  // namespace kt7604::ctl
