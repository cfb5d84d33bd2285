// The platform's TCP socket: a connect that never blocks, finished once writable, with no
// delay of small segments; the host's addresses looked up.

#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kt7604::platform {
namespace {

// A listener on the loopback address gives the connect test a peer inside its own process, and the
// address goes through ResolveHost, BeginConnect and, if the connect is still pending,
// FinishConnect. The other tests stop at ResolveHost and check the addresses or the fault it hands
// back. No test needs a network beyond the machine for a successful connection.
TEST(TcpSocket, ConnectsWithoutBlockingAndWithoutDelay) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    // The port is still zero here, so the system picks a free one; getsockname below reads it back
    // into the same structure.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), size), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size), 0);

    ConnectStep fault;
    const std::vector<SocketAddress> addresses = ResolveHost("127.0.0.1", ntohs(a.sin_port), fault);
    ASSERT_EQ(addresses.size(), 1U) << fault.message;
    TcpSocket socket;
    ConnectStep step = socket.BeginConnect(addresses.front());
    ASSERT_EQ(step.fault, ConnectFault::None) << step.message;
    const int fd = static_cast<int>(socket.Handle());
    EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    // A loopback connect may complete at once or stay pending, and both are accepted.
    // FinishConnect is called only after poll reports the socket writable, which is when the
    // outcome of the connect is known.
    if (step.pending) {
        pollfd p{fd, POLLOUT, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        step = socket.FinishConnect();
        ASSERT_EQ(step.fault, ConnectFault::None) << step.message;
    }
    int noDelay = 0;
    socklen_t optionSize = sizeof noDelay;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &optionSize), 0);
    EXPECT_NE(noDelay, 0);
    ::close(listener);
}

struct Written {
    const char* name;
    const char* host;
    int family;
};

// An address written out is the one address, of its family, at the port asked for.
class AddressWrittenOut : public ::testing::TestWithParam<Written> {};

TEST_P(AddressWrittenOut, IsTakenAsItStands) {
    ConnectStep fault;
    const std::vector<SocketAddress> addresses = ResolveHost(GetParam().host, 1502, fault);
    ASSERT_EQ(addresses.size(), 1U) << fault.message;
    // The bytes are read as a plain sockaddr first, as its family decides which structure holds
    // the port. The family check is an ASSERT so that a wrong one ends the test before the port is
    // read.
    const auto* sa = reinterpret_cast<const sockaddr*>(addresses.front().bytes.data());
    ASSERT_EQ(sa->sa_family, GetParam().family);
    const in_port_t port = sa->sa_family == AF_INET
                               ? reinterpret_cast<const sockaddr_in*>(sa)->sin_port
                               : reinterpret_cast<const sockaddr_in6*>(sa)->sin6_port;
    // The port is stored in network order: 1502 is 0x05DE, which a little-endian machine would
    // read as 0xDE05 without ntohs.
    EXPECT_EQ(ntohs(port), 1502);
    EXPECT_EQ(fault.fault, ConnectFault::None);
}

INSTANTIATE_TEST_SUITE_P(TcpSocket, AddressWrittenOut,
                         ::testing::Values(Written{"Ipv4Loopback", "127.0.0.1", AF_INET},
                                           Written{"Ipv6Loopback", "::1", AF_INET6},
                                           Written{"Ipv4OtherLoopback", "127.4.5.6", AF_INET}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TcpSocket, LooksANameUp) {
    ConnectStep fault;
    // The number of addresses is left open, since localhost may stand for an IPv4 address, an IPv6
    // one or both.
    EXPECT_FALSE(ResolveHost("localhost", 1502, fault).empty()) << fault.message;
}

TEST(TcpSocket, NamesNoAddressForAHostThatHasNone) {
    ConnectStep fault;
    // The top-level name invalid is reserved never to exist, so the lookup fails with or without a
    // network.
    EXPECT_TRUE(ResolveHost("no-such-host.invalid", 502, fault).empty());
    EXPECT_NE(fault.fault, ConnectFault::None);
    EXPECT_FALSE(fault.message.empty());
}

}  // namespace
}  // namespace kt7604::platform
