/*
 * Reads the number with std::from_chars, which ignores the locale; "12x" gives the value 12 but
 * leaves `whole` false.
 */
#include <charconv>
#include <system_error>

#include "platform/decimal_text.h"

namespace kt7604::platform {

DecimalRead ReadDecimal(std::string_view text) {
    DecimalRead read;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read.value);
    read.whole = ec == std::errc() && end == text.data() + text.size();
    read.outOfRange = ec == std::errc::result_out_of_range;
    return read;
}

}  // namespace kt7604::platform
