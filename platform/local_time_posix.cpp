/*
 * Turns a time_t into local calendar fields plus the UTC offset in force at that moment.
 */
#include <time.h>

#include "platform/local_time.h"

namespace kt7604::platform {

LocalTime ToLocalTime(std::time_t seconds) {
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,  local.tm_hour,
            local.tm_min,         local.tm_sec,     local.tm_gmtoff};
}

}  // namespace kt7604::platform
