// The line poller's account of its stations, each change observed when it must happen: a
// station online with its first answer and not before, offline when its last attempt runs out
// and not at the first one, back with its next answer; every station offline when the line is
// lost, and none online again merely because the line is reopened. And the pause before it
// reconnects to a gateway that drops its connections: growing while no reply came over one,
// the first again after a reply.

#include "bridge/line_poller.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/modbus_frames.h"
#include "tests/support/pty_pair.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace kt7604::bridge {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kTimeout{80};
constexpr std::chrono::milliseconds kDeadline{5000};

struct Event {
    enum Kind { Online, Offline, Reading } kind;
    std::size_t station;
    Steady::time_point at;
};

class RecordingSink : public ReadingSink {
public:
    void Reading(std::size_t, std::size_t station, const sensor::Reading&) override {
        events.push_back({Event::Reading, station, Steady::now()});
    }
    void Availability(std::size_t, std::size_t station, bool online) override {
        events.push_back({online ? Event::Online : Event::Offline, station, Steady::now()});
    }
    void Parameter(std::size_t, std::size_t, int row, std::uint16_t value) override {
        rows.emplace_back(row, value);
    }
    void CommandDone(std::size_t, std::size_t, const CommandResult& result) override {
        results.push_back(result);
    }
    // The kinds of the events from `from` on.
    std::vector<Event::Kind> KindsSince(std::size_t from) const {
        std::vector<Event::Kind> out;
        for (std::size_t i = from; i < events.size(); ++i) {
            out.push_back(events[i].kind);
        }
        return out;
    }
    std::vector<Event> events;
    std::vector<std::pair<int, std::uint16_t>> rows;
    std::vector<CommandResult> results;
};

const std::vector<std::uint8_t> kRequest = testing::Framed("01 03 00 00 00 05");
const std::vector<std::uint8_t> kReply = testing::Framed("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5");

class LinePollerStation : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_symlink(pty->DevicePath(), link);
        config.name = "hall";
        config.port = link.string();
        config.timeout = kTimeout;
        config.retries = 1;
        config.backoffMax = 400ms;
        config.reopenMax = 200ms;
        StationConfig s;
        s.address = 1;
        s.topic = "1";
        s.interval = 300ms;
        // Offline at the first poll left unanswered, unless a case says otherwise.
        config.offlineAfter = 1;
        Configure(config, s);
        config.stations.push_back(s);
        poller = std::make_unique<LinePoller>(config, 0, sink, log);
        poller->Start();
    }

    virtual void Configure(LineConfig&, StationConfig&) {}

    // The next `size` bytes the poller sends, as they come within the deadline.
    std::vector<std::uint8_t> Next(std::size_t size) {
        std::vector<std::uint8_t> got;
        testing::WaitUntil(
            [&] {
                for (std::uint8_t b : pty->ReadAvailable()) {
                    got.push_back(b);
                }
                return got.size() >= size;
            },
            kDeadline);
        return got;
    }

    // Waits for the next request on the far side; the moment it arrived, or nothing.
    std::optional<Steady::time_point> NextRequest() {
        std::vector<std::uint8_t> got;
        const bool came = testing::WaitUntil(
            [&] {
                for (std::uint8_t b : pty->ReadAvailable()) {
                    got.push_back(b);
                }
                return got.size() >= kRequest.size();
            },
            kDeadline);
        if (!came) {
            return std::nullopt;
        }
        EXPECT_EQ(got, kRequest);
        return Steady::now();
    }

    bool WaitEvents(std::size_t count) {
        return testing::WaitUntil([&] { return sink.events.size() >= count; }, kDeadline);
    }

    // Answers the next request and waits for what it brings: online (when it was not) and the
    // reading.
    void AnswerNext() {
        ASSERT_TRUE(NextRequest()) << logText.str();
        const std::size_t before = sink.events.size();
        ASSERT_TRUE(pty->Write(kReply));
        ASSERT_TRUE(testing::WaitUntil(
            [&] {
                return !sink.events.empty() && sink.events.back().kind == Event::Reading &&
                       sink.events.size() > before;
            },
            kDeadline));
    }

    testing::TempDir dir;
    std::filesystem::path link = dir.path() / "hall";
    std::unique_ptr<testing::PtyPair> pty = std::make_unique<testing::PtyPair>();
    LineConfig config;
    RecordingSink sink;
    std::ostringstream logText;
    EventLog log{logText, false};
    std::unique_ptr<LinePoller> poller;
};

