#include "modbus/reply_check.h"

#include <algorithm>

#include "modbus/check_code.h"
#include "modbus/functions.h"
#include "modbus/words.h"

namespace kt7604 {

namespace {

constexpr std::size_t kExceptionReplyLength = 5;
constexpr std::size_t kWriteEchoLength = 8;
constexpr std::size_t kRequestLength = 8;

}  // namespace

std::size_t ExpectedReplyLength(std::span<const std::uint8_t> request, const DeviceFrames& device) {
    if (request.size() != kRequestLength) {
        return 0;
    }
    const std::uint8_t function = request[1];
    if (function == kReadHoldingRegisters) {
        return kCountedReplyOverhead + 2U * WordAt(request, 4);
    }
    if (function == kWriteSingleRegister) {
        const std::uint16_t reg = WordAt(request, 2);
        const auto counted =
            std::find_if(device.countedWrites.begin(), device.countedWrites.end(),
                         [reg](const CountedWriteReply& w) { return w.registerAddress == reg; });
        return counted != device.countedWrites.end() ? counted->replyLength : kWriteEchoLength;
    }
    if (const OwnFunction* own = device.Function(function)) {
        return own->replyLength;
    }
    return 0;
}

ReplyCheck CheckReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply,
                      std::size_t expectedLength, const DeviceFrames& device) {
    ReplyCheck c;
    c.length = reply.size();
    c.expectedLength = expectedLength;
    if (reply.size() >= 3) {
        c.crcOk = CheckCodeMatches(reply);
    }
    if (!reply.empty() && !request.empty()) {
        c.stationOk = reply[0] == request[0];
    }
    if (reply.size() >= 2 && request.size() >= 2) {
        const std::uint8_t function = request[1];
        if (reply[1] == (function | kExceptionFlag) && function < kExceptionFlag) {
            c.functionOk = true;
            c.expectedLength = kExceptionReplyLength;
            if (reply.size() >= 3) {
                c.exceptionCode = reply[2];
            }
        } else {
            c.functionOk = reply[1] == function;
        }
    }
    // The byte count of a read reply (and of the reply to a device's own function, which has
    // the same layout) must be what the request asked for.
    if (c.functionOk && !c.exceptionCode && request.size() == kRequestLength) {
        if (request[1] == kReadHoldingRegisters) {
            c.byteCountOk = reply.size() >= 3 && reply[2] == 2U * WordAt(request, 4);
        } else if (const OwnFunction* own = device.Function(request[1])) {
            c.byteCountOk =
                reply.size() >= 3 && reply[2] + kCountedReplyOverhead == own->replyLength;
        }
    }
    return c;
}

}  // namespace kt7604
