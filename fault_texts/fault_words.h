#pragma once
// The words for what was wrong with a reply, written where a person reads them: kt7604ctl's
// messages and the window's traffic log. The Modbus core below keeps faults as data
// (modbus/reply_check.h); only the programs' edges turn them into Simplified Chinese.

#include <cstdint>
#include <string>
#include <string_view>

#include "modbus/reply_check.h"

namespace kt7604 {

// What a Modbus exception code means, in Simplified Chinese ("非法数据地址"); "未知异常" for
// codes the standard does not name.
std::string_view ExceptionMeaning(std::uint8_t code);

// The faults of a reply in one line of Simplified Chinese, "；"-separated ("校验码错误；长度
// 7，应为 15"); empty when the reply is well formed.
std::string DescribeFaults(const ReplyCheck& check);

}  // namespace kt7604
