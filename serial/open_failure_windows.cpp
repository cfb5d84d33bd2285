#include <utility>

#include "serial/open_failure.h"

// Windows opens a COM port for one program at a time: a port another program holds refuses
// the open as "access denied", and there are no device permissions for a user to be given.

namespace kt7604 {

LinkFailure ClassifyOpenFailure(const std::string& device, LinkFault reported,
                                std::string message) {
    LinkFailure failure{LinkFault::Other, device, std::move(message)};
    switch (reported) {
        case LinkFault::Missing:
            failure.fault = LinkFault::Missing;
            break;
        case LinkFault::Permission:
        case LinkFault::Busy:
            failure.fault = LinkFault::Busy;
            break;
        case LinkFault::NotSerial:
            failure.fault = LinkFault::NotSerial;
            break;
        default:
            break;
    }
    return failure;
}

DeviceAccess CheckDeviceAccess(const std::string&) {
    // Whether a COM port opens is only known by opening it.
    return DeviceAccess::Allowed;
}

PermissionFacts PermissionFactsOf(const std::string&) {
    // No group gives a user a COM port on Windows.
    PermissionFacts facts;
    facts.joinGroup.clear();
    facts.serialGroup.clear();
    return facts;
}

}  // namespace kt7604
