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

TEST(TcpSocket, ConnectsWithoutBlockingAndWithoutDelay) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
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

TEST(TcpSocket, NamesNoAddressForAHostThatHasNone) {
    ConnectStep fault;
    EXPECT_TRUE(ResolveHost("999.1.1.1", 502, fault).empty());
    EXPECT_NE(fault.fault, ConnectFault::None);
    EXPECT_FALSE(fault.message.empty());
}

}  // namespace
}  // namespace kt7604::platform
