/*
 * Maps the outcome of a request to an exit status, and a status to its category word. Neither
 * switch has a default, so a compiler can warn when an enumerator is added without a case.
 */
#include "ctl/exit_codes.h"
#include "ctl/texts.h"

namespace kt7604::ctl {

std::string_view CategoryOf(ExitCode code) {
    switch (code) {
        case kExitOk:
            return "ok";
        case kExitUsage:
            return "usage";
        case kExitVerify:
            return "verify";
        case kExitException:
            return "exception";
        case kExitFile:
            return "file";
        case kExitPort:
            return "port";
        case kExitTimeout:
            return "timeout";
        case kExitBadReply:
            return "bad_reply";
        case kExitConfig:
            return "config";
    }
    // ExitCode rests on int and can hold a number that has no enumerator; such a value ends up
    // here.
    return "usage";
}

ExitCode ExitFor(transport::Outcome outcome) {
    switch (outcome) {
        case transport::Outcome::Reply:
            return kExitOk;
        case transport::Outcome::Timeout:
            return kExitTimeout;
        case transport::Outcome::BadReply:
            return kExitBadReply;
        case transport::Outcome::Exception:
            return kExitException;
        case transport::Outcome::PortError:
            return kExitPort;
    }
    // A value outside the enumerators counts as a failure, so it can't come out as status 0.
    return kExitBadReply;
}

std::string ExitCodeTable() {
    return Say(Text::ExitCodeTable);
}

}  // namespace kt7604::ctl
