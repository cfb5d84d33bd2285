// A backlog replayed from the spool after an outage, with the built kt7604-bridge on a real
// mosquitto: a kill -9 in the middle of the replay sends again only what was not yet noted as
// acknowledged, which the bridge notes as the acknowledgements come.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "bridge/reading_queue.h"
#include "bridge/spool.h"
#include "tests/support/child_process.h"
#include "tests/support/mqtt_peers.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

constexpr const char* kTopic = "kt7604/hall/1/state";

std::string PayloadOf(int n) {
    return "{\"n\":" + std::to_string(n) + ",\"illuminance_lx\":503,\"co2_ppm\":602}";
}

class BridgeReplay : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(broker.Start()) << broker.log(); }

    // The spool a bridge left after an outage of `count` readings.
    void Backlog(int count) {
        bridge::ReadingQueue queue(static_cast<std::size_t>(count), 64, std::size_t{1} << 30);
        bridge::Spool spool(bridge::SpoolPath(dir.path() / "state", "kt7604"));
        spool.Open(queue);
        for (int n = 1; n <= count; ++n) {
            queue.Push(bridge::OutMessage{kTopic, PayloadOf(n)});
        }
        ASSERT_FALSE(spool.Save(queue, bridge::Spool::Clock::now(), true));
    }

    std::unique_ptr<ChildProcess> Bridge() {
        std::ostringstream out;
        out << "[broker]\nport = " << broker.port() << "\nqueue_limit = 10000000\nspool_dir = \""
            << (dir.path() / "state").string() << "\"\n[[line]]\nname = \"hall\"\nport = \""
            << (dir.path() / "absent").string() << "\"\n[[line.station]]\naddress = 1\n";
        const std::filesystem::path file = dir.path() / "bridge.toml";
        std::ofstream(file) << out.str();
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{KT7604_BRIDGE_PATH, "--config", file.string()});
    }

    TempDir dir;
    // The watching subscriber takes the whole backlog: the broker queues for it without bound
    // instead of dropping what it cannot hand over at once.
    Broker broker{dir.path(), {"max_queued_messages 0", "max_inflight_messages 0"}};
};

TEST_F(BridgeReplay, AKillDuringTheReplaySendsAgainNothingAcknowledgedASecondBefore) {
    constexpr int kBacklog = 300'000;
    Backlog(kBacklog);
    Subscriber sub(broker.port(), "watch-replay");
    ASSERT_TRUE(sub.Connected(kArrives));

    auto first = Bridge();
    const auto pump = [&] { first->CollectAvailable(); };
    // Killed once the replay has gone on for a second and a half.
    ASSERT_TRUE(sub.WaitFor(
        [](const std::vector<Received>& all) {
            return all.size() > 1 && all.back().at - all.front().at >= milliseconds(1500);
        },
        std::chrono::seconds(60), pump))
        << first->err();
    ASSERT_TRUE(first->Signal(SIGKILL));
    const system_clock::time_point killed = system_clock::now();
    ASSERT_TRUE(first->Wait(kArrives));
    first->CollectAvailable();
    const std::size_t beforeKill = Payloads(sub.Messages(), kTopic).size();
    ASSERT_LT(beforeKill, static_cast<std::size_t>(kBacklog))
        << "the replay ended before the kill: a larger backlog is needed";

    auto second = Bridge();
    std::set<std::string> distinct;
    std::size_t looked = 0;
    ASSERT_TRUE(sub.WaitFor(
        [&](const std::vector<Received>& all) {
            for (; looked < all.size(); ++looked) {
                if (all[looked].topic == kTopic) {
                    distinct.insert(all[looked].payload);
                }
            }
            return distinct.size() >= static_cast<std::size_t>(kBacklog);
        },
        std::chrono::seconds(120), [&] { second->CollectAvailable(); }))
        << distinct.size() << " of " << kBacklog << " after the second start; before the kill "
        << beforeKill << "; the first run:\n"
        << first->err() << "\nthe second:\n"
        << second->err();

    // Each reading that came twice, and when it first came.
    std::map<std::string, system_clock::time_point> firstSeen;
    std::size_t again = 0;
    for (const Received& r : sub.Messages()) {
        if (r.topic != kTopic) {
            continue;
        }
        const auto [it, fresh] = firstSeen.emplace(r.payload, r.at);
        if (!fresh) {
            ++again;
            EXPECT_GT(it->second, killed - milliseconds(1000))
                << r.payload << " was delivered more than a second before the kill and again";
        }
    }
    EXPECT_EQ(firstSeen.size(), static_cast<std::size_t>(kBacklog));
    // No more than what was in flight at the kill and the acknowledgements of its last round:
    // a few windows of 64, not the second before it.
    EXPECT_LE(again, 256U) << again << " readings were sent twice";
}

}  // namespace
}  // namespace kt7604::testing
