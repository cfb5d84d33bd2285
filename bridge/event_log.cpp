#include "bridge/event_log.h"

#include "sensor/reading.h"
#include "toolkit/time_stamp.h"

namespace kt7604::bridge {

void EventLog::Event(const std::string& text) {
    out_ << toolkit::FormatTimeStamp(sensor::Clock::now()) << ' ' << text << std::endl;
}

void EventLog::Traffic(const std::string& text) {
    if (verbose_) {
        Event(text);
    }
}

}  // namespace kt7604::bridge
