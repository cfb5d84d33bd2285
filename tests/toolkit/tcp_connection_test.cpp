// The TCP connection on the event loop, against real sockets on the loopback: connected with
// every byte carried both ways (a write larger than the system takes at once included), the
// outcome always from the loop; refused where nothing listens; unreachable after its timeout
// where the connect goes unanswered; the far end's close reported once, and a close of our own
// not at all. The socket itself (no delay of small segments) in tests/platform.

#include "toolkit/tcp_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "tests/support/loop_wait.h"
#include "tests/support/unanswered_listener.h"

namespace kt7604::toolkit {
namespace {

using namespace std::chrono_literals;

// A socket bound to a free loopback port, listening or not.
struct LoopbackPort {
    int fd = -1;
    int port = 0;
    explicit LoopbackPort(bool listening) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), size), 0);
        if (listening) {
            EXPECT_EQ(::listen(fd, 4), 0);
        }
        EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size), 0);
        port = ntohs(a.sin_port);
    }
    ~LoopbackPort() { ::close(fd); }
    int Accept() const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 5000) == 1 ? ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK) : -1;
    }
};

using testing::RunLoopUntil;

struct Connected {
    EventLoop loop;
    TcpConnection connection{loop};
    std::vector<std::uint8_t> received;
    std::vector<std::string> closes;
    std::optional<ConnectOutcome> outcome;

    Connected() {
        connection.SetEvents({[this](std::span<const std::uint8_t> b) {
                                  received.insert(received.end(), b.begin(), b.end());
                              },
                              [this](const std::string& why) { closes.push_back(why); }});
    }
    bool Connect(int port, std::chrono::milliseconds timeout = 2000ms) {
        connection.Connect("127.0.0.1", port, timeout,
                           [this](const ConnectOutcome& o) { outcome = o; });
        EXPECT_FALSE(outcome) << "the outcome came from inside Connect";
        return RunLoopUntil(
            loop, [this] { return outcome.has_value(); }, timeout + 5000ms);
    }
};

TEST(TcpConnection, CarriesEveryByteBothWaysAndTheFarEndsCloseOnce) {
    LoopbackPort listener(true);
    Connected c;
    ASSERT_TRUE(c.Connect(listener.port));
    ASSERT_FALSE(c.outcome->failed()) << c.outcome->message;
    ASSERT_TRUE(c.connection.IsOpen());
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);

    // Larger than the socket's buffers take at once: the rest goes as the peer reads.
    std::vector<std::uint8_t> big(8 << 20);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    ASSERT_TRUE(c.connection.Write(big));
    std::vector<std::uint8_t> atPeer;
    ASSERT_TRUE(RunLoopUntil(c.loop, [&] {
        std::uint8_t buffer[65536];
        ssize_t n;
        while ((n = ::recv(peer, buffer, sizeof buffer, 0)) > 0) {
            atPeer.insert(atPeer.end(), buffer, buffer + n);
        }
        return atPeer.size() >= big.size();
    }));
    EXPECT_TRUE(atPeer == big);

    const std::string hello = "from the peer";
    ASSERT_EQ(::send(peer, hello.data(), hello.size(), 0), static_cast<ssize_t>(hello.size()));
    ASSERT_TRUE(RunLoopUntil(c.loop, [&] { return c.received.size() >= hello.size(); }));
    EXPECT_EQ(std::string(c.received.begin(), c.received.end()), hello);
    EXPECT_TRUE(c.closes.empty());

    ::close(peer);
    ASSERT_TRUE(RunLoopUntil(c.loop, [&] { return !c.closes.empty(); }));
    EXPECT_FALSE(c.connection.IsOpen());
    EXPECT_FALSE(c.connection.Write(big));
    // Nothing more is said of it.
    RunLoopUntil(
        c.loop, [] { return false; }, 50ms);
    EXPECT_EQ(c.closes.size(), 1U);
}

TEST(TcpConnection, AClosedConnectionSaysNothingAndIsNotOpen) {
    LoopbackPort listener(true);
    Connected c;
    ASSERT_TRUE(c.Connect(listener.port));
    ASSERT_FALSE(c.outcome->failed());
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    c.connection.Close();
    EXPECT_FALSE(c.connection.IsOpen());
    ::close(peer);
    RunLoopUntil(
        c.loop, [] { return false; }, 50ms);
    EXPECT_TRUE(c.closes.empty());
}

TEST(TcpConnection, IsRefusedWhereNothingListens) {
    LoopbackPort bound(false);
    Connected c;
    ASSERT_TRUE(c.Connect(bound.port));
    EXPECT_EQ(c.outcome->fault, platform::ConnectFault::Refused);
    EXPECT_EQ(c.outcome->message, "Connection refused");
    EXPECT_FALSE(c.connection.IsOpen());
}

TEST(TcpConnection, IsUnreachableOnceItsTimeoutPassesUnanswered) {
    testing::UnansweredListener unanswered;
    ASSERT_TRUE(unanswered.ok());
    Connected c;
    const SteadyClock::time_point start = SteadyClock::now();
    ASSERT_TRUE(c.Connect(unanswered.port(), 300ms));
    const auto took = SteadyClock::now() - start;
    EXPECT_EQ(c.outcome->fault, platform::ConnectFault::Unreachable);
    EXPECT_EQ(c.outcome->waited, 300ms);
    EXPECT_GE(took, 300ms);
    EXPECT_FALSE(c.connection.IsOpen());
}

}  // namespace
}  // namespace kt7604::toolkit
