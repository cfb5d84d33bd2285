/*
 * Pins the exact Chinese and English wording for Modbus exception codes, failed reply checks, link
 * failures and permission advice. Most tests run from tables: a row struct holds an input and both
 * expected texts, a parameterized fixture hands the row to one test body, and that body asks for
 * each language in turn. The texts are compared character by character, so a change of wording or
 * punctuation in the product has to be made here as well. The tests share no state and can run in
 * any order.
 */
#include "fault_texts/fault_words.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/language_purity.h"

namespace kt7604 {
namespace {

// The row structs below have members of the same names: in a test body a bare zh or en is the
// language asked for, while GetParam().zh is the expected text.
constexpr Language zh = Language::Chinese;
constexpr Language en = Language::English;

// LanguageFaults gives one string per problem it finds in a row's words, so a row passes when the
// list is empty.
TEST(FaultWordTableTest, EveryRowKeepsToItsLanguages) {
    for (const Row<FaultWord>& row : FaultWordRows()) {
        for (const std::string& fault : testing::LanguageFaults(row.words)) {
            // ADD_FAILURE does not end the test, so one run reports all faulty rows. The row is
            // named by the number of its id.
            ADD_FAILURE() << "row " << static_cast<int>(row.id) << ": " << fault;
        }
    }
}

struct MeaningRow {
    std::uint8_t code;
    const char* zh;
    const char* en;
};

class ExceptionMeaningTest : public ::testing::TestWithParam<MeaningRow> {};

// The code is passed as the bare exception code, without the function byte that goes before it in
// a reply.
TEST_P(ExceptionMeaningTest, NamesTheCodeInBothLanguages) {
    EXPECT_EQ(ExceptionMeaning(GetParam().code, zh), GetParam().zh);
    EXPECT_EQ(ExceptionMeaning(GetParam().code, en), GetParam().en);
}

// Codes 7 and 0x7F expect the general "unknown exception", so a code without a meaning of its own
// still yields a text. This suite has no name generator, so its cases are numbered from 0 in the
// order of the rows; a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Codes, ExceptionMeaningTest,
                         ::testing::Values(MeaningRow{1, "非法功能", "illegal function"},
                                           MeaningRow{2, "非法数据地址", "illegal data address"},
                                           MeaningRow{3, "非法数据值", "illegal data value"},
                                           MeaningRow{6, "从站设备忙", "server device busy"},
                                           MeaningRow{0x0B, "网关目标设备无响应",
                                                      "gateway target device failed to respond"},
                                           MeaningRow{7, "未知异常", "unknown exception"},
                                           MeaningRow{0x7F, "未知异常", "unknown exception"}));

// The header checks of a Modbus TCP reply come first, in the order the header holds them,
// before the frame's own; a check that passed adds no word.
ReplyCheck WellFormed() {
    // Only the length, the check code, the station and the function are set here. The other flags
    // keep the values ReplyCheck starts with, and the tests below that expect an empty text or a
    // single fault rely on those being "passed".
    ReplyCheck c;
    c.length = 15;
    c.expectedLength = 15;
    c.crcOk = c.stationOk = c.functionOk = true;
    return c;
}

// The pointer to member lets one test body clear whichever flag the row names. The length has no
// flag to clear, as it is judged from two numbers, hence the nullptr row.
struct CheckRow {
    const char* name;
    bool ReplyCheck::*failed;  // nullptr: the length
    const char* zh;
    const char* en;
};

class OneFailedCheckTest : public ::testing::TestWithParam<CheckRow> {};

// Exactly one thing is wrong in each case, so the expected text is a single phrase without a
// separator; a second phrase would show that a fault had been counted twice.
TEST_P(OneFailedCheckTest, IsNamedAloneInBothLanguages) {
    ReplyCheck c = WellFormed();
    if (GetParam().failed != nullptr) {
        c.*GetParam().failed = false;
    } else {
        // All flags stay true and only the numbers disagree: 7 received against the 15 from
        // WellFormed gives "length 7 of 15".
        c.length = 7;
    }
    EXPECT_EQ(DescribeFaults(c, zh), GetParam().zh);
    EXPECT_EQ(DescribeFaults(c, en), GetParam().en);
}

// The last argument makes each row's name part of the test's name, so the names must be unique in
// the suite and hold no blanks or hyphens; GoogleTest rejects them otherwise.
INSTANTIATE_TEST_SUITE_P(
    Checks, OneFailedCheckTest,
    ::testing::Values(
        CheckRow{"Transaction", &ReplyCheck::transactionOk, "事务号不符", "another transaction id"},
        CheckRow{"Protocol", &ReplyCheck::protocolOk, "协议号不为 0", "protocol id not 0"},
        CheckRow{"LengthField", &ReplyCheck::lengthFieldOk, "长度字段不符", "length field wrong"},
        CheckRow{"CheckCode", &ReplyCheck::crcOk, "校验码错误", "check code wrong"},
        CheckRow{"Station", &ReplyCheck::stationOk, "站号不符", "another station"},
        CheckRow{"Function", &ReplyCheck::functionOk, "功能码不符", "another function"},
        CheckRow{"ByteCount", &ReplyCheck::byteCountOk, "字节数不符", "byte count wrong"},
        CheckRow{"Length", nullptr, "长度 7，应为 15", "length 7 of 15"}),
    [](const auto& info) { return std::string(info.param.name); });

// Several faults are joined by a full-width semicolon in Chinese and by a comma and a blank in
// English.
TEST(DescribeFaultsTest, ListsEveryFailedCheckInTheHeadersOrder) {
    ReplyCheck c = WellFormed();
    EXPECT_EQ(DescribeFaults(c, zh), "");
    EXPECT_EQ(DescribeFaults(c, en), "");
    c.transactionOk = false;
    c.lengthFieldOk = false;
    c.stationOk = false;
    EXPECT_EQ(DescribeFaults(c, zh), "事务号不符；长度字段不符；站号不符");
    EXPECT_EQ(DescribeFaults(c, en), "another transaction id, length field wrong, another station");
    // Starts again from a faultless check; without this the three flags cleared above would still
    // add their words.
    c = WellFormed();
    c.protocolOk = false;
    // The length is named after the flags. Its Chinese phrase contains a comma of its own, so the
    // semicolon is what separates two faults.
    c.length = 5;
    EXPECT_EQ(DescribeFaults(c, zh), "协议号不为 0；长度 5，应为 15");
    EXPECT_EQ(DescribeFaults(c, en), "protocol id not 0, length 5 of 15");
}

// The network flag goes to LinkFaultWords beside the failure, because the same fault can need
// other words for a host than for a local device.
struct LinkRow {
    const char* name;
    LinkFailure failure;
    bool network;
    const char* zh;
    const char* en;
};

class LinkFaultWordsTest : public ::testing::TestWithParam<LinkRow> {};

TEST_P(LinkFaultWordsTest, SayWhyInBothLanguages) {
    const LinkRow& row = GetParam();
    EXPECT_EQ(LinkFaultWords(row.failure, row.network, zh), row.zh);
    EXPECT_EQ(LinkFaultWords(row.failure, row.network, en), row.en);
}

// A busy device whose holder the claim named (process 0: one it could not tell).
LinkFailure HeldBy(std::string program, std::int64_t process) {
    // The braces fill the fault, the device and an empty detail. The holder is then assigned by
    // name, so this helper does not depend on where that member stands in LinkFailure.
    LinkFailure failure{LinkFault::Busy, "/dev/ttyS0", {}};
    failure.holder = {std::move(program), process};
    return failure;
}

// Missing reads "no such device" or "host not found" depending on the network flag. Busy names the
// holder only when the process is known: kt7604ctl with process 0 falls back to "held by another
// program". Unsupported puts its detail, "7", in as the baud rate, and the Unanswered row's fourth
// value adds the 250 ms waited. Other passes its detail on unchanged in both languages, or says
// "failed to open" when there is none, whereas Refused keeps its own words whatever the detail
// says.
INSTANTIATE_TEST_SUITE_P(
    Faults, LinkFaultWordsTest,
    ::testing::Values(
        LinkRow{"Open", {LinkFault::None, "/dev/ttyS0", {}}, false, "已打开", "open"},
        LinkRow{"Missing",
                {LinkFault::Missing, "/dev/ttyUSB0", {}},
                false,
                "设备不存在",
                "no such device"},
        LinkRow{"HostMissing",
                {LinkFault::Missing, "tcp://gw.invalid:502", "Host not found"},
                true,
                "找不到主机",
                "host not found"},
        LinkRow{"Busy",
                {LinkFault::Busy, "/dev/ttyS0", {}},
                false,
                "串口已被其他程序占用",
                "held by another program"},
        LinkRow{"BusyHolderKnown", HeldBy("kt7604-bridge", 4321), false,
                "串口已被 kt7604-bridge（进程 4321）占用", "held by kt7604-bridge (process 4321)"},
        LinkRow{"BusyHolderGone", HeldBy("kt7604ctl", 0), false, "串口已被其他程序占用",
                "held by another program"},
        LinkRow{"NotSerial",
                {LinkFault::NotSerial, "/tmp/f", {}},
                false,
                "不是串口设备",
                "not a serial device"},
        LinkRow{"Rate",
                {LinkFault::Unsupported, "/dev/ttyS0", "7"},
                false,
                "设备不支持波特率 7",
                "it refuses 7 baud"},
        LinkRow{"Refused",
                {LinkFault::Refused, "tcp://127.0.0.1:1", "refused"},
                true,
                "连接被拒绝",
                "connection refused"},
        LinkRow{"Unreachable",
                {LinkFault::Unreachable, "tcp://127.0.0.1:1", "no route"},
                true,
                "无法到达",
                "unreachable"},
        LinkRow{"Unanswered",
                {LinkFault::Unreachable, "tcp://127.0.0.1:1", {}, std::chrono::milliseconds(250)},
                true,
                "无法到达（250 ms 内未能建立连接）",
                "unreachable (no connection within 250 ms)"},
        LinkRow{"Lost", {LinkFault::Lost, "/dev/ttyS0", {}}, false, "已断开", "gone away"},
        LinkRow{"OtherSilent",
                {LinkFault::Other, "/dev/ttyS0", {}},
                false,
                "打开失败",
                "failed to open"},
        LinkRow{"OtherSays",
                {LinkFault::Other, "/dev/ttyS0", "I/O error"},
                false,
                "I/O error",
                "I/O error"}),
    [](const auto& info) { return std::string(info.param.name); });

// The facts are filled by position, so a member added to or moved within PermissionFacts changes
// what these rows mean.
struct AdviceRow {
    const char* name;
    PermissionFacts facts;
    const char* zh;
    const char* en;
};

class PermissionAdviceTest : public ::testing::TestWithParam<AdviceRow> {};

TEST_P(PermissionAdviceTest, TellsWhatHelpsInBothLanguages) {
    EXPECT_EQ(PermissionAdvice(GetParam().facts, zh), GetParam().zh);
    EXPECT_EQ(PermissionAdvice(GetParam().facts, en), GetParam().en);
}

// When the first fact names a group, the advice is to join it. When it is empty, the advice
// explains from the owners and the mode 0600 why no group helps, and the last fact becomes the
// group the device should be given to. $USER stays in the text as it is, for the operator's shell
// to fill in.
INSTANTIATE_TEST_SUITE_P(
    Facts, PermissionAdviceTest,
    ::testing::Values(
        AdviceRow{"JoinTheGroup",
                  {"dialout", "", "", "", "dialout"},
                  "用 `sudo usermod -aG dialout $USER` 把自己加入组 dialout，然后重新登录",
                  "add yourself to the group dialout with `sudo usermod -aG dialout $USER`, "
                  "then log in again"},
        AdviceRow{"NoGroupHelps",
                  {"", "root", "root", "0600", "dialout"},
                  "设备属于用户 root 和组 root，权限为 0600，加入哪个组都无济于事；请管理员把它"
                  "交给组 dialout，权限 0660（一条 udev 规则即可用于所有转换器）",
                  "it belongs to user root and group root with mode 0600, so joining a group "
                  "would not help; ask the administrator to give it to the group dialout with "
                  "mode 0660 (a udev rule does it for every adapter)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionHintTest, IsGivenOnlyWhenPermissionIsTheReason) {
    for (const LinkFault reason :
         {LinkFault::None, LinkFault::Missing, LinkFault::Busy, LinkFault::Other}) {
        // The result is an optional, so "no hint" means nullopt; an empty string would fail here.
        // The detail "refused" must not bring about a hint either, since the fault alone decides.
        EXPECT_EQ(PermissionHint({reason, "/dev/ttyS0", "refused"}, en), std::nullopt)
            << static_cast<int>(reason);
    }
    LinkFailure refused{LinkFault::Permission, "/dev/ttyS0", "Permission denied"};
    // A group other than dialout shows that the name comes from the failure's facts and not from a
    // fixed text.
    refused.permission.joinGroup = "uucp";
    // The hint is the device followed by the same advice PermissionAdvice gives; the system's own
    // "Permission denied" does not appear in it.
    EXPECT_EQ(PermissionHint(refused, en),
              "no permission to open /dev/ttyS0: add yourself to the group uucp with `sudo "
              "usermod -aG uucp $USER`, then log in again");
    EXPECT_EQ(PermissionHint(refused, zh),
              "没有权限打开 /dev/ttyS0：用 `sudo usermod -aG uucp $USER` 把自己加入组 "
              "uucp，然后重新登录");
    // A failure that came without facts: the serial group is the one to join.
    EXPECT_EQ(LinkFaultWords({LinkFault::Permission, "/dev/ttyS1", {}}, false, en),
              "no permission to read and write it; add yourself to the group dialout with "
              "`sudo usermod -aG dialout $USER`, then log in again");
}

}  // namespace
}  // namespace kt7604
