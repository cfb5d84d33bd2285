// A line over a TCP link: against the simulated gateway and device server with their fault
// switches, and against a far end the test scripts, on 127.0.0.1 and [::1]: what a gateway
// does wrong, a late reply, a peer that closes mid-reply or refuses the connection.

#include "transport/tcp_link.h"
#include "fault_texts/fault_words.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "commands/frames.h"
#include "tests/e2e/logged_sim.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scripted_port.h"
#include "tests/transport/line_waits.h"
#include "transport/line.h"

namespace kt7604::transport {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::Framed;
using testing::Hex;

constexpr std::chrono::milliseconds kWait{15000};
// Short, so that the cases that must time out do so quickly; loopback answers in microseconds.
constexpr ClientDefaults kQuick{std::chrono::milliseconds(300), 0};

// Turns the simulator's URL into a port. ParseNetworkPort returns a variant; whatever else it
// holds becomes nullopt, so the caller's assertion stops the test and prints the URL.
std::optional<network::NetworkPort> PortOf(const std::string& url) {
    const auto parsed = network::ParseNetworkPort(url);
    if (const auto* port = std::get_if<network::NetworkPort>(&parsed)) {
        return *port;
    }
    return std::nullopt;
}

// Builds a line that owns its TcpLink and waits for the outcome of opening it. On failure it
// records the test failure itself and returns null; that does not end the calling test, so each
// caller asserts the pointer before using it.
std::unique_ptr<Line> OpenLine(const network::NetworkPort& port, ClientDefaults defaults) {
    auto line = std::make_unique<Line>(std::make_unique<TcpLink>(port, 9600), defaults);
    const std::optional<LinkFailure> outcome = OpenOutcome(*line);
    if (!outcome || outcome->failed()) {
        ADD_FAILURE() << "cannot connect to " << network::NetworkPortText(port) << ": "
                      << (outcome ? outcome->message : std::string("no outcome"));
        return nullptr;
    }
    return line;
}

struct SimCase {
    std::string name;
    std::string scheme;
    std::vector<std::string> simOptions;
    int station;
    int retries;
    Outcome outcome;
    // Requests sent in all: retries + 1 when no attempt gets an accepted answer, as in
    // GatewayDropsEveryReply with 2 retries and 3 attempts. An exception ends the exchange at
    // once, so GatewayTargetFailed has 1 attempt with a retry left.
    int attempts;
    // Text the fault description must contain. An empty string is found in any text, so "" checks
    // nothing here.
    std::string reasonHas;
    std::uint8_t exceptionCode = 0;
    friend void PrintTo(const SimCase& c, std::ostream* os) { *os << c.name; }
};

class TcpLinkOnSim : public ::testing::TestWithParam<SimCase> {};

TEST_P(TcpLinkOnSim, EndsAsTheFarEndAnswers) {
    const SimCase& c = GetParam();
    // Port 0 lets the system choose a free port; the address to connect to is then read from
    // sim.path(). The five measurements come back as registers: 500 is 01 F4, 600 is 02 58, 22 is
    // 00 16, 45 is 00 2D and 1013 is 03 F5.
    std::vector<std::string> options = {"--listen", c.scheme + "://127.0.0.1:0", "--measurements",
                                        "500,600,22,45,1013"};
    options.insert(options.end(), c.simOptions.begin(), c.simOptions.end());
    testing::LoggedSim sim(options);
    ASSERT_TRUE(sim.ok());
    const std::optional<network::NetworkPort> port = PortOf(sim.path());
    ASSERT_TRUE(port) << sim.path();
    std::unique_ptr<Line> line = OpenLine(*port, {kQuick.timeout, c.retries});
    ASSERT_TRUE(line);
    const std::optional<Result> r =
        Exchange(line->client(), commands::MeasurementRequest(c.station));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, c.outcome) << DescribeFaults(r->check, Language::Chinese);
    EXPECT_EQ(r->attempts, c.attempts);
    EXPECT_NE(DescribeFaults(r->check, Language::Chinese).find(c.reasonHas), std::string::npos)
        << DescribeFaults(r->check, Language::Chinese);
    EXPECT_EQ(r->exceptionCode, c.exceptionCode);
    // The reply is compared as an RTU frame with its check code for both schemes, since the link
    // hands on Modbus TCP answers in that form too. The station is the first byte, so it follows
    // the case.
    if (c.outcome == Outcome::Reply) {
        EXPECT_EQ(Hex(r->reply), Hex(Framed(std::string(c.station == 2 ? "02" : "01") +
                                            " 03 0A 01 F4 02 58 00 16 00 2D 03 F5")));
    }
}