TEST_F(LinePollerStation, ComesOnlineWithItsFirstAnswerAndNotBefore) {
    ASSERT_TRUE(NextRequest()) << logText.str();
    EXPECT_TRUE(sink.events.empty()) << "said before the station answered";
    ASSERT_TRUE(pty->Write(kReply));
    ASSERT_TRUE(WaitEvents(2));
    EXPECT_EQ(sink.KindsSince(0), (std::vector<Event::Kind>{Event::Online, Event::Reading}));
    // At the answer itself: the station's next turn has not come yet.
    EXPECT_TRUE(pty->ReadAvailable().empty());
}

TEST_F(LinePollerStation, GoesOfflineWhenItsLastAttemptRunsOutAndComesBackWithItsNextAnswer) {
    AnswerNext();
    const std::size_t online = sink.events.size();

    // Silent: the first attempt unanswered, then the retry.
    ASSERT_TRUE(NextRequest());
    const std::optional<Steady::time_point> retry = NextRequest();
    ASSERT_TRUE(retry);
    EXPECT_EQ(sink.events.size(), online) << "offline at the first attempt, with one retry left";
    ASSERT_TRUE(WaitEvents(online + 1));
    EXPECT_EQ(sink.events[online].kind, Event::Offline);
    EXPECT_GE(sink.events[online].at - *retry, kTimeout / 2) << "before the retry's wait ran out";
    // Said once: the attempts after it are not news.
    ASSERT_TRUE(NextRequest());
    ASSERT_TRUE(NextRequest());
    EXPECT_EQ(sink.events.size(), online + 1);

    // Back: its next answer brings it online, then its reading.
    const std::size_t offline = sink.events.size();
    AnswerNext();
    EXPECT_EQ(sink.KindsSince(offline), (std::vector<Event::Kind>{Event::Online, Event::Reading}));
}

TEST_F(LinePollerStation, IsOfflineWhenItsLineIsLostAndOnlineOnlyWhenItAnswersOnTheReopenedLine) {
    AnswerNext();
    const std::size_t online = sink.events.size();

    // The adapter pulled: the line's next exchange finds it gone.
    pty->CloseFar();
    ASSERT_TRUE(WaitEvents(online + 1)) << logText.str();
    EXPECT_EQ(sink.KindsSince(online), (std::vector<Event::Kind>{Event::Offline}));
    EXPECT_NE(logText.str().find("line hall: lost"), std::string::npos) << logText.str();

    // Plugged in again behind the same name: reopened, asked, but online only once answered.
    pty = std::make_unique<testing::PtyPair>();
    std::filesystem::remove(link);
    std::filesystem::create_symlink(pty->DevicePath(), link);
    ASSERT_TRUE(NextRequest()) << logText.str();
    EXPECT_EQ(sink.events.size(), online + 1) << "online before it answered";
    ASSERT_TRUE(pty->Write(kReply));
    ASSERT_TRUE(WaitEvents(online + 3));
    EXPECT_EQ(sink.KindsSince(online),
              (std::vector<Event::Kind>{Event::Offline, Event::Online, Event::Reading}));
}

// offline_after = 3 and no retries: a lost answer now and then is no outage.
class LinePollerLossyStation : public LinePollerStation {
protected:
    void Configure(LineConfig& c, StationConfig&) override {
        c.retries = 0;
        c.offlineAfter = 3;
    }

    // Lets the next request go unanswered, and waits for the one after it.
    void DropNext() { ASSERT_TRUE(NextRequest()) << logText.str(); }
};

TEST_F(LinePollerLossyStation, OneRequestInFourLostNeverTakesItOffline) {
    AnswerNext();
    const std::size_t online = sink.events.size();
    for (int round = 0; round < 3; ++round) {
        DropNext();
        AnswerNext();
        AnswerNext();
        AnswerNext();
    }
    for (std::size_t i = online; i < sink.events.size(); ++i) {
        EXPECT_EQ(sink.events[i].kind, Event::Reading) << "availability changed at event " << i;
    }
    EXPECT_EQ(sink.events.size(), online + 9);
}

TEST_F(LinePollerLossyStation, GoesOfflineAtTheThirdUnansweredPollNotTheSecondAndBackAtItsAnswer) {
    AnswerNext();
    const std::size_t online = sink.events.size();
    DropNext();
    // The second poll comes at its turn, one interval on: the first loss is no failure.
    const std::optional<Steady::time_point> second = NextRequest();
    ASSERT_TRUE(second);
    const std::optional<Steady::time_point> third = NextRequest();
    ASSERT_TRUE(third);
    EXPECT_GE(*third - *second, 300ms - 30ms) << "not at its interval";
    EXPECT_EQ(sink.events.size(), online) << "offline before the third poll went unanswered";
    ASSERT_TRUE(WaitEvents(online + 1));
    EXPECT_EQ(sink.events[online].kind, Event::Offline);
    EXPECT_GE(sink.events[online].at - *third, kTimeout / 2) << "before the third's wait ran out";
    const std::size_t offline = sink.events.size();
    AnswerNext();
    EXPECT_EQ(sink.KindsSince(offline), (std::vector<Event::Kind>{Event::Online, Event::Reading}));
}

