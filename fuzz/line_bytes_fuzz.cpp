// Any bytes on the line, in any pieces, through kt7604ctl's two readers of a byte stream: the
// pushed-frame finder and the reply assembly. Neither may crash; every frame found must be a
// whole read reply with a valid check code, the finder must account for no more bytes than
// it was given, and a reply judged good must pass the reply check.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "commands/frame_finder.h"
#include "modbus/check_code.h"
#include "modbus/reply_check.h"
#include "sensor/registers.h"
#include "transport/reply_assembler.h"

namespace {

const std::uint8_t kRead[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x05, 0x85, 0xC9};

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt7604;
    if (size == 0) {
        return 0;
    }
    // The first byte sets the size of the pieces the rest arrives in.
    const std::size_t piece = 1 + data[0] % 16;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    commands::FrameFinder finder;
    std::size_t frameBytes = 0;
    transport::ReplyAssembler assembler(kRead, 15);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const auto part = bytes.subspan(at, std::min(piece, bytes.size() - at));
        for (const std::vector<std::uint8_t>& f : finder.Feed(part)) {
            Check(f.size() >= 7 && f[1] == 0x03 && f[0] >= 1 && f[0] <= 247);
            Check(f.size() == static_cast<std::size_t>(f[2]) + 5U);
            const std::uint16_t sent =
                static_cast<std::uint16_t>(f[f.size() - 2] | f[f.size() - 1] << 8U);
            Check(Crc16Value(std::span(f).first(f.size() - 2)) == sent);
            frameBytes += f.size();
        }
        assembler.Add(part);
    }
    Check(frameBytes + finder.skippedBytes() <= bytes.size());
    Check(finder.corruptFrames() <= finder.skippedBytes());

    const transport::Verdict v = assembler.Judge();
    if (v.outcome == transport::Outcome::Reply) {
        Check(v.bytes.size() == 15 && CheckReply(kRead, v.bytes, sensor::kFrames).Good());
    }
    if (v.outcome == transport::Outcome::Exception) {
        Check(v.bytes.size() == 5);
    }
    return 0;
}
