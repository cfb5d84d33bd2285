// Home Assistant discovery of the built kt7604-bridge on a real mosquitto: entities of
// stations taken out of the file removed at the next start (another site's left alone), and a
// flood of Home Assistant's online announcements answered once.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/mqtt_peers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

const std::string kQuantities[] = {"illuminance_lx", "co2_ppm", "temperature_c", "humidity_rh",
                                   "pressure_hpa"};

// The five discovery topics of station `address` on line `line` of the bridge of `site`.
std::vector<std::string> ConfigTopics(const std::string& site, const std::string& line,
                                      int address) {
    std::vector<std::string> out;
    for (const std::string& q : kQuantities) {
        out.push_back("homeassistant/sensor/" + site + "_" + line + "_" + std::to_string(address) +
                      "_" + q + "/config");
    }
    return out;
}

class BridgeDiscovery : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(broker.Start()) << broker.log(); }

    // A simulated bus of `addresses` behind the link `name`.
    void Bus(const std::string& name, const std::string& addresses) {
        sims.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
            KT7604_SIM_PATH, "--link", (dir.path() / name).string(), "--address", addresses}));
        ASSERT_TRUE(sims.back()->ReadLine(kArrives)) << "no simulator";
    }

    std::string Config(const std::string& file, const std::string& prefix, const std::string& bus,
                       const std::vector<int>& addresses) {
        std::ostringstream out;
        out << "[broker]\nport = " << broker.port() << "\ntopic_prefix = \"" << prefix
            << "\"\nreconnect_min_ms = 50\nreconnect_max_ms = 300\n[[line]]\nname = \"hall\"\n"
            << "port = \"" << (dir.path() / bus).string() << "\"\ntimeout_ms = 60\n";
        for (int a : addresses) {
            out << "[[line.station]]\naddress = " << a << "\ninterval_ms = 200\n";
        }
        const std::filesystem::path path = dir.path() / file;
        std::ofstream(path) << out.str();
        return path.string();
    }

    // Waits until every topic of `topics` has a message on `sub` that satisfies `holds`.
    static bool WaitAll(Subscriber& sub, const std::vector<std::string>& topics,
                        const std::function<bool(const Received&)>& holds,
                        const std::function<void()>& pump) {
        return sub.WaitFor(
            [&](const std::vector<Received>& all) {
                return std::all_of(topics.begin(), topics.end(), [&](const std::string& t) {
                    return std::any_of(all.begin(), all.end(),
                                       [&](const Received& r) { return r.topic == t && holds(r); });
                });
            },
            kArrives, pump);
    }

    // What the broker keeps retained now under `pattern`'s topics: a new subscriber's view,
    // complete once a marker it publishes after subscribing comes back.
    std::map<std::string, std::string> Retained(const std::string& id) {
        Subscriber late(broker.port(), id);
        EXPECT_TRUE(late.Connected(kArrives));
        const std::string marker = "test/" + id + "/marker";
        EXPECT_TRUE(late.Publish(marker, "end"));
        EXPECT_TRUE(late.WaitFor(
            [&](const std::vector<Received>& all) { return !Payloads(all, marker).empty(); },
            kArrives));
        std::map<std::string, std::string> out;
        for (const Received& r : late.Messages()) {
            if (r.retained) {
                out[r.topic] = r.payload;
            }
        }
        return out;
    }

    TempDir dir;
    // The bridges' spools stay in the test's own directory, never in the user's state folder
    // where a parallel test would find them.
    ScopedEnv stateDirectory{"STATE_DIRECTORY", (dir.path() / "state").string()};
    Broker broker{dir.path()};
    std::vector<std::unique_ptr<ChildProcess>> sims;
};

const auto kFilled = [](const Received& r) { return !r.payload.empty(); };
const auto kEmptied = [](const Received& r) { return r.payload.empty(); };

