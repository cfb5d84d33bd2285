#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <string>

#include "platform/decimal_text.h"

namespace kt7604::platform {

DecimalRead ReadDecimal(std::string_view text) {
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string terminated(text);
    char* end = nullptr;
    errno = 0;
    DecimalRead read;
    read.value = ::strtod_l(terminated.c_str(), &end, c);
    read.whole = end == terminated.c_str() + terminated.size();
    // An overflow gives HUGE_VAL, an underflow zero or a subnormal, each with ERANGE; a
    // subnormal is a value, as it is to std::from_chars.
    read.outOfRange = errno == ERANGE && (read.value == 0.0 || read.value == HUGE_VAL);
    return read;
}

}  // namespace kt7604::platform
