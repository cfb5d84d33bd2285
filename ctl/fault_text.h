#pragma once
// kt7604ctl's words for what went wrong on the line, written from the faults the transport
// hands over as data: one line of Simplified Chinese each, naming the device.

#include <string>

#include "link/link_fault.h"

namespace kt7604::ctl {

// A link that would not open: "无法打开串口 DEVICE：设备不存在", "…：串口已被其他程序
// 占用", "…：没有读写权限；" and the permission hint, "…：不是串口设备", "串口 DEVICE 不支持波特率
// B" or the system's message; one that was lost: "串口 DEVICE 已断开".
std::string LinkFailureText(const LinkFailure& failure);

}  // namespace kt7604::ctl
