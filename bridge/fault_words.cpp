#include "bridge/fault_words.h"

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
            return "unreachable";
        case LinkFault::Lost:
            return "gone away";
        case LinkFault::Other:
            break;
    }
    return failure.message.empty() ? std::string("failed to open") : failure.message;
}

}  // namespace kt7604::bridge
