/*
 * Measures register reads with bare write and read calls on a serial device, with no Modbus
 * library between. It supplies just the single exchange; TimeBlockingExchanges does the looping
 * and timing.
 */
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "bench/exchange_clients.h"
#include "bench/process_usage.h"
#include "bench/raw_read.h"
#include "tests/support/line_peer.h"

namespace kt7604::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Station 1, function 3, five registers from 0, then the CRC with its low byte first.
const std::uint8_t kRequest[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};
// Three header bytes, 5 * 2 data bytes and two CRC bytes make 15.
constexpr std::size_t kReplyLength = 15;

// One exchange; false when the reply did not come whole within a second.
bool Exchange(int fd) {
    if (::write(fd, kRequest, sizeof kRequest) != static_cast<ssize_t>(sizeof kRequest)) {
        return false;
    }
    return ReadAtLeast(fd, kReplyLength, 1000) == kReplyLength;
}

}  // namespace

ExchangeRun RunRawClient(const std::string& device, const ExchangePlan& plan) {
    ExchangeRun run;
    testing::LinePeer line(device);
    if (!line.ok()) {
        run.error = "cannot open " + device;
        return run;
    }
    // An empty string tells the timing loop to go on; i also counts warm-up requests, from 0.
    return TimeBlockingExchanges(plan, [&line](int i) {
        return Exchange(line.fd()) ? std::string()
                                   : "no whole reply to request " + std::to_string(i);
    });
}

}  // namespace kt7604::bench
