#include "fault_texts/fault_words.h"

namespace kt7604 {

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
