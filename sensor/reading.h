#pragma once
// A reading: one measurement of one station at the moment its reply was complete, and the
// forms it leaves the tool in. kt7604ctl's csv and json output, the window's recording and the
// bridge's state messages all write readings through these, so their columns, keys and time
// format (toolkit/time_stamp.h) agree.

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "sensor/measurement.h"

namespace kt7604::sensor {

using Clock = std::chrono::system_clock;

struct Reading {
    Clock::time_point time;
    int station = 0;
    Measurement measurement;
};

// The CSV header, without a line end:
// time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,pressure_hpa
std::string CsvHeader();

// One CSV row in the header's columns, without a line end; a missing value is an empty field.
std::string CsvRow(const Reading& r);

// The reading as one JSON object: {"time":…,"station":…,"illuminance_lx":…, …}; a missing
// value is null. Without the station, the key is left out (the bridge's topic names it).
nlohmann::ordered_json ReadingJson(const Reading& r, bool withStation = true);

}  // namespace kt7604::sensor