TEST_F(BridgeDiscovery, AStationTakenOutOfTheFileLeavesNoEntityAndAnotherSiteKeepsItsOwn) {
    Bus("hall", "1-3");
    Bus("annex", "1");
    Subscriber sub(broker.port(), "watch-ghosts");
    ASSERT_TRUE(sub.Connected(kArrives));

    // Another site's bridge on the same broker, with a line of the same name and a station of
    // the same address.
    ChildProcess annex(
        {KT7604_BRIDGE_PATH, "--config", Config("annex.toml", "annex", "annex", {1})});
    const auto pumpAnnex = [&] { annex.CollectAvailable(); };
    ASSERT_TRUE(WaitAll(sub, ConfigTopics("annex", "hall", 1), kFilled, pumpAnnex)) << annex.err();

    std::vector<std::string> first;
    for (int a : {1, 2, 3}) {
        const std::vector<std::string> t = ConfigTopics("kt7604", "hall", a);
        first.insert(first.end(), t.begin(), t.end());
    }
    {
        ChildProcess bridge(
            {KT7604_BRIDGE_PATH, "--config", Config("three.toml", "kt7604", "hall", {1, 2, 3})});
        const auto pump = [&] { bridge.CollectAvailable(); };
        ASSERT_TRUE(WaitAll(sub, first, kFilled, pump)) << bridge.err();
        ASSERT_TRUE(WaitAll(sub, {"kt7604/hall/3/availability"}, kFilled, pump)) << bridge.err();
        ASSERT_TRUE(bridge.Signal(SIGTERM));
        ASSERT_TRUE(bridge.Wait(kArrives));
    }
    const std::map<std::string, std::string> annexBefore = Retained("before");
    for (const std::string& t : ConfigTopics("annex", "hall", 1)) {
        ASSERT_TRUE(annexBefore.contains(t)) << t;
    }

    ChildProcess bridge(
        {KT7604_BRIDGE_PATH, "--config", Config("two.toml", "kt7604", "hall", {1, 2})});
    const auto pump = [&] { bridge.CollectAvailable(); };
    std::vector<std::string> gone = ConfigTopics("kt7604", "hall", 3);
    gone.push_back("kt7604/hall/3/availability");
    ASSERT_TRUE(WaitAll(sub, gone, kEmptied, pump)) << bridge.err();
    bridge.CollectAvailable();
    EXPECT_NE(bridge.err().find("removed the Home Assistant entities of kt7604_hall_3"),
              std::string::npos)
        << bridge.err();

    const std::map<std::string, std::string> after = Retained("after");
    for (const std::string& t : gone) {
        EXPECT_FALSE(after.contains(t)) << t << " is still retained";
    }
    for (int a : {1, 2}) {
        for (const std::string& t : ConfigTopics("kt7604", "hall", a)) {
            EXPECT_TRUE(after.contains(t)) << t;
        }
        EXPECT_TRUE(after.contains("kt7604/hall/" + std::to_string(a) + "/availability"));
    }
    // The other site's entities and availability stay exactly as they were; its readings and
    // health go on changing as its bridge polls.
    const auto changesAsItPolls = [](const std::string& topic) {
        return topic.ends_with("/state") || topic.ends_with("/health");
    };
    for (const auto& [topic, payload] : annexBefore) {
        if (topic.find("annex") != std::string::npos) {
            ASSERT_TRUE(after.contains(topic)) << topic;
            if (!changesAsItPolls(topic)) {
                EXPECT_EQ(after.at(topic), payload) << topic;
            }
        }
    }
    // The other bridge was never told to remove anything, nor did it.
    annex.CollectAvailable();
    EXPECT_EQ(annex.err().find("removed"), std::string::npos) << annex.err();
    for (const Received& r : sub.Messages()) {
        if (r.topic.find("annex") != std::string::npos) {
            EXPECT_FALSE(r.payload.empty()) << r.topic << " was emptied";
        }
    }
}