// The expected length of 15 is a whole RTU frame: station, function, byte count, ten data bytes
// and two check bytes. DeviceServerSplitReplyIsWhole is a Reply after one attempt, so pieces of a
// frame must be joined before they are judged.
INSTANTIATE_TEST_SUITE_P(
    Network, TcpLinkOnSim,
    ::testing::Values(
        SimCase{"GatewayRead", "tcp", {"--address", "1-2"}, 2, 0, Outcome::Reply, 1, ""},
        SimCase{
            "GatewayDropsEveryReply", "tcp", {"--drop-every", "1"}, 1, 2, Outcome::Timeout, 3, ""},
        SimCase{"GatewayOtherTransaction",
                "tcp",
                {"--bad-crc-every", "1"},
                1,
                1,
                Outcome::BadReply,
                2,
                "事务号不符"},
        SimCase{"GatewayOtherUnit",
                "tcp",
                {"--wrong-station-every", "1"},
                1,
                0,
                Outcome::BadReply,
                1,
                "站号不符"},
        SimCase{"GatewayCutReply",
                "tcp",
                {"--short-every", "1"},
                1,
                0,
                Outcome::BadReply,
                1,
                "长度 3，应为 15"},
        SimCase{"GatewayTargetFailed",
                "tcp",
                {"--absent-unit-exception"},
                9,
                1,
                Outcome::Exception,
                1,
                "",
                0x0B},
        SimCase{"GatewaySilentForAbsentUnit", "tcp", {}, 9, 1, Outcome::Timeout, 2, ""},
        SimCase{"DeviceServerRead", "rtu+tcp", {}, 1, 0, Outcome::Reply, 1, ""},
        SimCase{"DeviceServerBadCheckCode",
                "rtu+tcp",
                {"--bad-crc-every", "1"},
                1,
                0,
                Outcome::BadReply,
                1,
                "校验码错误"},
        SimCase{"DeviceServerSplitReplyIsWhole",
                "rtu+tcp",
                {"--split-every", "1"},
                1,
                0,
                Outcome::Reply,
                1,
                ""},
        SimCase{"DeviceServerCutReply",
                "rtu+tcp",
                {"--short-every", "1"},
                1,
                0,
                Outcome::BadReply,
                1,
                "长度 7，应为 15"}),
    [](const auto& info) { return info.param.name; });

// A far end the test scripts: it cuts what arrives into requests (12-byte ADUs or 8-byte RTU
// frames) and answers each as the case says.
class ScriptedPeer {
public:
    using Script = std::function<void(ScriptedPeer&, std::size_t index)>;

    // The sizes are those of a read request: 12 is a six-byte header plus six bytes from unit to
    // count, 8 is the same six plus a two-byte check code. The handlers run from Qt's event loop,
    // so the peer can answer while the test waits in that loop.
    ScriptedPeer(const QHostAddress& host, bool modbusTcp, Script script)
        : requestSize_(modbusTcp ? 12 : 8), script_(std::move(script)) {
        listening_ = server_.listen(host, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            connection_ = server_.nextPendingConnection();
            QObject::connect(connection_, &QTcpSocket::readyRead, [this] { OnReadyRead(); });
        });
    }

    bool listening() const { return listening_; }
    std::uint16_t port() const { return server_.serverPort(); }

    // Needs a connection already accepted, as connection_ is null until then. The flush hands the
    // bytes to the system now, without waiting for the event loop.
    void Send(const std::vector<std::uint8_t>& bytes) {
        connection_->write(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<qint64>(bytes.size()));
        connection_->flush();
    }
    void Close() { connection_->close(); }

    // Every request received, as hex.
    std::vector<std::string> requests;

