#pragma once
// The words for what went wrong, in both languages, for every program that shows a fault to a
// person: kt7604ctl's messages (in the user's language), the bridge's log (in English) and the
// window's traffic log (in Chinese). Below these edges every fault is data (modbus/reply_check.h,
// link/link_fault.h, serial/open_failure.h); here it becomes words, from one table.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fault_texts/language.h"
#include "link/link_fault.h"
#include "modbus/reply_check.h"

namespace kt7604 {

enum class FaultWord : std::uint8_t {
    // The checks of a reply, in the order a reply is checked.
    TransactionId,
    ProtocolId,
    LengthField,
    CheckCode,
    Station,
    Function,
    ByteCount,
    Length,  // {0} bytes came, {1} were due
    FaultSeparator,
    WellFormed,
    // The Modbus exception codes the standard names, and the others.
    IllegalFunction,
    IllegalDataAddress,
    IllegalDataValue,
    ServerDeviceFailure,
    Acknowledge,
    ServerDeviceBusy,
    MemoryParityError,
    GatewayPathUnavailable,
    GatewayTargetNoResponse,
    UnknownException,
    // Why a link would not open or went away.
    LinkOpen,
    NoSuchDevice,
    HostNotFound,
    Busy,
    BusyHeldBy,  // {0}: the holding program, {1}: its process id
    PortHeldBy,  // {0}: the device, {1}: the holding program, {2}: its process id
    NoPermission,
    NotSerial,
    RefusesBaud,  // {0}: the rate
    Refused,
    Unreachable,
    UnreachableWithin,  // {0}: the milliseconds waited for the connect
    Lost,
    OpenFailed,
    SystemSays,  // {0}: the system's own words, after ours
    // What to do about a device this user may not open.
    JoinGroup,         // {0}: the group
    AskAdministrator,  // {0} owner, {1} group, {2} mode, {3} the serial group
    PermissionToOpen,  // {0}: the device, {1}: the advice
    // How an exchange ended, in a log line.
    Replied,
    NoReplyAfter,     // {0}: attempts
    BadReplyWas,      // {0}: the faults, {1}: the bytes received (each after a blank)
    ExceptionAnswer,  // {0}: the code, {1}: its meaning
    PortSays,         // {0}: the link's fault
    Count
};

// Every row of the table, in the order of FaultWord.
std::span<const Row<FaultWord>> FaultWordRows();

// One row in `language`, its values filled in.
std::string Say(Language language, FaultWord word,
                std::initializer_list<std::string_view> values = {});

// What a Modbus exception code means ("illegal data address", "非法数据地址"); "unknown
// exception" for codes the standard does not name.
std::string_view ExceptionMeaning(std::uint8_t code, Language language);

// The checks a reply failed, in the order they are checked, separated as the language
// separates a list ("校验码错误；长度 7，应为 15", "check code wrong, length 7 of 15"); empty
// when the reply is well formed.
std::string DescribeFaults(const ReplyCheck& check, Language language);

// The bare reason a link failed ("no such device", "held by another program", "held by
// kt7604-bridge (process 1234)" when the holder is known, "connection refused", "unreachable (no
// connection within 3000 ms)", "gone away", ...), without the system's words; the permission reason
// comes with its advice (PermissionAdvice of the failure's facts). Missing is "host not found" on a
// network link. Other: the system's words, or "failed to open".
std::string LinkFaultWords(const LinkFailure& failure, bool network, Language language);

// The advice for a device this user may not open: the group to join, or why no group helps.
std::string PermissionAdvice(const PermissionFacts& facts, Language language);

// The hint for an open refused for want of permission ("no permission to open DEVICE: " and
// the advice); nullopt for any other fault.
std::optional<std::string> PermissionHint(const LinkFailure& failure, Language language);

// The system's own words in brackets after ours ("（…）", " (…)"); empty when it gave none.
std::string SystemSaysWords(const std::string& message, Language language);

}  // namespace kt7604
