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

std::string_view ExceptionMeaning(std::uint8_t code) {
    switch (code) {
        case 0x01:
            return "非法功能";
        case 0x02:
            return "非法数据地址";
        case 0x03:
            return "非法数据值";
        case 0x04:
            return "从站设备故障";
        case 0x05:
            return "确认";
        case 0x06:
            return "从站设备忙";
        case 0x08:
            return "存储奇偶性差错";
        case 0x0A:
            return "网关路径不可用";
        case 0x0B:
            return "网关目标设备无响应";
        default:
            return "未知异常";
    }
}

std::string DescribeFaults(const ReplyCheck& c) {
    std::string text;
    auto add = [&text](std::string_view fault) {
        if (!text.empty()) {
            text += "；";
        }
        text += fault;
    };
    if (!c.transactionOk) {
        add("事务号不符");
    }
    if (!c.protocolOk) {
        add("协议号不为 0");
    }
    if (!c.lengthFieldOk) {
        add("长度字段不符");
    }
    if (!c.crcOk) {
        add("校验码错误");
    }
    if (!c.stationOk) {
        add("站号不符");
    }
    if (!c.functionOk) {
        add("功能码不符");
    }
    if (!c.byteCountOk) {
        add("字节数不符");
    }
    if (!c.LengthOk()) {
        add("长度 " + std::to_string(c.length) + "，应为 " + std::to_string(c.expectedLength));
    }
    return text;
}

}  // namespace kt7604