// A station with a writable row: its rows read at the line's opening, a command that waits for
// the poll in flight, and a later command for the same row that takes the waiting one's place.
class LinePollerWritable : public LinePollerStation {
protected:
    void Configure(LineConfig& line, StationConfig& station) override {
        // Room for the test to answer before a retry.
        line.timeout = 2000ms;
        station.writable = {2};
    }
};

const std::vector<std::uint8_t> kRowsRequest = testing::Framed("01 03 00 05 00 08");

TEST_F(LinePollerWritable, ACommandGoesBetweenPollsAndALaterOneForTheSameRowReplacesIt) {
    EXPECT_EQ(Next(8), kRowsRequest) << "the rows first, at the line's opening";
    ASSERT_TRUE(
        pty->Write(testing::Framed("01 03 10 27 10 00 01 00 0A 01 F4 01 F4 01 F4 01 F4 01 F4")));
    EXPECT_EQ(Next(8), kRequest);
    ASSERT_EQ(sink.rows.size(), 8U);
    EXPECT_EQ(sink.rows[0], (std::pair<int, std::uint16_t>{0, 10000}));
    EXPECT_EQ(sink.rows[2], (std::pair<int, std::uint16_t>{2, 10}));

    // Two commands for row 2 while the poll waits for its reply.
    poller->Command(0, 2, 30, "30");
    poller->Command(0, 2, 31, "31");
    ASSERT_EQ(sink.results.size(), 1U) << "the first replaced at once";
    EXPECT_FALSE(sink.results[0].ok);
    EXPECT_EQ(sink.results[0].asked, "30");
    EXPECT_NE(sink.results[0].reason.find("replaced by a later command (31)"), std::string::npos)
        << sink.results[0].reason;
    EXPECT_TRUE(pty->ReadAvailable().empty()) << "nothing beside the poll in flight";

    ASSERT_TRUE(pty->Write(kReply));
    const std::vector<std::uint8_t> write = Next(8);
    EXPECT_EQ(write, testing::Framed("01 06 0A 07 00 1F")) << "after the poll's reply";
    ASSERT_TRUE(pty->Write(write));
    EXPECT_EQ(Next(8), testing::Framed("01 03 00 07 00 01")) << "the read-back";
    EXPECT_EQ(sink.results.size(), 1U) << "done before it was read back";
    ASSERT_TRUE(pty->Write(testing::Framed("01 03 02 00 1F")));
    EXPECT_EQ(Next(8), kRowsRequest) << "every row again after the write";
    ASSERT_EQ(sink.results.size(), 2U);
    EXPECT_TRUE(sink.results[1].ok) << sink.results[1].reason;
    EXPECT_EQ(sink.results[1].asked, "31");
    EXPECT_EQ(sink.results[1].readBack, "31");
    EXPECT_EQ(sink.rows.back(), (std::pair<int, std::uint16_t>{2, 31}));
}

