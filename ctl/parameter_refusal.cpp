/*
 * Turns a refusal code and a row number into the message shown to the user, taking the row's
 * caption and limits from the sensor's parameter table.
 */
#include "ctl/parameter_refusal.h"

#include <cstdio>

#include "ctl/texts.h"
#include "sensor/parameters.h"

namespace kt7604::ctl {

namespace {

// "第 4 行（CO2误差校正）", "row 4 (CO2 correction)": the row as the window names it, or its
// English name.
std::string RowName(int row) {
    const sensor::ParameterRow& info = sensor::kParameterRowInfo[static_cast<std::size_t>(row)];
    return Say(Text::RowNamed, {std::to_string(row),
                                Speaking() == Language::Chinese ? info.caption : info.captionEn});
}

std::string RangeOf(int row) {
    const sensor::ParameterRow& info = sensor::kParameterRowInfo[static_cast<std::size_t>(row)];
    char range[64];
    // %g drops trailing zeros, so limits of 0 and 2000 read "0..2000". It also keeps six
    // significant digits, so a limit of 1000000 would read "1e+06".
    std::snprintf(range, sizeof range, "%g..%g", info.min, info.max);
    return range;
}

}  // namespace

// The row is looked up only for OutOfRange, NotWhole and TooFine, where it must be one the table
// holds, because the lookup is unchecked. NoSuchRow ignores it, so an impossible row number can be
// passed with that refusal.
std::string RefusalText(commands::Refusal refusal, int row) {
    switch (refusal) {
        case commands::Refusal::NoSuchRow:
            return Say(Text::RowOutOfRange);
        case commands::Refusal::NotANumber:
            return Say(Text::ValueNotANumber);
        case commands::Refusal::OutOfRange:
            return Say(Text::ValueOutside, {RowName(row), RangeOf(row)});
        case commands::Refusal::NotWhole:
            return Say(Text::ValueNotWhole, {RowName(row), RangeOf(row)});
        case commands::Refusal::TooFine:
            return Say(Text::ValueTooFine, {RowName(row)});
        case commands::Refusal::CannotTravel:
            return Say(Text::ValueCannotTravel);
    }
    return Say(Text::ValueWrong);
}

}  // namespace kt7604::ctl
