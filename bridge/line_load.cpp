/*
 * Works out how long one measurement poll occupies a line at its baud rate, words the resulting
 * load for the log, and turns a port text into the device to open. The exchange time is the common
 * figure: the poller builds its schedule on it, and the load report prints it in milliseconds.
 */
#include "bridge/line_load.h"

#include <cstdio>

#include "commands/frames.h"
#include "serial/device_names.h"
#include "transport/line_timing.h"

namespace kt7604::bridge {

std::chrono::nanoseconds ExchangeTime(int baud) {
    const transport::Request request = commands::MeasurementRequest(1);
    // Counts only bytes on the wire and the gaps; the time a station takes to think, or a timeout,
    // is not in it.
    return transport::WireTime(request.frame.size() + request.replyLength, baud) +
           2 * transport::FrameGap(baud);
}

std::string LoadReport(const LineConfig& line, double load, double stretch) {
    char text[256];
    const double exchangeMs =
        std::chrono::duration<double, std::milli>(ExchangeTime(line.baud)).count();
    // load is a fraction, so 0.25 prints as 25 %. Text beyond 255 characters is cut by snprintf.
    if (stretch > 1.0) {
        std::snprintf(text, sizeof text,
                      "line %s: %zu %s %.0f %% of the line at %d baud (%.1f ms per "
                      "exchange); it cannot carry that, so every interval is stretched %.2f times",
                      line.name.c_str(), line.stations.size(),
                      line.stations.size() == 1 ? "station needs" : "stations need", load * 100.0,
                      line.baud, exchangeMs, stretch);
    } else {
        std::snprintf(text, sizeof text,
                      "line %s: %zu %s %.0f %% of the line at %d baud (%.1f ms per "
                      "exchange)",
                      line.name.c_str(), line.stations.size(),
                      line.stations.size() == 1 ? "station uses" : "stations use", load * 100.0,
                      line.baud, exchangeMs);
    }
    return text;
}

std::string DeviceForPort(const std::string& port) {
    // Exactly as kt7604ctl reads its --port.
    return DeviceForPortText(port, ProcessEnvironment).value_or("");
}

}  // namespace kt7604::bridge
