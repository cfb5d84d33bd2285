#pragma once
// A reply held against the request it answers: the check the window never makes (it decodes
// whatever arrives), made for the traffic log, kt7604ctl and the bridge. No I/O.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "modbus/device_frames.h"

namespace kt7604 {

struct ReplyCheck {
    std::size_t length = 0;          // bytes received
    std::size_t expectedLength = 0;  // bytes the reply should have; 0 when unknown
    bool crcOk = false;              // the last two bytes are the CRC of the others
    bool stationOk = false;          // byte 0 is the request's station
    bool functionOk = false;         // byte 1 is the request's function, or its exception form
    bool byteCountOk = true;         // the byte-count field of a read reply matches the request
    std::optional<std::uint8_t> exceptionCode;  // set for function | 0x80 replies
    // The header a Modbus TCP reply travels in (network/modbus_tcp.h), judged where it is
    // taken off; on a serial line there is none and these stay true.
    bool transactionOk = true;  // the request's transaction id
    bool protocolOk = true;     // protocol id 0
    bool lengthFieldOk = true;  // the length field fits the reply asked for

    bool LengthOk() const { return expectedLength == 0 || length == expectedLength; }
    bool HeaderOk() const { return transactionOk && protocolOk && lengthFieldOk; }
    // A well-formed reply of the kind requested (an exception reply is well formed but not a
    // good answer: see Exception()).
    bool WellFormed() const {
        return crcOk && stationOk && functionOk && byteCountOk && LengthOk() && HeaderOk();
    }
    bool Good() const { return WellFormed() && !exceptionCode; }
};

// Bytes of the reply that `device` sends to an 8-byte request: function 3, 5 + 2 x count;
// function 6, the 8-byte echo, unless the device's table answers a write to that register
// otherwise; a function of the device's own, as long as its table says. 0 for anything else
// (unknown).
std::size_t ExpectedReplyLength(std::span<const std::uint8_t> request, const DeviceFrames& device);

// Checks `reply` against `request`. An exception reply (function | 0x80) is expected to be 5
// bytes long whatever `expectedLength` says. Pass 0 as expectedLength to skip the length. The
// byte count is checked for function 3 (twice the registers asked for) and for the device's
// own functions (as their table says).
ReplyCheck CheckReply(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply,
                      std::size_t expectedLength, const DeviceFrames& device);
inline ReplyCheck CheckReply(std::span<const std::uint8_t> request,
                             std::span<const std::uint8_t> reply, const DeviceFrames& device) {
    return CheckReply(request, reply, ExpectedReplyLength(request, device), device);
}

}  // namespace kt7604
