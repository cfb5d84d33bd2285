// Any bytes under any awaited kind and expected length, split into any number of
// notifications, must end normally and never read past the bytes delivered.
//
// Input layout: [pendingOp lo][pendingOp hi][expected lo][expected hi][paramRow][commEvent]
//               then chunks: [length][bytes...] repeated.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tests/support/plain_window.h"
#include "tests/support/scripted_port.h"
#include "window_engine/reply_handler.h"

namespace {

std::int16_t Int16At(const std::uint8_t* data) {
    return static_cast<std::int16_t>(data[0] | (data[1] << 8U));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kt7604;
    if (size < 6) {
        return 0;
    }
    testing::PlainWindow window;
    testing::ScriptedPort port;
    ExchangeState state;
    Form form{window, port, state};
    state.pendingOp = static_cast<PendingOp>(Int16At(data));
    state.expectedReplyLength = Int16At(data + 2);
    // The parameter read only ever sets rows 0..7; any row is tried anyway.
    state.paramRow = static_cast<std::int16_t>(static_cast<std::int8_t>(data[4]));
    const bool otherEvent = (data[5] & 1U) != 0;
    data += 6;
    size -= 6;

    while (size > 0) {
        const std::size_t length = std::min<std::size_t>(data[0], size - 1);
        ++data;
        --size;
        // An exactly sized copy, so that a read past the delivered bytes is caught.
        std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[length ? length : 1]);
        std::copy(data, data + length, chunk.get());
        DecodeReply(form, {chunk.get(), length});
        port.Receive({data, data + length});
        port.RaiseEvent(otherEvent ? 1001 : SerialPort::kEvReceive);
        data += length;
        size -= length;
    }
    return 0;
}
