#pragma once
// A decimal number's text read into the nearest double by the C locale's rules, whatever
// locale the process runs in (the window's toolkit sets it from the environment), as
// std::from_chars reads it. On Linux through the C library's strtod_l: std::from_chars reads
// the same values, but libstdc++'s asks libm for the rounding mode, and a one-shot kt7604ctl
// would then load libm at every start for that alone.

#include <string_view>

namespace kt7604::platform {

struct DecimalRead {
    double value = 0.0;
    bool outOfRange = false;  // too large or too small for a double: `value` says nothing
    bool whole = false;       // the whole text was read
};

// `text`: ASCII digits with at most a point and an exponent ("12", "0.5", "1e-3"), no sign
// and no blanks, as the caller has checked.
DecimalRead ReadDecimal(std::string_view text);

}  // namespace kt7604::platform