// A gateway on loopback that takes every connection and drops it at once, except the one it
// is told to pass on: that one it joins to a station behind it until the station's first reply
// has gone back, then drops. Pumped from the test's wait, on the same loop as the poller.
class DroppingGateway {
public:
    DroppingGateway() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in addr = Loopback(0);
        socklen_t size = sizeof addr;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) == 0) {
            port_ = ntohs(addr.sin_port);
        }
    }
    DroppingGateway(const DroppingGateway&) = delete;
    DroppingGateway& operator=(const DroppingGateway&) = delete;
    ~DroppingGateway() {
        Drop();
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    bool ok() const { return port_ > 0; }
    std::string port() const { return "rtu+tcp://127.0.0.1:" + std::to_string(port_); }
    // The connection with this number (0 the first) is joined to the station at `stationPort`
    // on loopback until `replySize` bytes came back from it.
    void PassOn(std::size_t number, int stationPort, std::size_t replySize) {
        passOn_ = number;
        stationPort_ = stationPort;
        replySize_ = replySize;
    }

    // Takes what has come: new connections (each accepted noted at once) and the bytes both
    // ways on the one passed on.
    void Pump() {
        for (int c; (c = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
            if (accepted.size() == passOn_ && held_ < 0) {
                held_ = c;
                station_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_in to = Loopback(stationPort_);
                if (::connect(station_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
                    Drop();
                }
            } else {
                ::close(c);
            }
            accepted.push_back(Steady::now());
        }
        if (held_ < 0) {
            return;
        }
        Forward(held_, station_, MSG_DONTWAIT);
        passedBack += Forward(station_, held_, MSG_DONTWAIT);
        if (passedBack >= replySize_) {
            Drop();
        }
    }

    std::vector<Steady::time_point> accepted;
    std::size_t passedBack = 0;  // bytes of the station's replies passed back

private:
    static sockaddr_in Loopback(int port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        return addr;
    }
    // What `from` holds now, written to `to`; how many bytes.
    static std::size_t Forward(int from, int to, int flags) {
        std::size_t total = 0;
        std::uint8_t buffer[256];
        for (ssize_t n; (n = ::recv(from, buffer, sizeof buffer, flags)) > 0;) {
            if (::send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n) {
                total += static_cast<std::size_t>(n);
            }
        }
        return total;
    }
    void Drop() {
        for (int* fd : {&held_, &station_}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    int fd_ = -1;
    int held_ = -1;
    int station_ = -1;
    int port_ = 0;
    std::size_t passOn_ = static_cast<std::size_t>(-1);
    int stationPort_ = 0;
    std::size_t replySize_ = 0;
};

constexpr std::chrono::milliseconds kFirstReopen{250};  // the poller's first reopening pause
constexpr std::chrono::milliseconds kReopenCap{1000};
// What a loaded machine may add to a pause: the connect, the request, the loss noticed.
constexpr std::chrono::milliseconds kSlack{400};
// A pause at the cap lasts from three quarters of it (the random shortening) to all of it; the
// step below lasts half the cap at most. The gateway sees each connection when the test next
// looks, which may be late for one and early for the next, so a pause is taken as the cap's
// from halfway between those two bounds on.
constexpr std::chrono::milliseconds kAtTheCap{(kReopenCap * 3 / 4 + kReopenCap / 2) / 2};

class LinePollerGateway : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gateway.ok());
        config.name = "yard";
        config.port = gateway.port();
        config.timeout = 500ms;
        config.retries = 0;
        config.reopenMax = kReopenCap;
        config.connectTimeout = 1000ms;
        StationConfig s;
        s.address = 1;
        s.topic = "1";
        s.interval = 50ms;
        config.stations.push_back(s);
    }

    void Start() {
        poller = std::make_unique<LinePoller>(config, 0, sink, log);
        poller->Start();
    }

    bool WaitConnections(std::size_t count) {
        return testing::WaitUntil(
            [&] {
                gateway.Pump();
                return gateway.accepted.size() >= count;
            },
            10s);
    }

    Steady::duration Gap(std::size_t i) const {
        return gateway.accepted[i + 1] - gateway.accepted[i];
    }

    DroppingGateway gateway;
    LineConfig config;
    RecordingSink sink;
    std::ostringstream logText;
    EventLog log{logText, false};
    std::unique_ptr<LinePoller> poller;
};

TEST_F(LinePollerGateway, AConnectionDroppedBeforeAnyReplyLengthensThePauseUpToTheCap) {
    Start();
    ASSERT_TRUE(WaitConnections(6)) << logText.str();
    // Nominal pauses 250, 500, 1000, 1000, 1000 ms, each less up to a quarter at random.
    EXPECT_GE(Gap(2), Gap(0) * 3 / 2) << logText.str();
    EXPECT_GE(Gap(1), kFirstReopen * 3 / 2 * 3 / 4);
    for (std::size_t i = 0; i + 1 < gateway.accepted.size(); ++i) {
        EXPECT_LE(Gap(i), kReopenCap + kSlack) << "gap " << i;
    }
    EXPECT_GE(Gap(4), kAtTheCap) << "the pause fell back below the cap";
}

TEST_F(LinePollerGateway, AReplyOnTheConnectionMakesTheNextPauseTheFirstAgain) {
    // A simulated station behind the gateway, which says first where it listens.
    testing::ChildProcess station({KT7604_SIM_PATH, "--listen", "rtu+tcp://127.0.0.1:0"});
    const std::optional<std::string> where = station.ReadLine(kDeadline);
    ASSERT_TRUE(where) << station.err();
    const int stationPort = std::stoi(where->substr(where->rfind(':') + 1));
    // Three dropped (pauses 250, 500, 1000 ms nominal), the fourth passed on until the station
    // answered, then dropped.
    gateway.PassOn(3, stationPort, kReply.size());
    Start();
    ASSERT_TRUE(WaitConnections(5)) << logText.str();
    ASSERT_GE(gateway.passedBack, kReply.size()) << logText.str();
    EXPECT_NE(logText.str().find("online"), std::string::npos) << logText.str();
    EXPECT_GE(Gap(2), kAtTheCap) << logText.str();
    // After the good reply: the first pause, not the cap.
    EXPECT_LE(Gap(3), kFirstReopen + kSlack) << logText.str();
    EXPECT_LT(Gap(3), Gap(2) * 3 / 4);
}

}  // namespace
}  // namespace kt7604::bridge
