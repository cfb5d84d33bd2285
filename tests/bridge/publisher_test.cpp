// The publisher in this process against a real mosquitto: a reading leaves its queue only when
// the broker has acknowledged it, and a message that the library or the broker refuses is
// dropped instead of holding up the readings behind it.

#include "bridge/publisher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bridge/spool_file.h"
#include "tests/support/mqtt_peers.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace kt7604::bridge {
namespace {

using namespace std::chrono_literals;
using testing::kArrives;

// One station (address 1, topic level "1") on each of these lines.
BridgeConfig ConfigFor(int port, const std::vector<std::string>& lines,
                       const std::filesystem::path& spoolDir = {}) {
    BridgeConfig c;
    c.broker.port = port;
    c.broker.clientId = "publisher-under-test";
    c.broker.discovery = false;
    c.broker.queueLimit = 1000;
    c.broker.keepaliveS = 5;
    c.broker.reconnectMin = 50ms;
    c.broker.reconnectMax = 200ms;
    c.broker.spool = !spoolDir.empty();
    c.broker.spoolDir = spoolDir.string();
    for (const std::string& name : lines) {
        LineConfig l;
        l.name = name;
        l.port = "/dev/null";
        StationConfig s;
        s.address = 1;
        s.topic = "1";
        l.stations.push_back(s);
        c.lines.push_back(l);
    }
    return c;
}

sensor::Reading ReadingOf(int lux) {
    sensor::Reading r;
    r.time = sensor::Clock::now();
    r.station = 1;
    // Illuminance carries the mark that tells the readings apart.
    r.measurement.values = {static_cast<std::uint16_t>(lux), 415, 215, 450, 1013};
    return r;
}

// The marks of the readings on `topic` as the subscriber received them, once `count` came.
std::vector<int> MarksOn(testing::Subscriber& sub, const std::string& topic, std::size_t count) {
    sub.WaitFor([&](const auto& all) { return testing::Payloads(all, topic).size() >= count; },
                kArrives);
    std::vector<int> marks;
    for (const std::string& p : testing::Payloads(sub.Messages(), topic)) {
        marks.push_back(nlohmann::json::parse(p)["illuminance_lx"].get<int>());
    }
    return marks;
}

class PublisherAgainstMosquitto : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(broker.Start()) << broker.log(); }

    // Starts `publisher` and waits until it is connected.
    void Connect(Publisher& publisher) {
        std::string error;
        ASSERT_TRUE(publisher.Setup(error)) << error;
        publisher.Start();
        ASSERT_TRUE(testing::WaitUntil([&] { return publisher.connected(); }, kArrives))
            << logText.str();
    }

    testing::TempDir dir;
    testing::Broker broker{dir.path()};
    std::ostringstream logText;
    EventLog log{logText, false};
};

TEST_F(PublisherAgainstMosquitto, AReadingHandedOverIsHeldUntilTheBrokerAcknowledgesIt) {
    testing::Subscriber sub(broker.port(), "watch-acknowledged");
    ASSERT_TRUE(sub.Connected(kArrives));
    const BridgeConfig config = ConfigFor(broker.port(), {"hall"}, dir.path() / "spool");
    Publisher publisher(config, "", log);
    Connect(publisher);
    const std::filesystem::path spoolFile = SpoolPath(dir.path() / "spool", "kt7604");

    // Handed over on a connection whose answers are not read until the loop runs again.
    publisher.Reading(0, 0, ReadingOf(101));
    EXPECT_EQ(publisher.queue().inFlight(), 1U) << "it was not handed over";
    EXPECT_EQ(publisher.queue().size(), 1U) << "forgotten at hand-over";
    ASSERT_TRUE(testing::WaitUntil([&] { return publisher.queue().empty(); }, kArrives));
    EXPECT_EQ(publisher.queue().delivered(), 1U);

    // A broker that takes the message and answers nothing for a while.
    ASSERT_TRUE(broker.Pause());
    publisher.Reading(0, 0, ReadingOf(102));
    publisher.Reading(0, 0, ReadingOf(103));
    EXPECT_EQ(publisher.queue().inFlight(), 2U);
    // Held over saves of the spool too: the unacknowledged readings reach the file.
    ASSERT_TRUE(testing::WaitUntil(
        [&] { return std::filesystem::file_size(spoolFile) > SpoolFile::kEmptyBytes; }, kArrives));
    testing::RunEventLoopFor(300ms);
    EXPECT_EQ(publisher.queue().size(), 2U);
    EXPECT_EQ(publisher.queue().delivered(), 1U);

    ASSERT_TRUE(broker.Resume());
    ASSERT_TRUE(testing::WaitUntil([&] { return publisher.queue().empty(); }, kArrives));
    EXPECT_EQ(publisher.queue().delivered(), 3U);
    // Gone from the spool at its next save.
    EXPECT_TRUE(testing::WaitUntil(
        [&] { return std::filesystem::file_size(spoolFile) == SpoolFile::kEmptyBytes; }, kArrives));
    EXPECT_EQ(MarksOn(sub, "kt7604/hall/1/state", 3), (std::vector<int>{101, 102, 103}));
    EXPECT_EQ(publisher.Stop(1000ms), 0U);
}

// Line names no broker takes in a topic: libmosquitto refuses the message, or (a NUL) would
// cut the topic short and send it elsewhere.
struct RefusedTopic {
    const char* label;
    std::string line;
};