TEST_F(BridgeDiscovery, AThousandOnlineAnnouncementsBringDiscoveryOnce) {
    Bus("hall", "1-2");
    Subscriber sub(broker.port(), "watch-status");
    ASSERT_TRUE(sub.Connected(kArrives));
    ChildProcess bridge(
        {KT7604_BRIDGE_PATH, "--config", Config("b.toml", "kt7604", "hall", {1, 2})});
    const auto pump = [&] { bridge.CollectAvailable(); };
    std::vector<std::string> topics = ConfigTopics("kt7604", "hall", 1);
    for (const std::string& t : ConfigTopics("kt7604", "hall", 2)) {
        topics.push_back(t);
    }
    const auto configs = [&](const std::vector<Received>& all) {
        return std::count_if(all.begin(), all.end(), [&](const Received& r) {
            return std::find(topics.begin(), topics.end(), r.topic) != topics.end();
        });
    };
    ASSERT_TRUE(WaitAll(sub, topics, kFilled, pump)) << bridge.err();
    const auto before = configs(sub.Messages());
    const auto said = [&](const std::string& text) {
        bridge.CollectAvailable();
        std::size_t n = 0;
        for (std::size_t at = bridge.err().find(text); at != std::string::npos;
             at = bridge.err().find(text, at + 1)) {
            ++n;
        }
        return n;
    };

    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(sub.Publish("homeassistant/status", "online"));
    }
    ASSERT_TRUE(
        sub.WaitFor([&](const auto&) { return said("(1000 announcements)") == 1; }, kArrives, pump))
        << bridge.err();
    // A later announcement, after the flood was answered, is answered on its own: when its
    // round has come, every round the flood caused has come too.
    ASSERT_TRUE(sub.Publish("homeassistant/status", "online"));
    ASSERT_TRUE(
        sub.WaitFor([&](const auto&) { return said("(1 announcement)") == 1; }, kArrives, pump))
        << bridge.err();
    ASSERT_TRUE(
        sub.WaitFor([&](const auto& all) { return configs(all) >= before + 20; }, kArrives, pump));
    EXPECT_EQ(said("discovery sent again"), 2U) << bridge.err();
    EXPECT_EQ(configs(sub.Messages()), before + 20) << "two rounds of ten";
}

// Home Assistant's announcements answered after a second of quiet, and never later than five
// seconds after the first however often they come, as the watcher sees the times. The broker
// hands each announcement to the bridge and to the watcher one after the other, so the watcher
// may see it a little after the bridge's second began: 50 ms are allowed for that.
constexpr std::chrono::milliseconds kDeliveredApart{50};
TEST_F(BridgeDiscovery, DiscoveryComesASecondAfterTheLastAnnouncementAndAtMostFiveAfterTheFirst) {
    Bus("hall", "1");
    Subscriber sub(broker.port(), "watch-timing");
    ASSERT_TRUE(sub.Connected(kArrives));
    ChildProcess bridge({KT7604_BRIDGE_PATH, "--config", Config("b.toml", "kt7604", "hall", {1})});
    const auto pump = [&] { bridge.CollectAvailable(); };
    const std::string config = ConfigTopics("kt7604", "hall", 1).front();
    ASSERT_TRUE(WaitAll(sub, {config}, kFilled, pump)) << bridge.err();
    // The time the n-th message on `topic` came, once it has.
    const auto arrival = [&](const std::string& topic, std::size_t n) {
        std::optional<std::chrono::system_clock::time_point> at;
        sub.WaitFor(
            [&](const std::vector<Received>& all) {
                std::size_t seen = 0;
                for (const Received& r : all) {
                    if (r.topic == topic && ++seen == n) {
                        at = r.at;
                        return true;
                    }
                }
                return false;
            },
            kArrives, pump);
        return at;
    };

    // One announcement: a second of quiet, then discovery.
    ASSERT_TRUE(sub.Publish("homeassistant/status", "online"));
    const auto one = arrival("homeassistant/status", 1);
    const auto answered = arrival(config, 2);
    ASSERT_TRUE(one && answered) << bridge.err();
    EXPECT_GE(*answered - *one, std::chrono::milliseconds(1000) - kDeliveredApart);
    EXPECT_LT(*answered - *one, std::chrono::milliseconds(1000 + 1500));

    // One every 300 ms for seven seconds: never a second of quiet, so the five seconds hold.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(7); ++i) {
        ASSERT_TRUE(sub.Publish("homeassistant/status", "online"));
        std::this_thread::sleep_until(start + std::chrono::milliseconds(300) * (i + 1));
    }
    const auto first = arrival("homeassistant/status", 2);
    const auto flood = arrival(config, 3);
    ASSERT_TRUE(first && flood) << bridge.err();
    EXPECT_GE(*flood - *first, std::chrono::milliseconds(5000) - kDeliveredApart);
    EXPECT_LT(*flood - *first, std::chrono::milliseconds(5000 + 1000));
}

