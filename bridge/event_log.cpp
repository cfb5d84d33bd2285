/*
 * Maps level names to syslog priorities and writes the lines that pass the threshold, flushing
 * each one.
 */
#include "bridge/event_log.h"

#include "sensor/reading.h"
#include "toolkit/time_stamp.h"

namespace kt7604::bridge {

std::optional<LogLevel> LogLevelNamed(std::string_view name) {
    if (name == "error") {
        return LogLevel::Error;
    }
    if (name == "warning") {
        return LogLevel::Warning;
    }
    if (name == "info") {
        return LogLevel::Info;
    }
    if (name == "debug") {
        return LogLevel::Debug;
    }
    return std::nullopt;
}

void EventLog::Write(LogLevel level, const std::string& text) {
    // A larger number is less urgent: with the threshold Info (6), Debug (7) is dropped and
    // Warning (4) is written.
    if (static_cast<int>(level) > static_cast<int>(threshold_)) {
        return;
    }
    if (journal_) {
        out_ << '<' << static_cast<int>(level) << '>' << text << std::endl;
    } else {
        out_ << toolkit::FormatTimeStamp(sensor::Clock::now()) << ' ' << text << std::endl;
    }
}

}  // namespace kt7604::bridge
