#include "bridge/event_log.h"

#include "sensor/reading.h"

namespace kt7604::bridge {

void EventLog::Event(const std::string& text) {
    out_ << sensor::FormatTime(sensor::Clock::now()) << ' ' << text << std::endl;
}

void EventLog::Traffic(const std::string& text) {
    if (verbose_) {
        Event(text);
    }
}

}  // namespace kt7604::bridge
