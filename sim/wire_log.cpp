#include "sim/wire_log.h"

#include <chrono>
#include <ctime>
#include <iomanip>

#include "modbus/hex_text.h"

namespace kt7604::sim {

void WireLog::Stamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    out_ << std::put_time(&local, "%H:%M:%S") << '.' << std::setfill('0') << std::setw(3)
         << ms.count() << std::setfill(' ');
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