class LibraryRefusal : public PublisherAgainstMosquitto,
                       public ::testing::WithParamInterface<RefusedTopic> {};

TEST_P(LibraryRefusal, TheRefusedReadingIsDroppedCountedAndLoggedAndTheNextOneGoesOut) {
    testing::Subscriber sub(broker.port(), std::string("watch-refused-") + GetParam().label);
    ASSERT_TRUE(sub.Connected(kArrives));
    const BridgeConfig config = ConfigFor(broker.port(), {GetParam().line, "good"});
    Publisher publisher(config, "", log);
    Connect(publisher);
    publisher.Reading(0, 0, ReadingOf(1));
    publisher.Reading(1, 0, ReadingOf(2));
    ASSERT_TRUE(sub.WaitFor(
        [](const auto& all) { return !testing::Payloads(all, "kt7604/good/1/state").empty(); },
        kArrives))
        << logText.str();
    EXPECT_TRUE(testing::WaitUntil([&] { return publisher.queue().empty(); }, kArrives));
    EXPECT_EQ(publisher.queue().refused(), 1U);
    EXPECT_EQ(publisher.queue().delivered(), 1U);
    EXPECT_NE(logText.str().find("is refused"), std::string::npos) << logText.str();
    // Nothing of the refused line anywhere, not even under a topic cut short.
    for (const testing::Received& r : sub.Messages()) {
        EXPECT_EQ(r.topic.find("kt7604/ha"), std::string::npos) << r.topic;
    }
    EXPECT_EQ(publisher.Stop(1000ms), 1U) << "the refused one is lost";
}

INSTANTIATE_TEST_SUITE_P(Topics, LibraryRefusal,
                         ::testing::Values(RefusedTopic{"Plus", "ha+ll"},
                                           RefusedTopic{"Hash", "ha#ll"},
                                           RefusedTopic{"Nul", std::string("ha\0ll", 5)},
                                           RefusedTopic{"NotUtf8", "ha\xff\xfell"}),
                         [](const ::testing::TestParamInfo<RefusedTopic>& info) {
                             return std::string(info.param.label);
                         });

TEST(PublisherAgainstAStrictBroker, AReadingTheBrokerClosesTheConnectionOnIsDroppedAndTheRestGo) {
    // A broker that closes the connection of a client sending a packet over 300 bytes: a
    // reading on a 200-character line name is one, the others are half that.
    testing::TempDir dir;
    testing::Broker broker(dir.path(), {"max_packet_size 300"});
    ASSERT_TRUE(broker.Start()) << broker.log();
    testing::Subscriber sub(broker.port(), "watch-strict");
    ASSERT_TRUE(sub.Connected(kArrives));
    std::ostringstream logText;
    EventLog log(logText, false);
    const std::string longName(200, 'x');
    const BridgeConfig config = ConfigFor(broker.port(), {longName, "good"});
    Publisher publisher(config, "", log);
    std::string error;
    ASSERT_TRUE(publisher.Setup(error)) << error;
    publisher.Start();
    ASSERT_TRUE(testing::WaitUntil([&] { return publisher.connected(); }, kArrives));

    publisher.Reading(1, 0, ReadingOf(1));
    publisher.Reading(0, 0, ReadingOf(2));
    publisher.Reading(1, 0, ReadingOf(3));
    publisher.Reading(1, 0, ReadingOf(4));
    ASSERT_TRUE(testing::WaitUntil([&] { return publisher.queue().empty(); }, kArrives))
        << logText.str();
    EXPECT_EQ(publisher.queue().refused(), 1U);
    std::vector<int> lux = MarksOn(sub, "kt7604/good/1/state", 3);
    // QoS 1 may bring one twice across the reconnections; none is missing or out of order.
    lux.erase(std::unique(lux.begin(), lux.end()), lux.end());
    EXPECT_EQ(lux, (std::vector<int>{1, 3, 4}));
    EXPECT_NE(logText.str().find("closed the connection each time the reading on kt7604/" +
                                 longName + "/1/state was sent alone"),
              std::string::npos)
        << logText.str();
    EXPECT_EQ(publisher.Stop(1000ms), 1U);
}

// A TLS file that went missing after the configuration was checked: set-up names it, not
// libmosquitto's "invalid function arguments".
TEST(PublisherSetup, NamesTheTlsFileItCannotRead) {
    testing::TempDir dir;
    const std::filesystem::path ca = dir.path() / "ca.crt";
    std::ofstream(ca) << "x\n";
    struct Case {
        std::string cert;
        std::string says;
    };
    const std::string absent = (dir.path() / "gone.crt").string();
    for (const Case& c : {Case{absent, "the client certificate " + absent},
                          Case{"", "the CA file " + (dir.path() / "none.crt").string()}}) {
        BridgeConfig config = ConfigFor(1883, {"hall"});
        config.broker.tlsCaFile = c.cert.empty() ? (dir.path() / "none.crt").string() : ca.string();
        config.broker.tlsCertFile = c.cert.empty() ? std::string() : c.cert;
        config.broker.tlsKeyFile = c.cert.empty() ? std::string() : ca.string();
        std::ostringstream logText;
        EventLog log(logText, false);
        Publisher publisher(config, "", log);
        std::string error;
        EXPECT_FALSE(publisher.Setup(error));
        EXPECT_NE(error.find("TLS: " + c.says + " (No such file or directory) cannot be read"),
                  std::string::npos)
            << error;
        EXPECT_EQ(error.find("Invalid function arguments"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kt7604::bridge
