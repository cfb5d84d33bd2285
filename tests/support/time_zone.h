#pragma once
// Puts the process in another time zone (TZ, as POSIX spells one: "UTC0",
// "CET-1CEST,M3.5.0,M10.5.0/3") for the lifetime of the object, then back where it was.

#include <time.h>

#include <optional>

#include "tests/support/scoped_env.h"

namespace kt7604::testing {

class TimeZone {
public:
    explicit TimeZone(const char* tz) : tz_(std::in_place, "TZ", tz) { ::tzset(); }
    ~TimeZone() {
        tz_.reset();  // the old TZ back first, then the C library told of it
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<ScopedEnv> tz_;
};

}  // namespace kt7604::testing
