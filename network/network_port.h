#pragma once
// A port on the network, named as a URL wherever a serial port is accepted:
//  - tcp://HOST[:PORT]     Modbus TCP to a gateway (port 502 when none is given): the request's
//                          PDU in an MBAP header, the station as its unit id, no check code;
//  - rtu+tcp://HOST:PORT   RTU over TCP to a serial device server in transparent mode: the RTU
//                          frames with their check codes, as on the serial line. Such servers
//                          have no standard port, so it must be given.
// HOST is a name, an IPv4 address or an IPv6 address in brackets (tcp://[::1]:1502).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kt7604::network {

enum class NetworkMode : std::uint8_t { ModbusTcp, RtuOverTcp };

inline constexpr std::uint16_t kModbusTcpPort = 502;

struct NetworkPort {
    NetworkMode mode = NetworkMode::ModbusTcp;
    std::string host;  // without brackets
    std::uint16_t port = kModbusTcpPort;

    bool operator==(const NetworkPort&) const = default;
};

// Why a text that names a network port does not name one well.
enum class AddressFault : std::uint8_t {
    UnknownScheme,  // "udp://..." and the like
    NoHost,
    BadHost,     // a character no host name has, or an unbracketed IPv6 address
    BadBracket,  // "[::1" or "[not-an-address]"
    NoPort,      // rtu+tcp:// without a port, or a ':' with nothing after it
    BadPort,     // not a whole number 1..65535
    Trailing,    // a path, query or anything else after the port
};

// Whether the program sets up a connection (the port must be known) or listens (an empty
// host means loopback, and port 0 lets the system choose).
enum class AddressUse : std::uint8_t { Connect, Listen };

// Whether `text` is written as a URL ("scheme://..."): then it is a network port or a fault,
// never a device path.
bool IsNetworkPortText(std::string_view text);

// The port `text` names. Call only when IsNetworkPortText(text).
std::variant<NetworkPort, AddressFault> ParseNetworkPort(std::string_view text,
                                                         AddressUse use = AddressUse::Connect);

// The port as a URL again: "tcp://10.0.0.7:502", "rtu+tcp://[::1]:4001".
std::string NetworkPortText(const NetworkPort& port);

// "10.0.0.7:502", "[::1]:4001": host and port as messages name them.
std::string HostPortText(const NetworkPort& port);

// What is wrong, in English, for the simulator's and the bridge's messages.
std::string_view AddressFaultText(AddressFault fault);

}  // namespace kt7604::network
