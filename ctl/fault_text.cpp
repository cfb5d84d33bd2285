/*
 * Turns a failure held as data into a sentence for the user. FailureText branches on the request's
 * outcome and hands a bad reply to BadReplyText and a port error to LinkFailureText, which
 * branches again on the link's fault. Some faults are worded differently for a network port than
 * for a serial one. The language is asked for on each call, so it has to be chosen beforehand.
 */
#include "ctl/fault_text.h"

#include <cstdio>

#include "ctl/texts.h"
#include "fault_texts/fault_words.h"
#include "modbus/hex_text.h"
#include "modbus/reply_check.h"
#include "network/network_port.h"

namespace kt7604::ctl {
namespace {

// The system's own words after ours, when it gave any.
std::string Because(const std::string& message) {
    return SystemSaysWords(message, Speaking());
}

// The reason alone, in the shared words for faults.
std::string Reason(const LinkFailure& failure, bool network) {
    return LinkFaultWords(failure, network, Speaking());
}

}  // namespace

std::string LinkFailureText(const LinkFailure& failure) {
    const std::string& link = failure.link;
    const bool network = network::IsNetworkPortText(link);
    // A failure may come without the link's name; the unnamed sentence then avoids an empty gap
    // where the name would stand.
    const auto cannotOpen = [&link](const std::string& why) {
        return link.empty() ? Say(Text::CannotOpenUnnamedPort, {why})
                            : Say(Text::CannotOpenPort, {link, why});
    };
    switch (failure.fault) {
        case LinkFault::None:
            break;
        case LinkFault::Missing:
            // On a network port the system's words follow the reason; a serial port gets the
            // reason alone.
            if (network) {
                return Say(Text::CannotConnect,
                           {link, Reason(failure, true), Because(failure.message)});
            }
            return cannotOpen(Reason(failure, false));
        case LinkFault::Busy:
        case LinkFault::Permission:
        case LinkFault::NotSerial:
            return cannotOpen(Reason(failure, false));
        // The message goes in as it is, not through Because: here it is the second value of the
        // sentence itself, not an addition after it.
        case LinkFault::Unsupported:
            return Say(Text::PortRefusesBaud, {link, failure.message});
        // Both faults take the connect wording without looking at `network`. With connectWaited at
        // 3000 ms the third value is empty; at 0 it is what Because makes of the message.
        case LinkFault::Refused:
        case LinkFault::Unreachable:
            // An unanswered connect says how long it was waited for instead of the system.
            return Say(Text::CannotConnect,
                       {link, Reason(failure, true),
                        failure.connectWaited.count() > 0 ? "" : Because(failure.message)});
        case LinkFault::Lost:
            if (network) {
                return Say(Text::ConnectionLost, {link, Because(failure.message)});
            }
            return Say(Text::PortLost, {link});
        case LinkFault::Other:
            if (network) {
                return Say(Text::CannotConnectBecause, {link, Because(failure.message)});
            }
            return cannotOpen(Reason(failure, false));
    }
    // LinkFault::None ends here, so a caller that passes a link without a fault gets an empty
    // string.
    return {};
}

std::string BadReplyText(const transport::Result& result) {
    return Say(Text::BadReplyReceived,
               {DescribeFaults(result.check, Speaking()), ReceivedText(result.reply)});
}

std::string FailureText(const transport::Result& result, const std::string& who,
                        const std::string& line) {
    switch (result.outcome) {
        case transport::Outcome::Reply:
            break;
        case transport::Outcome::Timeout:
            if (line.empty()) {
                return Say(Text::NoReply, {who, std::to_string(result.attempts)});
            }
            return Say(Text::NoReplyOnLine, {who, line, std::to_string(result.attempts)});
        case transport::Outcome::BadReply:
            return Say(Text::BadReply, {who, BadReplyText(result)});
        case transport::Outcome::Exception: {
            char hex[8];
            // Two digits at least, in capitals: code 2 gives "02" and code 11 gives "0B". snprintf
            // keeps within the buffer whatever the value.
            std::snprintf(hex, sizeof hex, "%02X", result.exceptionCode);
            return Say(Text::ExceptionReply,
                       {who, hex, ExceptionMeaning(result.exceptionCode, Speaking())});
        }
        case transport::Outcome::PortError:
            return LinkFailureText(result.link);
    }
    return {};
}

std::string NetworkAddressFaultText(network::AddressFault fault) {
    switch (fault) {
        case network::AddressFault::UnknownScheme:
            return Say(Text::NetworkUnknownScheme);
        case network::AddressFault::NoHost:
            return Say(Text::NetworkNoHost);
        case network::AddressFault::BadHost:
            return Say(Text::NetworkBadHost);
        case network::AddressFault::BadBracket:
            return Say(Text::NetworkBadBracket);
        case network::AddressFault::NoPort:
            return Say(Text::NetworkNoPort);
        case network::AddressFault::BadPort:
            return Say(Text::NetworkBadPort);
        case network::AddressFault::Trailing:
            return Say(Text::NetworkTrailing);
    }
    // No case above covers such a value, so it gets the general wording instead of an empty
    // message.
    return Say(Text::NetworkMalformed);
}

}  // namespace kt7604::ctl