private:
    void OnReadyRead() {
        const QByteArray bytes = connection_->readAll();
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        // TCP keeps no message borders: one read may hold part of a request or several, so what is
        // short of requestSize_ stays in pending_ for the next read. With size 12, 30 bytes give
        // two requests and leave 6.
        while (pending_.size() >= requestSize_) {
            requests.push_back(Hex({pending_.begin(), pending_.begin() + requestSize_}));
            pending_.erase(pending_.begin(), pending_.begin() + requestSize_);
            // The request is recorded and taken out of pending_ before the script runs, because
            // scripts look up requests[index]. An empty script leaves the request unanswered.
            if (script_) {
                script_(*this, requests.size() - 1);
            }
        }
    }

    QTcpServer server_;
    QTcpSocket* connection_ = nullptr;
    std::size_t requestSize_;
    std::vector<std::uint8_t> pending_;
    Script script_;
    bool listening_ = false;
};

// A reply ADU to a read of five registers under `transaction`, with the first value `lux`.
std::vector<std::uint8_t> ReadReply(std::uint16_t transaction, int lux = 500,
                                    const std::string& header = "00 00 00 0D 01") {
    // High byte first, as Modbus TCP sends it: 2 gives 00 02. The header argument holds what
    // follows the id: protocol, length and unit.
    std::vector<std::uint8_t> adu = {static_cast<std::uint8_t>(transaction >> 8),
                                     static_cast<std::uint8_t>(transaction & 0xFF)};
    // The header is not derived from the data, so a case can state a wrong length or protocol
    // while the rest stays right. lux fills the first register: 9999 becomes 27 0F.
    const std::vector<std::uint8_t> rest =
        Bytes(header + " 03 0A " + Hex({static_cast<std::uint8_t>(lux >> 8)}) + " " +
              Hex({static_cast<std::uint8_t>(lux & 0xFF)}) + " 02 58 00 16 00 2D 03 F5");
    adu.insert(adu.end(), rest.begin(), rest.end());
    return adu;
}

std::uint16_t TransactionOf(const std::string& requestHex) {
    const std::vector<std::uint8_t> b = Bytes(requestHex);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

struct PeerCase {
    std::string name;
    ScriptedPeer::Script script;
    int retries;
    Outcome outcome;
    int attempts;
    std::string reasonHas;
    std::string reply = "";  // Reply: the RTU frame handed on, as hex
    friend void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }
};

class TcpLinkOnScriptedGateway
    : public ::testing::TestWithParam<std::tuple<PeerCase, const char*>> {};

