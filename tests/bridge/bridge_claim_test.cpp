// One bridge per topic prefix, with the built kt7604-bridge on a real mosquitto: a second
// bridge on the same or an overlapping prefix is refused before it touches anything, a bridge
// killed takes its own claim back at once, a claim nobody answers for any more is taken over.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/mqtt_peers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

std::string Host() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// A process id that no process has now: a child's, once it has ended.
std::int64_t DeadPid() {
    ChildProcess child({"/bin/true"});
    const pid_t pid = child.pid();
    child.Wait(kArrives);
    return pid;
}

class BridgeClaim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(broker.Start()) << broker.log();
        watcher = std::make_unique<Subscriber>(broker.port(), "watch-claims");
        ASSERT_TRUE(sub().Connected(kArrives));
    }

    // A bridge whose line waits for a device never plugged in: the claim does not need one.
    std::unique_ptr<ChildProcess> Bridge(const std::string& prefix, const std::string& clientId,
                                         const std::string& name) {
        std::ostringstream out;
        out << "[broker]\nport = " << broker.port() << "\ntopic_prefix = \"" << prefix << "\"\n"
            << (clientId.empty() ? "" : "client_id = \"" + clientId + "\"\n")
            << "reconnect_min_ms = 50\nreconnect_max_ms = 300\nspool_dir = \""
            << (dir.path() / name).string() << "\"\n[[line]]\nname = \"hall\"\nport = \""
            << (dir.path() / "absent").string() << "\"\n[[line.station]]\naddress = 1\n";
        const std::filesystem::path file = dir.path() / (name + ".toml");
        std::ofstream(file) << out.str();
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{KT7604_BRIDGE_PATH, "--config", file.string()});
    }

    bool Online(const std::string& prefix, ChildProcess& bridge) {
        return sub().WaitFor(
            [&](const std::vector<Received>& all) {
                const auto a = Payloads(all, prefix + "/bridge/availability");
                return !a.empty() && a.back() == "online";
            },
            kArrives, [&] { bridge.CollectAvailable(); });
    }

    // What the broker keeps retained now, complete once a marker published after subscribing
    // comes back.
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
    Broker broker{dir.path()};
    std::unique_ptr<Subscriber> watcher;
    Subscriber& sub() { return *watcher; }
};

struct Overlap {
    const char* name;
    const char* firstPrefix;
    const char* firstId;  // empty: the default, made of the host and the site
    const char* secondPrefix;
    const char* secondId;
    const char* expectedHolderId;  // with "<host>" for this machine's name
};

class Refusal : public BridgeClaim, public ::testing::WithParamInterface<Overlap> {};