// A configuration carrying this bridge's mark (its origin and its availability topic) for a
// station it does not have.
std::string LookAlike(const std::string& uniqueId,
                      const std::string& station = "kt7604/hall/9/availability") {
    return "{\"unique_id\":\"" + uniqueId + "\",\"availability\":[{\"topic\":\"" + station +
           "\"},"
           "{\"topic\":\"kt7604/bridge/availability\"}],\"device\":{\"identifiers\":[\"" +
           uniqueId + "\"]},\"origin\":{\"name\":\"kt7604-bridge\"}}";
}

TEST_F(BridgeDiscovery, OnlyARetainedConfigurationWithItsMarkIsRemovedNeverALookAlikeInPassing) {
    Bus("hall", "1");
    Subscriber sub(broker.port(), "watch-lookalike");
    ASSERT_TRUE(sub.Connected(kArrives));
    const std::string kept = "homeassistant/sensor/kt7604_hall_9_co2_ppm/config";
    const std::string passing = "homeassistant/sensor/kt7604_hall_8_co2_ppm/config";
    ASSERT_TRUE(sub.Publish(kept, LookAlike("kt7604_hall_9_co2_ppm"), true));

    ChildProcess bridge({KT7604_BRIDGE_PATH, "--config", Config("b.toml", "kt7604", "hall", {1})});
    const auto pump = [&] { bridge.CollectAvailable(); };
    ASSERT_TRUE(WaitAll(sub, {kept}, kEmptied, pump)) << bridge.err();
    ASSERT_TRUE(WaitAll(sub, ConfigTopics("kt7604", "hall", 1), kFilled, pump)) << bridge.err();

    // Sent while the bridge listens, not kept by the broker: the bridge takes it in passing.
    // The announcement after it is answered only once the bridge has read everything before.
    ASSERT_TRUE(sub.Publish(passing, LookAlike("kt7604_hall_8_co2_ppm")));
    ASSERT_TRUE(sub.Publish("homeassistant/status", "online"));
    ASSERT_TRUE(sub.WaitFor(
        [&](const auto&) {
            bridge.CollectAvailable();
            return bridge.err().find("discovery sent again") != std::string::npos;
        },
        kArrives, pump));
    for (const Received& r : sub.Messages()) {
        if (r.topic == passing) {
            EXPECT_FALSE(r.payload.empty()) << "the look-alike in passing removed an entity";
        }
    }
    EXPECT_EQ(bridge.err().find("kt7604_hall_8"), std::string::npos) << bridge.err();
}

TEST_F(BridgeDiscovery, RemovingAStaleEntityLeavesAConfiguredStationsAvailabilityAlone) {
    Bus("hall", "1");
    Subscriber sub(broker.port(), "watch-availability");
    ASSERT_TRUE(sub.Connected(kArrives));
    // An entity of station 1 that this version no longer announces: its configuration goes,
    // the availability it shares with station 1's live entities stays.
    const std::string stale = "homeassistant/sensor/kt7604_hall_1_dew_point/config";
    ASSERT_TRUE(sub.Publish(
        stale, LookAlike("kt7604_hall_1_dew_point", "kt7604/hall/1/availability"), true));
    ChildProcess bridge({KT7604_BRIDGE_PATH, "--config", Config("b.toml", "kt7604", "hall", {1})});
    const auto pump = [&] { bridge.CollectAvailable(); };
    ASSERT_TRUE(WaitAll(sub, {stale}, kEmptied, pump)) << bridge.err();
    // The bridge's messages come in the order sent: a reading after the removal comes after
    // anything the removal sent.
    std::size_t removedAt = 0;
    ASSERT_TRUE(sub.WaitFor(
        [&](const std::vector<Received>& all) {
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (all[i].topic == stale && all[i].payload.empty()) {
                    removedAt = i;
                    for (std::size_t j = i + 1; j < all.size(); ++j) {
                        if (all[j].topic == "kt7604/hall/1/state") {
                            return true;
                        }
                    }
                }
            }
            return false;
        },
        kArrives, pump))
        << bridge.err();
    for (const std::string& p : Payloads(sub.Messages(), "kt7604/hall/1/availability")) {
        EXPECT_FALSE(p.empty()) << "the configured station's availability was removed";
    }
    EXPECT_GT(removedAt, 0U);
    EXPECT_EQ(Retained("after").at("kt7604/hall/1/availability"), "online");
}

}  // namespace
}  // namespace kt7604::testing
