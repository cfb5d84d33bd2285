#include "bridge/fault_words.h"

#include "modbus/hex_text.h"
#include "serial/open_failure.h"

namespace kt7604::bridge {

std::string LinkFailureWords(const LinkFailure& failure) {
    switch (failure.fault) {
        case LinkFault::None:
            return "open";
        case LinkFault::Missing:
            return "no such device";
        case LinkFault::Busy:
            return "held by another program";
        case LinkFault::Permission:
            return PermissionHint(failure.link);
        case LinkFault::NotSerial:
            return "not a serial device";
        case LinkFault::Unsupported:
            return "it refuses " + failure.message + " baud";
        case LinkFault::Refused:
            return "connection refused";
        case LinkFault::Unreachable:
            // What the operator needs here: no answer to the connect within the line's connect
            // timeout (and how long that was), or the system's reason (no route).
            if (failure.connectWaited.count() > 0) {
                return "unreachable (no connection within " +
                       std::to_string(failure.connectWaited.count()) + " ms)";
            }
            return failure.message.empty() ? std::string("unreachable")
                                           : "unreachable (" + failure.message + ")";
        case LinkFault::Lost:
            return "gone away";
        case LinkFault::Other:
            break;
    }
    return failure.message.empty() ? std::string("failed to open") : failure.message;
}

std::string ReplyCheckWords(const ReplyCheck& check) {
    std::string words;
    const auto add = [&words](const std::string& fault) {
        words += (words.empty() ? "" : ", ") + fault;
    };
    if (!check.transactionOk) {
        add("another transaction id");
    }
    if (!check.protocolOk) {
        add("protocol id not 0");
    }
    if (!check.lengthFieldOk) {
        add("length field wrong");
    }
    if (!check.crcOk) {
        add("check code wrong");
    }
    if (!check.stationOk) {
        add("another station");
    }
    if (!check.functionOk) {
        add("another function");
    }
    if (!check.byteCountOk) {
        add("byte count wrong");
    }
    if (!check.LengthOk()) {
        add("length " + std::to_string(check.length) + " of " +
            std::to_string(check.expectedLength));
    }
    return words.empty() ? std::string("well formed") : words;
}

std::string ResultWords(const transport::Result& result) {
    switch (result.outcome) {
        case transport::Outcome::Reply:
            return "reply";
        case transport::Outcome::Timeout:
            return "no reply after " + std::to_string(result.attempts) + " attempt(s)";
        case transport::Outcome::BadReply:
            return "bad reply: " + ReplyCheckWords(result.check) + " (received" +
                   ReceivedText(result.reply) + ")";
        case transport::Outcome::Exception:
            return "exception " + std::to_string(result.exceptionCode);
        case transport::Outcome::PortError:
            return "port: " + LinkFailureWords(result.link);
    }
    return "?";
}

}  // namespace kt7604::bridge