TEST_P(Refusal, TheSecondBridgeExits78NamingTheLiveOneAndTouchesNothingOfIt) {
    const Overlap& c = GetParam();
    auto first = Bridge(c.firstPrefix, c.firstId, "first");
    ASSERT_TRUE(Online(c.firstPrefix, *first)) << first->err();
    const std::map<std::string, std::string> before = Retained("before");
    ASSERT_TRUE(before.contains(std::string(c.firstPrefix) + "/bridge/claim"));
    const std::size_t seen = sub().Messages().size();

    auto second = Bridge(c.secondPrefix, c.secondId, "second");
    const std::optional<int> code = second->Wait(kArrives);
    ASSERT_TRUE(code) << "the second bridge still runs:\n" << second->err();
    EXPECT_EQ(*code, 78) << second->err();
    std::string holder = c.expectedHolderId;
    if (const auto at = holder.find("<host>"); at != std::string::npos) {
        holder.replace(at, 6, Host());
    }
    EXPECT_NE(second->err().find("live bridge " + holder + " on " + Host()), std::string::npos)
        << second->err();
    if (std::string(c.firstPrefix) != c.secondPrefix) {
        EXPECT_NE(second->err().find("overlaps '" + std::string(c.firstPrefix) + "'"),
                  std::string::npos)
            << second->err();
    }

    // Everything the first bridge keeps on the broker is as it was, and the second bridge's
    // last will never fired: it never had a session of its own.
    const std::map<std::string, std::string> after = Retained("after");
    for (const auto& [topic, payload] : before) {
        ASSERT_TRUE(after.contains(topic)) << topic << " is gone";
        EXPECT_EQ(after.at(topic), payload) << topic;
    }
    const std::vector<Received> all = sub().Messages();
    for (std::size_t i = seen; i < all.size(); ++i) {
        EXPECT_NE(all[i].topic, std::string(c.firstPrefix) + "/bridge/availability");
        EXPECT_NE(all[i].topic, std::string(c.secondPrefix) + "/bridge/availability");
        EXPECT_FALSE(all[i].retained) << all[i].topic;
    }
    EXPECT_FALSE(first->Wait(std::chrono::milliseconds(0))) << "the first bridge ended";
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, Refusal,
    ::testing::Values(
        Overlap{"SameFileCopied", "site", "", "site", "", "kt7604-bridge-<host>-site"},
        Overlap{"SamePrefixAnotherId", "site", "hall-a", "site", "hall-b", "hall-a"},
        Overlap{"SamePrefixAndIdNamedInTheFile", "site", "hall", "site", "hall", "hall"},
        Overlap{"NestedBelowTheLiveOne", "site", "hall-a", "site/hall", "hall-b", "hall-a"},
        Overlap{"NestedAboveTheLiveOne", "site/hall", "hall-a", "site", "hall-b", "hall-a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeClaim, PrefixesThatOnlyShareLettersBothRun) {
    auto first = Bridge("site", "hall-a", "first");
    ASSERT_TRUE(Online("site", *first)) << first->err();
    auto second = Bridge("site2", "hall-b", "second");
    ASSERT_TRUE(Online("site2", *second)) << second->err();
    EXPECT_FALSE(first->Wait(std::chrono::milliseconds(0)));
}

TEST_F(BridgeClaim, AStopReleasesTheClaim) {
    auto bridge = Bridge("site", "hall", "one");
    ASSERT_TRUE(Online("site", *bridge)) << bridge->err();
    ASSERT_TRUE(bridge->Signal(SIGTERM));
    ASSERT_EQ(bridge->Wait(kArrives), 0) << bridge->err();
    EXPECT_FALSE(Retained("after").contains("site/bridge/claim"));
}

// How the claim of a bridge that died stands when the same bridge starts again: after a kill
// the broker has its last will (offline); after a power cut it may still hold it online.
struct Left {
    const char* name;
    bool kill;  // a real kill -9; else a claim left online by a process that is gone
};

class TakenBack : public BridgeClaim, public ::testing::WithParamInterface<Left> {};

TEST_P(TakenBack, TheSameBridgeTakesItsOwnClaimBackWithoutAsking) {
    if (GetParam().kill) {
        auto killed = Bridge("site", "hall", "one");
        ASSERT_TRUE(Online("site", *killed)) << killed->err();
        ASSERT_TRUE(killed->Signal(SIGKILL));
        ASSERT_TRUE(killed->Wait(kArrives));
    } else {
        nlohmann::json claim{{"client_id", "hall"}, {"host", Host()}, {"pid", DeadPid()}};
        ASSERT_TRUE(sub().Publish("site/bridge/claim", claim.dump(), true));
        ASSERT_TRUE(sub().Publish("site/bridge/availability", "online", true));
    }
    auto again = Bridge("site", "hall", "one");
    ASSERT_TRUE(sub().WaitFor(
        [&](const std::vector<Received>& all) {
            for (const std::string& p : Payloads(all, "site/bridge/claim")) {
                const auto j = nlohmann::json::parse(p, nullptr, false);
                if (j.is_object() && j.value("pid", std::int64_t{0}) == again->pid()) {
                    return true;
                }
            }
            return false;
        },
        kArrives, [&] { again->CollectAvailable(); }))
        << again->err();
    EXPECT_TRUE(Payloads(sub().Messages(), "site/bridge/who").empty())
        << "the bridge asked for its own claim";
    again->CollectAvailable();
    EXPECT_EQ(again->err().find("left behind"), std::string::npos) << again->err();
}

INSTANTIATE_TEST_SUITE_P(Deaths, TakenBack,
                         ::testing::Values(Left{"Kill9", true}, Left{"PowerCut", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeClaim, AClaimNobodyAnswersForIsTakenOverAfterTheQuestionHadItsTime) {
    nlohmann::json claim{{"client_id", "gone"}, {"host", "elsewhere"}, {"pid", 1}};
    ASSERT_TRUE(sub().Publish("site/bridge/claim", claim.dump(), true));
    ASSERT_TRUE(sub().Publish("site/bridge/availability", "online", true));
    auto bridge = Bridge("site", "hall", "one");
    const auto pump = [&] { bridge->CollectAvailable(); };
    ASSERT_TRUE(sub().WaitFor(
        [](const std::vector<Received>& all) { return !Payloads(all, "site/bridge/who").empty(); },
        kArrives, pump))
        << bridge->err();
    ASSERT_TRUE(sub().WaitFor(
        [](const std::vector<Received>& all) {
            const auto c = Payloads(all, "site/bridge/claim");
            return c.size() > 1 && c.back().find("\"hall\"") != std::string::npos;
        },
        kArrives, pump))
        << bridge->err();
    // The claim is taken only once the question had its two seconds, as the subscriber saw
    // them arrive.
    std::optional<std::chrono::system_clock::time_point> asked, taken;
    for (const Received& r : sub().Messages()) {
        if (r.topic == "site/bridge/who" && !asked) {
            asked = r.at;
        }
        if (r.topic == "site/bridge/claim" && r.payload.find("\"hall\"") != std::string::npos) {
            taken = r.at;
        }
    }
    ASSERT_TRUE(asked && taken);
    EXPECT_GE(*taken - *asked, std::chrono::milliseconds(1900));
    bridge->CollectAvailable();
    EXPECT_NE(bridge->err().find("claimed by gone on elsewhere"), std::string::npos)
        << bridge->err();
    EXPECT_NE(bridge->err().find("left behind"), std::string::npos) << bridge->err();
}

}  // namespace
}  // namespace kt7604::testing
