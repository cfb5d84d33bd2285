/*
 * Writes log lines as clock time plus text or tagged hex, each flushed at once by std::endl; Stamp
 * does not look at enabled_, so its callers test it first.
 */
#include "sim/wire_log.h"

#include <chrono>

#include "modbus/hex_text.h"
#include "toolkit/time_stamp.h"

namespace kt7604::sim {

void WireLog::Stamp() {
    out_ << toolkit::FormatClockTime(std::chrono::system_clock::now());
}

void WireLog::Bytes(std::string_view tag, std::span<const std::uint8_t> bytes) {
    if (!enabled_) {
        return;
    }
    Stamp();
    out_ << ' ' << tag << ReceivedText(bytes) << std::endl;
}

void WireLog::Note(std::string_view text) {
    if (!enabled_) {
        return;
    }
    Stamp();
    out_ << ' ' << text << std::endl;
}

}  // namespace kt7604::sim
