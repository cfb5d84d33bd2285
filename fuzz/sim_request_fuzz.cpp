// Any byte stream on the simulator's line, cut into frames by silence and by known length,
// must give each frame either no reply or a well-formed one with a valid check code.
//
// Input layout: chunks of [gap in 0.1 ms][length][bytes...] repeated.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "modbus/check_code.h"
#include "sim/frame.h"
#include "sim/request_parser.h"
#include "sim/rtu_framer.h"
#include "sim/station.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt7604::sim;
    Station station;
    RtuFramer framer(InterFrameSilence(9600));
    SteadyClock::time_point now{};
    const auto handle = [&](const Frame& frame) {
        // An exactly sized copy, so a read past the frame is caught.
        const std::vector<std::uint8_t> copy(frame.begin(), frame.end());
        const auto since =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
        if (const std::optional<Frame> reply = station.Handle(copy, since)) {
            if (reply->size() < kMinFrameLength || !kt7604::CheckCodeMatches(*reply)) {
                std::abort();
            }
        }
    };

    while (size >= 2) {
        now += std::chrono::microseconds(100) * data[0];
        const std::size_t length = std::min<std::size_t>(data[1], size - 2);
        data += 2;
        size -= 2;
        if (const auto deadline = framer.Deadline(); deadline && *deadline <= now) {
            if (const std::optional<Frame> frame = framer.Expire(now)) {
                handle(*frame);
            }
        }
        for (const Frame& frame : framer.Feed({data, length}, now)) {
            handle(frame);
        }
        (void)ParseRequest({data, length});
        data += length;
        size -= length;
    }
    return 0;
}
