#include "modbus/frame_length.h"

#include <algorithm>

#include "modbus/functions.h"

namespace kt7604 {

namespace {

constexpr std::size_t kFunctionByte = 1;
constexpr std::size_t kByteCountByte = 2;
constexpr std::size_t kFixedRequestLength = 8;
constexpr std::size_t kExceptionReplyLength = 5;
constexpr std::size_t kWriteEchoLength = 8;

constexpr FrameLength Need(std::size_t bytes) {
    return {FrameLength::Status::NeedMore, bytes};
}
constexpr FrameLength Whole(std::size_t bytes) {
    return {FrameLength::Status::Known, bytes};
}
constexpr FrameLength kUnknown{FrameLength::Status::Unknown, 0};

FrameLength Counted(std::span<const std::uint8_t> prefix) {
    if (prefix.size() <= kByteCountByte) {
        return Need(kByteCountByte + 1);
    }
    return Whole(kCountedReplyOverhead + prefix[kByteCountByte]);
}

FrameLength RequestLength(std::uint8_t function, const DeviceFrames& device) {
    if (function == kReadHoldingRegisters || function == kWriteSingleRegister) {
        return Whole(kFixedRequestLength);
    }
    if (const OwnFunction* own = device.Function(function)) {
        return Whole(own->requestLength);
    }
    return kUnknown;
}

FrameLength WriteReplyLength(std::span<const std::uint8_t> prefix, const DeviceFrames& device) {
    if (prefix.size() <= kByteCountByte) {
        return Need(kByteCountByte + 1);
    }
    const std::uint8_t count = prefix[kByteCountByte];
    const bool counted = std::any_of(device.countedWrites.begin(), device.countedWrites.end(),
                                     [count](const CountedWriteReply& w) {
                                         return w.replyLength == kCountedReplyOverhead + count;
                                     });
    return counted ? Counted(prefix) : Whole(kWriteEchoLength);
}

FrameLength ReplyLength(std::span<const std::uint8_t> prefix, const DeviceFrames& device) {
    const std::uint8_t function = prefix[kFunctionByte];
    if ((function & kExceptionFlag) != 0) {
        return Whole(kExceptionReplyLength);
    }
    if (function == kReadHoldingRegisters || device.Function(function) != nullptr) {
        return Counted(prefix);
    }
    if (function == kWriteSingleRegister) {
        return WriteReplyLength(prefix, device);
    }
    return kUnknown;
}

}  // namespace

FrameLength FrameLengthOf(std::span<const std::uint8_t> prefix, FrameDirection direction,
                          const DeviceFrames& device) {
    if (prefix.size() <= kFunctionByte) {
        return Need(kFunctionByte + 1);
    }
    return direction == FrameDirection::Request ? RequestLength(prefix[kFunctionByte], device)
                                                : ReplyLength(prefix, device);
}

}  // namespace kt7604
