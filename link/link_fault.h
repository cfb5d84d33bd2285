#pragma once
// Why a link would not open, or why it went away: one kind for every program and every kind of
// link. The kinds are data; each program writes its own words for them at its edge (the
// window's dialout hint, kt7604ctl's messages, the bridge's log).

#include <chrono>
#include <cstdint>
#include <string>

namespace kt7604 {

enum class LinkFault : std::uint8_t {
    None,         // the link is open, or no open was tried
    Missing,      // no such device, the port number names none, or no such host
    Busy,         // another program (or another port of this one) holds the device
    Permission,   // this user may not open the device (on Linux: not in the group dialout)
    NotSerial,    // the path names something that is no serial device (a plain file)
    Unsupported,  // the device refuses the line's rate; the message is that rate
    Refused,      // the far end refused the connection: nothing listens there
    Unreachable,  // the far end could not be reached (no route, no answer in time)
    Lost,         // it went away while in use: adapter pulled, far side closed, connection dropped
    Other,        // anything else; the system's message says what
};

// What a user who may not open a device can do: join the device's group, when that group may
// read and write it and is not root; otherwise nothing of their own, and the administrator
// must give the device to the serial group: who owns it and its mode say why. Nothing known
// (a device that could not be looked at) means: join the serial group.
struct PermissionFacts {
    std::string joinGroup = "dialout";  // the group to join; empty when joining would not help
    std::string owner;                  // the device's owner, group and mode ("0600"), when it
    std::string group;                  // would not
    std::string mode;
    std::string serialGroup = "dialout";  // the group serial devices belong to
};

// Who holds a device that is busy, as far as it could be told: the program's name and its
// process id; an empty program and process 0 when it could not.
struct DeviceHolder {
    std::string program;
    std::int64_t process = 0;

    bool known() const { return process > 0 && !program.empty(); }
};

struct LinkFailure {
    LinkFault fault = LinkFault::None;
    std::string link;     // what was opened, as the link describes itself (device path, host:port)
    std::string message;  // the system's own words; empty when it gave none
    // Unreachable because the connect went unanswered: how long the link waited for it.
    std::chrono::milliseconds connectWaited{0};
    // Permission: what the user can do about it, as the device was found when it was refused.
    PermissionFacts permission = {};
    // Busy: who holds the device.
    DeviceHolder holder = {};

    bool failed() const { return fault != LinkFault::None; }
};

}  // namespace kt7604
