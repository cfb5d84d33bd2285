/*
 * Puts link failures, reply checks and whole exchange results into English for the log, whatever
 * language is used elsewhere. ResultWords picks the sentence by outcome and calls the other two
 * functions for the details of a bad reply or a port error.
 */
#include "bridge/fault_words.h"

#include "fault_texts/fault_words.h"
#include "modbus/hex_text.h"
#include "network/network_port.h"

namespace kt7604::bridge {
namespace {

// The bridge's log is read by administrators and log tools: it is always English.
constexpr Language kLog = Language::English;

}  // namespace

std::string LinkFailureWords(const LinkFailure& failure) {
    switch (failure.fault) {
        case LinkFault::Permission:
            return *PermissionHint(failure, kLog);
        case LinkFault::Unreachable:
            // With no connect wait recorded, the system's message gives the reason. Any other
            // wait, say 3000, leaves the wording to LinkFaultWords below.
            if (failure.connectWaited.count() == 0) {
                return Say(kLog, FaultWord::Unreachable) + SystemSaysWords(failure.message, kLog);
            }
            break;
        default:
            break;
    }
    return LinkFaultWords(failure, network::IsNetworkPortText(failure.link), kLog);
}

std::string ReplyCheckWords(const ReplyCheck& check) {
    const std::string words = DescribeFaults(check, kLog);
    // No words from DescribeFaults means no fault found, so the log says that the reply is well
    // formed instead of showing a blank.
    return words.empty() ? Say(kLog, FaultWord::WellFormed) : words;
}

std::string ResultWords(const transport::Result& result) {
    switch (result.outcome) {
        case transport::Outcome::Reply:
            return Say(kLog, FaultWord::Replied);
        case transport::Outcome::Timeout:
            return Say(kLog, FaultWord::NoReplyAfter, {std::to_string(result.attempts)});
        case transport::Outcome::BadReply:
            return Say(kLog, FaultWord::BadReplyWas,
                       {ReplyCheckWords(result.check), ReceivedText(result.reply)});
        case transport::Outcome::Exception:
            return Say(kLog, FaultWord::ExceptionAnswer,
                       {std::to_string(result.exceptionCode),
                        ExceptionMeaning(result.exceptionCode, kLog)});
        case transport::Outcome::PortError:
            return Say(kLog, FaultWord::PortSays, {LinkFailureWords(result.link)});
    }
    // Reached only by a value outside the cases above, each of which returns.
    return "?";
}

}  // namespace kt7604::bridge