TEST_P(TcpLinkOnScriptedGateway, EndsAsTheScriptSays) {
    const PeerCase& c = std::get<0>(GetParam());
    const std::string host = std::get<1>(GetParam());
    ScriptedPeer peer(QHostAddress(QString::fromStdString(host)), true, c.script);
    ASSERT_TRUE(peer.listening());
    std::unique_ptr<Line> line =
        OpenLine({network::NetworkMode::ModbusTcp, host, peer.port()}, {kQuick.timeout, c.retries});
    ASSERT_TRUE(line);
    const std::optional<Result> r = Exchange(line->client(), commands::MeasurementRequest(1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, c.outcome) << DescribeFaults(r->check, Language::Chinese);
    EXPECT_EQ(r->attempts, c.attempts);
    EXPECT_NE(DescribeFaults(r->check, Language::Chinese).find(c.reasonHas), std::string::npos)
        << DescribeFaults(r->check, Language::Chinese);
    if (c.outcome == Outcome::Reply) {
        EXPECT_EQ(Hex(r->reply), c.reply);
    }
    // Every attempt went out as its own ADU, under a transaction id one up from the last.
    ASSERT_EQ(peer.requests.size(), static_cast<std::size_t>(r->attempts));
    // The first attempt carries 00 01, a retry 00 02. A retry sent under the old id would let a
    // late answer to the first attempt pass as its own.
    for (std::size_t i = 0; i < peer.requests.size(); ++i) {
        EXPECT_EQ(peer.requests[i],
                  Hex({0, static_cast<std::uint8_t>(i + 1)}) + " 00 00 00 06 01 03 00 00 00 05");
    }
}

const std::string kRightReply = Hex(Framed("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5"));

// Takes the id from the request itself, so that the header under test is the one thing that can be
// wrong in the answer.
void AnswerWith(ScriptedPeer& peer, std::size_t index, const std::string& header) {
    peer.Send(ReadReply(TransactionOf(peer.requests[index]), 500, header));
}

INSTANTIATE_TEST_SUITE_P(
    Network, TcpLinkOnScriptedGateway,
    ::testing::
        Combine(::testing::Values(
                    PeerCase{
                        "Answers",
                        [](ScriptedPeer& p, std::size_t i) { AnswerWith(p, i, "00 00 00 0D 01"); },
                        0, Outcome::Reply, 1, "", kRightReply},
                    PeerCase{"OtherTransaction",
                             [](ScriptedPeer& p, std::size_t i) {
                                 // Adding 7 gives ids 8 and 9 for requests 1 and 2. Those ids have
                                 // not been sent yet, so the answers cannot be skipped as late
                                 // ones and must end as BadReply.
                                 p.Send(ReadReply(TransactionOf(p.requests[i]) + 7));
                             },
                             1, Outcome::BadReply, 2, "事务号不符"},
                    PeerCase{
                        "OtherUnit",
                        [](ScriptedPeer& p, std::size_t i) { AnswerWith(p, i, "00 00 00 0D 02"); },
                        0, Outcome::BadReply, 1, "站号不符"},
                    PeerCase{
                        "WrongLengthField",
                        [](ScriptedPeer& p, std::size_t i) { AnswerWith(p, i, "00 00 00 0C 01"); },
                        0, Outcome::BadReply, 1, "长度字段不符"},
                    PeerCase{
                        "ProtocolNotModbus",
                        [](ScriptedPeer& p, std::size_t i) { AnswerWith(p, i, "00 01 00 0D 01"); },
                        0, Outcome::BadReply, 1, "协议号不为 0"},
                    PeerCase{"AcceptsAndNeverAnswers", {}, 2, Outcome::Timeout, 3, ""},
                    PeerCase{
                        "ClosesMidReply",
                        [](ScriptedPeer& p, std::size_t i) {
                            std::vector<std::uint8_t> cut = ReadReply(TransactionOf(p.requests[i]));
                            // Nine bytes are the header, unit, function and byte count, with no
                            // register data. The close then ends the exchange as PortError after
                            // one attempt, though a retry is allowed: a lost connection is not
                            // tried again by the client.
                            cut.resize(9);
                            p.Send(cut);
                            p.Close();
                        },
                        1, Outcome::PortError, 1, ""},
                    PeerCase{"LateReplyToTheFirstAttemptIsSkipped",
                             [](ScriptedPeer& p, std::size_t i) {
                                 // The first attempt is left to time out; its answer comes just
                                 // before the second's, with another reading: that one must not be
                                 // taken.
                                 if (i == 1) {
                                     // Both ADUs go in one Send, the stale one first: id 1 with
                                     // 9999, then id 2 with 500. Taking the first to arrive would
                                     // give 27 0F instead of 01 F4, so the comparison with
                                     // kRightReply tells which one was used.
                                     std::vector<std::uint8_t> both =
                                         ReadReply(TransactionOf(p.requests[0]), 9999);
                                     const std::vector<std::uint8_t> right =
                                         ReadReply(TransactionOf(p.requests[1]), 500);
                                     both.insert(both.end(), right.begin(), right.end());
                                     p.Send(both);
                                 }
                             },
                             1, Outcome::Reply, 2, "", kRightReply}),
                ::testing::Values("127.0.0.1", "::1")),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the address,
        // with its dots or colons, is replaced by a word.
        return std::get<0>(info.param).name +
               (std::string(std::get<1>(info.param)) == "::1" ? "_Ipv6" : "_Ipv4");
    });

