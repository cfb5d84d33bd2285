#include "ctl/fault_text.h"

#include <cstdio>

#include "modbus/hex_text.h"
#include "modbus/reply_check.h"
#include "serial/open_failure.h"

namespace kt7604::ctl {

std::string LinkFailureText(const LinkFailure& failure) {
    const std::string& link = failure.link;
    const std::string head =
        link.empty() ? std::string("无法打开串口：") : "无法打开串口 " + link + "：";
    switch (failure.fault) {
        case LinkFault::None:
            break;
        case LinkFault::Missing:
            return head + "设备不存在";
        case LinkFault::Busy:
            return head + "串口已被其他程序占用";
        case LinkFault::Permission:
            return head + "没有读写权限；" + PermissionHint(link);
        case LinkFault::NotSerial:
            return head + "不是串口设备";
        case LinkFault::Unsupported:
            return "串口 " + link + " 不支持波特率 " + failure.message;
        case LinkFault::Refused:
            return "无法连接 " + link + "：连接被拒绝";
        case LinkFault::Unreachable:
            return "无法连接 " + link + "：无法到达";
        case LinkFault::Lost:
            return "串口 " + link + " 已断开";
        case LinkFault::Other:
            return head + (failure.message.empty() ? std::string("打开失败") : failure.message);
    }
    return {};
}

std::string BadReplyText(const transport::Result& result) {
    return DescribeFaults(result.check) + "（收到" + ReceivedText(result.reply) + "）";
}

std::string FailureText(const transport::Result& result, const std::string& who,
                        const std::string& line) {
    switch (result.outcome) {
        case transport::Outcome::Reply:
            break;
        case transport::Outcome::Timeout:
            return who + " 无应答（" + (line.empty() ? std::string() : line + "；") + "共发送 " +
                   std::to_string(result.attempts) + " 次）";
        case transport::Outcome::BadReply:
            return who + " 应答错误：" + BadReplyText(result);
        case transport::Outcome::Exception: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X", result.exceptionCode);
            return who + " 异常应答，异常码 " + hex + "：" +
                   std::string(ExceptionMeaning(result.exceptionCode));
        }
        case transport::Outcome::PortError:
            return LinkFailureText(result.link);
    }
    return {};
}

}  // namespace kt7604::ctl
