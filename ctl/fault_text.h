#pragma once
// kt7604ctl's words for what went wrong on the line, written from the faults the transport
// hands over as data: one line each, in the language kt7604ctl speaks (ctl/texts.h), naming
// the device. The examples below are the Chinese.

#include <string>

#include "link/link_fault.h"
#include "network/network_port.h"
#include "transport/line_client.h"

namespace kt7604::ctl {

// A link that would not open: "无法打开串口 DEVICE：设备不存在", "…：串口已被其他程序
// 占用", "…：没有读写权限；" and the permission hint, "…：不是串口设备", "串口 DEVICE 不支持波特率
// B" or the system's message; one that was lost: "串口 DEVICE 已断开". A network port:
// "无法连接 tcp://HOST:PORT：连接被拒绝", "…：无法到达", "…：找不到主机", and "与 tcp://HOST:PORT
// 的连接已断开", each with the system's words in brackets.
std::string LinkFailureText(const LinkFailure& failure);

// What is wrong with a network port as written (after "网络端口 X 无效：").
std::string NetworkAddressFaultText(network::AddressFault fault);

// A bad reply's faults and what came: "校验码错误；长度 7，应为 15（收到 01 03 …）".
std::string BadReplyText(const transport::Result& result);

// A failed request in one line that begins with `who` ("站号 1"): "站号 1 无应答（共发送 2
// 次）", "站号 1 应答错误：" and the bad reply's text, "站号 1 异常应答，异常码 02：" and the
// exception's meaning; a link's failure as LinkFailureText gives it. Empty for a reply. A
// timeout names the line when `line` is given (DescribeLine: "站号 1 无应答（/dev/ttyS0，9600
// 波特，来自 ~/.config/kt7604/comm.set；共发送 2 次）"), since a silent station is most often the
// wrong device or rate.
std::string FailureText(const transport::Result& result, const std::string& who,
                        const std::string& line = {});

}  // namespace kt7604::ctl
