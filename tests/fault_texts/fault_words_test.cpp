#include "fault_texts/fault_words.h"

#include <gtest/gtest.h>

#include <string>

namespace kt7604 {
namespace {

TEST(ExceptionMeaningTest, NamesTheStandardCodes) {
    EXPECT_EQ(ExceptionMeaning(2), "非法数据地址");
    EXPECT_EQ(ExceptionMeaning(3), "非法数据值");
    EXPECT_EQ(ExceptionMeaning(0x0B), "网关目标设备无响应");
    EXPECT_EQ(ExceptionMeaning(0x7F), "未知异常");
}

// The header checks of a Modbus TCP reply come first, in the order the header holds them,
// before the frame's own; a check that passed adds no word.
ReplyCheck WellFormed() {
    ReplyCheck c;
    c.length = 15;
    c.expectedLength = 15;
    c.crcOk = c.stationOk = c.functionOk = true;
    return c;
}

TEST(DescribeFaultsTest, NamesEveryFailedCheckInTheHeadersOrder) {
    ReplyCheck c = WellFormed();
    EXPECT_EQ(DescribeFaults(c), "");
    c.transactionOk = false;
    c.lengthFieldOk = false;
    c.stationOk = false;
    EXPECT_EQ(DescribeFaults(c), "事务号不符；长度字段不符；站号不符");
    c = WellFormed();
    c.protocolOk = false;
    c.length = 5;
    EXPECT_EQ(DescribeFaults(c), "协议号不为 0；长度 5，应为 15");
}

}  // namespace
}  // namespace kt7604
