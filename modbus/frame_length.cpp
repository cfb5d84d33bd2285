#include "modbus/frame_length.h"

#include "sensor/registers.h"

namespace kt7604 {

namespace {

constexpr std::size_t kFunctionByte = 1;
constexpr std::size_t kByteCountByte = 2;
constexpr std::size_t kFixedRequestLength = 8;
constexpr std::size_t kExceptionReplyLength = 5;
constexpr std::size_t kWriteEchoLength = 8;
// Station, function, byte count, then after the data the two check-code bytes.
constexpr std::size_t kCountedFrameOverhead = 5;
constexpr std::uint8_t kAddressChangeByteCount = 2;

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
    return Whole(kCountedFrameOverhead + prefix[kByteCountByte]);
}

FrameLength RequestLength(std::uint8_t function) {
    switch (function) {
        case sensor::kReadHoldingRegisters:
        case sensor::kWriteSingleRegister:
        case sensor::kAddressReadFunction:
            return Whole(kFixedRequestLength);
        default:
            return kUnknown;
    }
}

FrameLength ReplyLength(std::span<const std::uint8_t> prefix) {
    const std::uint8_t function = prefix[kFunctionByte];
    if ((function & sensor::kExceptionFlag) != 0) {
        return Whole(kExceptionReplyLength);
    }
    switch (function) {
        case sensor::kReadHoldingRegisters:
        case sensor::kAddressReadFunction:
            return Counted(prefix);
        case sensor::kWriteSingleRegister:
            if (prefix.size() <= kByteCountByte) {
                return Need(kByteCountByte + 1);
            }
            return prefix[kByteCountByte] == kAddressChangeByteCount ? Counted(prefix)
                                                                     : Whole(kWriteEchoLength);
        default:
            return kUnknown;
    }
}

}  // namespace

FrameLength FrameLengthOf(std::span<const std::uint8_t> prefix, FrameDirection direction) {
    if (prefix.size() <= kFunctionByte) {
        return Need(kFunctionByte + 1);
    }
    return direction == FrameDirection::Request ? RequestLength(prefix[kFunctionByte])
                                                : ReplyLength(prefix);
}

}  // namespace kt7604