// RTU frames carry no transaction id, so a late reply cannot be told from the right one by its
// form. Time tells them apart: bytes that come with no request pending go to the unsolicited
// handler. The peer has no script; the test sends each answer by hand.
TEST(TcpLink, LateRtuReplyIsSetAsideInTheSilenceBeforeTheNextRequest) {
    ScriptedPeer peer(QHostAddress::LocalHost, false, {});
    std::unique_ptr<Line> line =
        OpenLine({network::NetworkMode::RtuOverTcp, "127.0.0.1", peer.port()}, {kQuick.timeout, 0});
    ASSERT_TRUE(line);
    std::vector<std::string> unsolicited;
    line->client().SetUnsolicited([&](std::span<const std::uint8_t> bytes, WallClock::time_point) {
        unsolicited.push_back(Hex({bytes.begin(), bytes.end()}));
    });
    const std::optional<Result> first = Exchange(line->client(), commands::MeasurementRequest(1));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->outcome, Outcome::Timeout);
    // The answer to the first request comes after it was given up.
    const std::vector<std::uint8_t> late = Framed("01 03 0A 27 0F 02 58 00 16 00 2D 03 F5");
    peer.Send(late);
    // The second request must wait until the late bytes have been handed on; sent earlier, it
    // could take them as its answer. They carry 27 0F, 9999, so that mistake would show in the
    // final comparison.
    ASSERT_TRUE(testing::WaitUntil([&] { return !unsolicited.empty(); }, kWait));
    EXPECT_EQ(unsolicited.front(), Hex(late));

    std::optional<Result> second;
    // Submit with a callback, not Exchange, which returns with the result: the answer has to be
    // sent from here while the request is pending. The wait for two requests counts the first,
    // unanswered one, so the reply cannot go out ahead of its request.
    line->client().Submit(commands::MeasurementRequest(1), [&](const Result& r) { second = r; });
    ASSERT_TRUE(testing::WaitUntil([&] { return peer.requests.size() == 2; }, kWait));
    const std::vector<std::uint8_t> right = Framed("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5");
    peer.Send(right);
    ASSERT_TRUE(testing::WaitUntil([&] { return second.has_value(); }, kWait));
    ASSERT_EQ(second->outcome, Outcome::Reply) << DescribeFaults(second->check, Language::Chinese);
    EXPECT_EQ(Hex(second->reply), Hex(right));
}

TEST(TcpLink, RefusedConnectionIsToldWithHostAndPort) {
    // A port nothing listens at: one the system gave out and took back.
    std::uint16_t free = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        free = probe.serverPort();
    }
    for (const char* host : {"127.0.0.1", "::1"}) {
        // Built directly because OpenLine would record the refusal as a test failure, and here the
        // refusal is the expected outcome.
        Line line(std::make_unique<TcpLink>(
                      network::NetworkPort{network::NetworkMode::ModbusTcp, host, free}, 9600),
                  kQuick);
        const std::optional<LinkFailure> outcome = OpenOutcome(line);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->fault, LinkFault::Refused) << outcome->message;
        EXPECT_EQ(outcome->link,
                  network::NetworkPortText({network::NetworkMode::ModbusTcp, host, free}));
        EXPECT_FALSE(outcome->message.empty());
        // A request on a line that is not open fails at once as a lost line.
        const std::optional<Result> r = Exchange(line.client(), commands::MeasurementRequest(1));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->outcome, Outcome::PortError);
    }
}

TEST(TcpLink, PeerClosingIsALossAndOpenConnectsAgain) {
    ScriptedPeer peer(QHostAddress::LocalHost, true,
                      [](ScriptedPeer& p, std::size_t i) { AnswerWith(p, i, "00 00 00 0D 01"); });
    auto link = std::make_unique<TcpLink>(
        network::NetworkPort{network::NetworkMode::ModbusTcp, "127.0.0.1", peer.port()}, 9600);
    // Taken before the move: the unique_ptr changes hands but the object stays where it is, so tcp
    // remains valid while line lives.
    const TcpLink& tcp = *link;
    Line line(std::move(link), kQuick);
    ASSERT_FALSE(OpenOutcome(line)->failed());
    ASSERT_TRUE(Exchange(line.client(), commands::MeasurementRequest(1))->ok());
    peer.Close();
    // The loss is noticed from the event loop, not when Close returns, so it is waited for; a
    // request made sooner could meet a link still open.
    ASSERT_TRUE(testing::WaitUntil([&] { return !tcp.IsOpen(); }, kWait));
    const std::optional<Result> meanwhile =
        Exchange(line.client(), commands::MeasurementRequest(1));
    ASSERT_TRUE(meanwhile);
    EXPECT_EQ(meanwhile->outcome, Outcome::PortError);
    // Opened again as the bridge does after its pause: a new connection, ids from 1 again.
    ASSERT_FALSE(OpenOutcome(line)->failed());
    ASSERT_TRUE(Exchange(line.client(), commands::MeasurementRequest(1))->ok());
    // Two requests, not three: the one made while the link was down failed without reaching the
    // peer. A count of ids kept across connections would give the second one 00 02.
    ASSERT_EQ(peer.requests.size(), 2U);
    EXPECT_EQ(peer.requests[1], "00 01 00 00 00 06 01 03 00 00 00 05");
}

}  // namespace
}  // namespace kt7604::transport
