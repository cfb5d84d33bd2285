#include "ctl/fault_text.h"

#include <cstdio>

#include "fault_texts/fault_words.h"
#include "modbus/hex_text.h"
#include "modbus/reply_check.h"
#include "network/network_port.h"

namespace kt7604::ctl {
namespace {

// The system's own words after ours, when it gave any.
std::string Because(const std::string& message) {
    return message.empty() ? std::string() : "（" + message + "）";
}

}  // namespace

std::string LinkFailureText(const LinkFailure& failure) {
    const std::string& link = failure.link;
    const std::string head =
        link.empty() ? std::string("无法打开串口：") : "无法打开串口 " + link + "：";
    switch (failure.fault) {
        case LinkFault::None:
            break;
        case LinkFault::Missing:
            if (network::IsNetworkPortText(link)) {
                return "无法连接 " + link + "：找不到主机" + Because(failure.message);
            }
            return head + "设备不存在";
        case LinkFault::Busy:
            return head + "串口已被其他程序占用";
        case LinkFault::Permission:
            return head + LinkFaultWords(failure, false, Language::Chinese);
        case LinkFault::NotSerial:
            return head + "不是串口设备";
        case LinkFault::Unsupported:
            return "串口 " + link + " 不支持波特率 " + failure.message;
        case LinkFault::Refused:
            return "无法连接 " + link + "：连接被拒绝" + Because(failure.message);
        case LinkFault::Unreachable:
            if (failure.connectWaited.count() > 0) {
                return "无法连接 " + link + "：无法到达（" +
                       std::to_string(failure.connectWaited.count()) + " ms 内未能建立连接）";
            }
            return "无法连接 " + link + "：无法到达" + Because(failure.message);
        case LinkFault::Lost:
            if (network::IsNetworkPortText(link)) {
                return "与 " + link + " 的连接已断开" + Because(failure.message);
            }
            return "串口 " + link + " 已断开";
        case LinkFault::Other:
            if (network::IsNetworkPortText(link)) {
                return "无法连接 " + link + Because(failure.message);
            }
            return head + (failure.message.empty() ? std::string("打开失败") : failure.message);
    }
    return {};
}

std::string BadReplyText(const transport::Result& result) {
    return DescribeFaults(result.check, Language::Chinese) + "（收到" + ReceivedText(result.reply) +
           "）";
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
                   std::string(ExceptionMeaning(result.exceptionCode, Language::Chinese));
        }
        case transport::Outcome::PortError:
            return LinkFailureText(result.link);
    }
    return {};
}

}  // namespace kt7604::ctl

namespace kt7604::ctl {

std::string NetworkAddressFaultText(network::AddressFault fault) {
    switch (fault) {
        case network::AddressFault::UnknownScheme:
            return "应为 tcp://主机:端口（Modbus TCP）或 rtu+tcp://主机:端口（RTU over TCP）";
        case network::AddressFault::NoHost:
            return "未给主机";
        case network::AddressFault::BadHost:
            return "主机名无效（IPv6 地址须加方括号，如 tcp://[::1]:502）";
        case network::AddressFault::BadBracket:
            return "方括号内不是 IPv6 地址";
        case network::AddressFault::NoPort:
            return "未给端口（rtu+tcp:// 须给端口，如 rtu+tcp://10.0.0.7:4001）";
        case network::AddressFault::BadPort:
            return "端口应为 1..65535";
        case network::AddressFault::Trailing:
            return "端口之后不应再有内容";
    }
    return "格式无效";
}

}  // namespace kt7604::ctl
