#include "modbus/reply_check.h"

#include "modbus/check_code.h"
#include "modbus/words.h"
#include "sensor/registers.h"

namespace kt7604 {

namespace {

constexpr std::size_t kExceptionReplyLength = 5;
constexpr std::size_t kWriteEchoLength = 8;
constexpr std::size_t kRequestLength = 8;

}  // namespace

std::size_t ExpectedReplyLength(std::span<const std::uint8_t> request) {
    if (request.size() != kRequestLength) {
        return 0;
    }
    switch (request[1]) {
        case sensor::kReadHoldingRegisters:
            return static_cast<std::size_t>(sensor::ReadReplyLength(WordAt(request, 4)));
        case sensor::kWriteSingleRegister:
            return WordAt(request, 2) == sensor::kAddressRegister
                       ? static_cast<std::size_t>(sensor::kAddressChangeReplyLength)
                       : kWriteEchoLength;
        case sensor::kAddressReadFunction:
            return static_cast<std::size_t>(sensor::kAddressReadReplyLength);
        default:
            return 0;
    }
}

ReplyCheck CheckReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply,
                      std::size_t expectedLength) {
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
        if (reply[1] == (function | sensor::kExceptionFlag) && function < sensor::kExceptionFlag) {
            c.functionOk = true;
            c.expectedLength = kExceptionReplyLength;
            if (reply.size() >= 3) {
                c.exceptionCode = reply[2];
            }
        } else {
            c.functionOk = reply[1] == function;
        }
    }
    // The byte count of a read reply (and of the address read's reply, which has the same
    // layout) must be what the request asked for.
    if (c.functionOk && !c.exceptionCode && request.size() == kRequestLength &&
        (request[1] == sensor::kReadHoldingRegisters ||
         request[1] == sensor::kAddressReadFunction)) {
        c.byteCountOk = reply.size() >= 3 && reply[2] == 2U * WordAt(request, 4);
    }
    return c;
}

}  // namespace kt7604
