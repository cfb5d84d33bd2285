#include <time.h>

#include "platform/local_time.h"

namespace kt7604::platform {

LocalTime ToLocalTime(std::time_t seconds) {
    std::tm local{};
    std::tm utc{};
    ::localtime_s(&local, &seconds);
    ::gmtime_s(&utc, &seconds);
    // The offset as the difference of the two broken-down times, read back as if both were
    // UTC: this holds whatever daylight saving time was in force at that moment.
    utc.tm_isdst = 0;
    std::tm localAsUtc = local;
    localAsUtc.tm_isdst = 0;
    const long offset = static_cast<long>(::_mkgmtime(&localAsUtc) - ::_mkgmtime(&utc));
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     offset};
}

}  // namespace kt7604::platform
