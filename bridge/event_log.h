#pragma once
// The bridge's log on stderr: one line per event worth knowing, each with its level. Lines
// below the chosen level (log_level; --verbose is "debug") are left out. On a terminal or in a
// file each line begins with the local time; under systemd (JOURNAL_STREAM set) it begins
// with its syslog priority as "<N>" instead, and the journal adds the time. Nothing secret is
// ever handed to it.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace kt7604::bridge {

// The syslog priorities of the levels.
enum class LogLevel { Error = 3, Warning = 4, Info = 6, Debug = 7 };

// "error", "warning", "info", "debug"; nothing for any other word.
std::optional<LogLevel> LogLevelNamed(std::string_view name);

class EventLog {
public:
    // Time-stamped lines; every exchange and message too when `verbose`.
    EventLog(std::ostream& out, bool verbose)
        : out_(out), threshold_(verbose ? LogLevel::Debug : LogLevel::Info) {}
    // Lines of `threshold` and above, for the journal (`journal`: priorities, no time) or not.
    EventLog(std::ostream& out, LogLevel threshold, bool journal)
        : out_(out), threshold_(threshold), journal_(journal) {}

    void Error(const std::string& text) { Write(LogLevel::Error, text); }
    void Warning(const std::string& text) { Write(LogLevel::Warning, text); }
    void Event(const std::string& text) { Write(LogLevel::Info, text); }
    // Each exchange on a line and each MQTT message.
    void Traffic(const std::string& text) { Write(LogLevel::Debug, text); }

    bool verbose() const { return threshold_ == LogLevel::Debug; }
    // A reloaded configuration's level.
    void SetThreshold(LogLevel threshold) { threshold_ = threshold; }

private:
    void Write(LogLevel level, const std::string& text);

    std::ostream& out_;
    LogLevel threshold_;
    bool journal_ = false;
};

}  // namespace kt7604::bridge
