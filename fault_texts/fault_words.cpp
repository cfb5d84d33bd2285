/*
 * Turns fault data into text: each message stands once in kRows in both languages, and the
 * functions below pick a row from an exception code, a reply's checks or a link failure. Rows
 * without values come straight from the table through In; rows with placeholders go through Say,
 * which has Fill build a new string. LinkFaultWords and PermissionHint both take their advice from
 * PermissionAdvice, so the two agree. Nothing here changes after compile time, so calls may come
 * in any order.
 */
#include "fault_texts/fault_words.h"

#include <array>

namespace kt7604 {
namespace {

using W = FaultWord;

// In uses the enumerator's value as the index, so a row's position matters as much as its id: a
// new FaultWord needs its row at the same place here. Both languages receive the same list of
// values, so {0} must mean the same thing in each, though a text may repeat it, as JoinGroup does.
constexpr std::array<Row<FaultWord>, static_cast<std::size_t>(FaultWord::Count)> kRows{{
    {W::TransactionId, {"事务号不符", "another transaction id"}},
    {W::ProtocolId, {"协议号不为 0", "protocol id not 0"}},
    {W::LengthField, {"长度字段不符", "length field wrong"}},
    {W::CheckCode, {"校验码错误", "check code wrong"}},
    {W::Station, {"站号不符", "another station"}},
    {W::Function, {"功能码不符", "another function"}},
    {W::ByteCount, {"字节数不符", "byte count wrong"}},
    {W::Length, {"长度 {0}，应为 {1}", "length {0} of {1}"}},
    {W::FaultSeparator, {"；", ", "}},
    {W::WellFormed, {"应答完好", "well formed"}},

    {W::IllegalFunction, {"非法功能", "illegal function"}},
    {W::IllegalDataAddress, {"非法数据地址", "illegal data address"}},
    {W::IllegalDataValue, {"非法数据值", "illegal data value"}},
    {W::ServerDeviceFailure, {"从站设备故障", "server device failure"}},
    {W::Acknowledge, {"确认", "acknowledge"}},
    {W::ServerDeviceBusy, {"从站设备忙", "server device busy"}},
    {W::MemoryParityError, {"存储奇偶性差错", "memory parity error"}},
    {W::GatewayPathUnavailable, {"网关路径不可用", "gateway path unavailable"}},
    {W::GatewayTargetNoResponse, {"网关目标设备无响应", "gateway target device failed to respond"}},
    {W::UnknownException, {"未知异常", "unknown exception"}},

    {W::LinkOpen, {"已打开", "open"}},
    {W::NoSuchDevice, {"设备不存在", "no such device"}},
    {W::HostNotFound, {"找不到主机", "host not found"}},
    {W::Busy, {"串口已被其他程序占用", "held by another program"}},
    {W::BusyHeldBy, {"串口已被 {0}（进程 {1}）占用", "held by {0} (process {1})"}},
    {W::PortHeldBy,
     {"串口 {0} 已被 {1}（进程 {2}）占用", "serial port {0} is held by {1} (process {2})"}},
    {W::NoPermission, {"没有读写权限；{0}", "no permission to read and write it; {0}"}},
    {W::NotSerial, {"不是串口设备", "not a serial device"}},
    {W::RefusesBaud, {"设备不支持波特率 {0}", "it refuses {0} baud"}},
    {W::Refused, {"连接被拒绝", "connection refused"}},
    {W::Unreachable, {"无法到达", "unreachable"}},
    {W::UnreachableWithin,
     {"无法到达（{0} ms 内未能建立连接）", "unreachable (no connection within {0} ms)"}},
    {W::Lost, {"已断开", "gone away"}},
    {W::OpenFailed, {"打开失败", "failed to open"}},
    {W::SystemSays, {"（{0}）", " ({0})"}},

    {W::JoinGroup,
     {"用 `sudo usermod -aG {0} $USER` 把自己加入组 {0}，然后重新登录",
      "add yourself to the group {0} with `sudo usermod -aG {0} $USER`, then log in again"}},
    {W::AskAdministrator,
     {"设备属于用户 {0} 和组 {1}，权限为 {2}，加入哪个组都无济于事；请管理员把它交给组 {3}，"
      "权限 0660（一条 udev 规则即可用于所有转换器）",
      "it belongs to user {0} and group {1} with mode {2}, so joining a group would not help; "
      "ask the administrator to give it to the group {3} with mode 0660 (a udev rule does it "
      "for every adapter)"}},
    {W::PermissionToOpen, {"没有权限打开 {0}：{1}", "no permission to open {0}: {1}"}},

    {W::Replied, {"已应答", "reply"}},
    {W::NoReplyAfter, {"发送 {0} 次后仍无应答", "no reply after {0} attempt(s)"}},
    {W::BadReplyWas, {"应答错误：{0}（收到{1}）", "bad reply: {0} (received{1})"}},
    {W::ExceptionAnswer, {"异常应答 {0}（{1}）", "exception {0} ({1})"}},
    {W::PortSays, {"串口：{0}", "port: {0}"}},
}};
// Catches swapped rows, which would otherwise compile and show the wrong message. A forgotten row
// is caught too: the array fills the gap at its end with id 0, which does not match that index.
static_assert(Complete(kRows));

// The index is not checked, so word must be a real enumerator, never Count. The view points at a
// string literal and stays valid for the whole run.
std::string_view In(Language language, FaultWord word) {
    return kRows[static_cast<std::size_t>(word)].words.In(language);
}

}  // namespace

std::span<const Row<FaultWord>> FaultWordRows() {
    return kRows;
}

// The values are copied into the result before this returns, so callers may pass views of
// temporaries such as std::to_string results.
std::string Say(Language language, FaultWord word, std::initializer_list<std::string_view> values) {
    return Fill(In(language, word), values);
}

// Codes between the named ones, such as 0x07 and 0x09, also end in the default.
std::string_view ExceptionMeaning(std::uint8_t code, Language language) {
    switch (code) {
        case 0x01:
            return In(language, W::IllegalFunction);
        case 0x02:
            return In(language, W::IllegalDataAddress);
        case 0x03:
            return In(language, W::IllegalDataValue);
        case 0x04:
            return In(language, W::ServerDeviceFailure);
        case 0x05:
            return In(language, W::Acknowledge);
        case 0x06:
            return In(language, W::ServerDeviceBusy);
        case 0x08:
            return In(language, W::MemoryParityError);
        case 0x0A:
            return In(language, W::GatewayPathUnavailable);
        case 0x0B:
            return In(language, W::GatewayTargetNoResponse);
        default:
            return In(language, W::UnknownException);
    }
}

std::string DescribeFaults(const ReplyCheck& c, Language language) {
    std::string text;
    // Puts the separator before each fault except the first, so the list never begins or ends with
    // one.
    auto add = [&text, language](std::string_view fault) {
        if (!text.empty()) {
            text += In(language, W::FaultSeparator);
        }
        text += fault;
    };
    // The order of these pairs is the order of the faults in the text. With only stationOk and
    // functionOk false, the English result is "another station, another function".
    const std::pair<bool, FaultWord> checks[] = {
        {c.transactionOk, W::TransactionId}, {c.protocolOk, W::ProtocolId},
        {c.lengthFieldOk, W::LengthField},   {c.crcOk, W::CheckCode},
        {c.stationOk, W::Station},           {c.functionOk, W::Function},
        {c.byteCountOk, W::ByteCount},
    };
    for (const auto& [ok, word] : checks) {
        if (!ok) {
            add(In(language, word));
        }
    }
    // Kept out of the table above because its text needs two values: what came, then what was due.
    if (!c.LengthOk()) {
        add(Say(language, W::Length, {std::to_string(c.length), std::to_string(c.expectedLength)}));
    }
    return text;
}

std::string PermissionAdvice(const PermissionFacts& facts, Language language) {
    // An empty joinGroup means that joining a group would not help, and selects the advice for the
    // administrator.
    if (!facts.joinGroup.empty()) {
        return Say(language, W::JoinGroup, {facts.joinGroup});
    }
    return Say(language, W::AskAdministrator,
               {facts.owner, facts.group, facts.mode, facts.serialGroup});
}

// Only the Missing case looks at network; the other faults read the same on a serial and a network
// link.
std::string LinkFaultWords(const LinkFailure& failure, bool network, Language language) {
    switch (failure.fault) {
        case LinkFault::None:
            return std::string(In(language, W::LinkOpen));
        case LinkFault::Missing:
            return std::string(In(language, network ? W::HostNotFound : W::NoSuchDevice));
        case LinkFault::Busy:
            if (failure.holder.known()) {
                return Say(language, W::BusyHeldBy,
                           {failure.holder.program, std::to_string(failure.holder.process)});
            }
            return std::string(In(language, W::Busy));
        case LinkFault::Permission:
            return Say(language, W::NoPermission, {PermissionAdvice(failure.permission, language)});
        case LinkFault::NotSerial:
            return std::string(In(language, W::NotSerial));
        case LinkFault::Unsupported:
            // For this fault the message holds the refused rate, which goes into {0}, not a
            // sentence of its own.
            return Say(language, W::RefusesBaud, {failure.message});
        case LinkFault::Refused:
            return std::string(In(language, W::Refused));
        case LinkFault::Unreachable:
            // A wait of zero means there is no time to report, so the plain wording is used
            // instead of "within 0 ms".
            if (failure.connectWaited.count() > 0) {
                return Say(language, W::UnreachableWithin,
                           {std::to_string(failure.connectWaited.count())});
            }
            return std::string(In(language, W::Unreachable));
        case LinkFault::Lost:
            return std::string(In(language, W::Lost));
        // Leaves the switch to share the fallback below, which prefers the failure's message as it
        // stands, in whatever language it came.
        case LinkFault::Other:
            break;
    }
    return failure.message.empty() ? std::string(In(language, W::OpenFailed)) : failure.message;
}

std::optional<std::string> PermissionHint(const LinkFailure& failure, Language language) {
    if (failure.fault != LinkFault::Permission) {
        return std::nullopt;
    }
    // The finished advice goes in as a value; Fill does not scan inserted text, so its contents
    // are not expanded a second time.
    return Say(language, W::PermissionToOpen,
               {failure.link, PermissionAdvice(failure.permission, language)});
}

std::string SystemSaysWords(const std::string& message, Language language) {
    // The empty result lets a caller append this without testing for a message first.
    return message.empty() ? std::string() : Say(language, W::SystemSays, {message});
}

}  // namespace kt7604
