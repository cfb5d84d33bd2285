// How a network port is named: the two schemes, hosts by name, IPv4 and bracketed IPv6,
// default and required ports, and every way of writing one wrong.

#include "network/network_port.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kt7604::network {
namespace {

// The text shown differs from the text given where parsing fills something in or evens it out: the
// default port, the loopback host of a listener, the scheme in small letters.
struct Good {
    std::string name;
    std::string text;
    AddressUse use;
    NetworkPort port;
    std::string shown;  // NetworkPortText of the result
    friend void PrintTo(const Good& c, std::ostream* os) { *os << c.name; }
};

class GoodAddress : public ::testing::TestWithParam<Good> {};

TEST_P(GoodAddress, ParsesToHostPortAndMode) {
    const Good& c = GetParam();
    // Recognising a network port comes before parsing it and says nothing about whether the
    // address is right; the refused addresses further down pass this check too.
    ASSERT_TRUE(IsNetworkPortText(c.text));
    const auto parsed = ParseNetworkPort(c.text, c.use);
    // The test must stop here on a fault, since std::get on the wrong alternative throws. The text
    // behind it is only evaluated on failure, when the variant does hold an AddressFault.
    ASSERT_TRUE(std::holds_alternative<NetworkPort>(parsed))
        << "fault " << static_cast<int>(std::get<AddressFault>(parsed));
    EXPECT_EQ(std::get<NetworkPort>(parsed), c.port);
    EXPECT_EQ(NetworkPortText(std::get<NetworkPort>(parsed)), c.shown);
}

constexpr auto kTcp = NetworkMode::ModbusTcp;
constexpr auto kRtu = NetworkMode::RtuOverTcp;
constexpr auto kConnect = AddressUse::Connect;
constexpr auto kListen = AddressUse::Listen;

// Port 502 is filled in for tcp only, as rtu+tcp has no default. Brackets mark an IPv6 host in the
// text but are not part of the host kept, so [::1] is stored as ::1 and gets them back when shown.
// Port 0 and an empty host are accepted for listening only; the same two are refused for
// connecting below.
INSTANTIATE_TEST_SUITE_P(
    Network, GoodAddress,
    ::testing::Values(
        Good{"TcpWithPort",
             "tcp://127.0.0.1:1502",
             kConnect,
             {kTcp, "127.0.0.1", 1502},
             "tcp://127.0.0.1:1502"},
        Good{"TcpDefaultPort",
             "tcp://127.0.0.1",
             kConnect,
             {kTcp, "127.0.0.1", 502},
             "tcp://127.0.0.1:502"},
        Good{"TcpHostName",
             "tcp://gw-hall.site.example:502",
             kConnect,
             {kTcp, "gw-hall.site.example", 502},
             "tcp://gw-hall.site.example:502"},
        Good{"SchemeInCapitals",
             "TCP://localhost:15020",
             kConnect,
             {kTcp, "localhost", 15020},
             "tcp://localhost:15020"},
        Good{"RtuOverTcp",
             "rtu+tcp://127.0.0.1:4001",
             kConnect,
             {kRtu, "127.0.0.1", 4001},
             "rtu+tcp://127.0.0.1:4001"},
        Good{"Ipv6Loopback", "tcp://[::1]:1502", kConnect, {kTcp, "::1", 1502}, "tcp://[::1]:1502"},
        Good{"Ipv6DefaultPort",
             "tcp://[fe80::1]",
             kConnect,
             {kTcp, "fe80::1", 502},
             "tcp://[fe80::1]:502"},
        Good{"RtuIpv6",
             "rtu+tcp://[2001:db8::7]:4001",
             kConnect,
             {kRtu, "2001:db8::7", 4001},
             "rtu+tcp://[2001:db8::7]:4001"},
        Good{"HighestPort", "tcp://h:65535", kConnect, {kTcp, "h", 65535}, "tcp://h:65535"},
        Good{"ListenWithoutHostIsLoopback",
             "tcp://:1502",
             kListen,
             {kTcp, "127.0.0.1", 1502},
             "tcp://127.0.0.1:1502"},
        Good{"ListenOnAnyPort",
             "rtu+tcp://127.0.0.1:0",
             kListen,
             {kRtu, "127.0.0.1", 0},
             "rtu+tcp://127.0.0.1:0"},
        Good{"ListenOnAllAddresses",
             "tcp://0.0.0.0:1502",
             kListen,
             {kTcp, "0.0.0.0", 1502},
             "tcp://0.0.0.0:1502"}),
    [](const auto& info) { return info.param.name; });

struct Bad {
    std::string name;
    std::string text;
    AddressUse use;
    AddressFault fault;
    friend void PrintTo(const Bad& c, std::ostream* os) { *os << c.name; }
};

class BadAddress : public ::testing::TestWithParam<Bad> {};

TEST_P(BadAddress, IsRefusedWithItsFault) {
    const Bad& c = GetParam();
    ASSERT_TRUE(IsNetworkPortText(c.text));
    const auto parsed = ParseNetworkPort(c.text, c.use);
    ASSERT_TRUE(std::holds_alternative<AddressFault>(parsed))
        << "parsed as " << NetworkPortText(std::get<NetworkPort>(parsed));
    EXPECT_EQ(std::get<AddressFault>(parsed), c.fault);
    // Ties each fault used in the rows to a message, so a new fault with a row here cannot go
    // without its words.
    EXPECT_FALSE(AddressFaultText(c.fault).empty());
}

// Each row is wrong in one way, which fixes the fault to be named. 65536 is one more than 16 bits
// hold and would become port 0 if it were narrowed before the check. In ::1:502 nothing tells
// which colon begins the port, so it is the host that is refused. A colon with nothing behind it
// counts as a missing port, not as a bad one, and after a closing bracket only a port may follow.
INSTANTIATE_TEST_SUITE_P(
    Network, BadAddress,
    ::testing::Values(
        Bad{"OtherScheme", "udp://127.0.0.1:502", kConnect, AddressFault::UnknownScheme},
        Bad{"RtuWithoutTcp", "rtu://127.0.0.1:4001", kConnect, AddressFault::UnknownScheme},
        Bad{"NoHost", "tcp://:502", kConnect, AddressFault::NoHost},
        Bad{"Nothing", "tcp://", kConnect, AddressFault::NoHost},
        Bad{"RtuNeedsPort", "rtu+tcp://127.0.0.1", kConnect, AddressFault::NoPort},
        Bad{"ColonWithoutPort", "tcp://127.0.0.1:", kConnect, AddressFault::NoPort},
        Bad{"PortZero", "tcp://127.0.0.1:0", kConnect, AddressFault::BadPort},
        Bad{"PortTooHigh", "tcp://127.0.0.1:65536", kConnect, AddressFault::BadPort},
        Bad{"PortNotNumber", "tcp://127.0.0.1:modbus", kConnect, AddressFault::BadPort},
        Bad{"PortSigned", "tcp://127.0.0.1:+502", kConnect, AddressFault::BadPort},
        Bad{"Ipv6WithoutBrackets", "tcp://::1:502", kConnect, AddressFault::BadHost},
        Bad{"UnclosedBracket", "tcp://[::1:502", kConnect, AddressFault::BadBracket},
        Bad{"NameInBrackets", "tcp://[gateway]:502", kConnect, AddressFault::BadBracket},
        Bad{"SpaceInHost", "tcp://gate way:502", kConnect, AddressFault::BadHost},
        Bad{"PathAfterPort", "tcp://127.0.0.1:502/x", kConnect, AddressFault::Trailing},
        Bad{"PathAfterHost", "tcp://127.0.0.1/x", kConnect, AddressFault::Trailing},
        Bad{"JunkAfterBracket", "tcp://[::1]x", kConnect, AddressFault::Trailing}),
    [](const auto& info) { return info.param.name; });

TEST(NetworkPortText, DevicePathsAndPortNumbersAreNotNetworkPorts) {
    for (const char* text : {"/dev/ttyUSB0", "COM4", "4", "/tmp/a://b", "", "://x"}) {
        EXPECT_FALSE(IsNetworkPortText(text)) << text;
    }
}

// The scheme is left out, and an IPv6 host is put in brackets so that its last group cannot be
// read as the port.
TEST(NetworkPortText, HostAndPortAsMessagesNameThem) {
    EXPECT_EQ(HostPortText({kTcp, "127.0.0.1", 502}), "127.0.0.1:502");
    EXPECT_EQ(HostPortText({kRtu, "::1", 4001}), "[::1]:4001");
}

}  // namespace
}  // namespace kt7604::network
