// The built kt7604-bridge against simulated buses (kt7604-sim on pseudo-terminals) and a real
// mosquitto, watched by a subscriber on the broker.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "kt7604_version.h"
#include "sensor/reading.h"
#include "tests/support/child_process.h"
#include "tests/support/mqtt_peers.h"
#include "tests/support/read_only_dir.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unanswered_listener.h"
#include "toolkit/time_stamp.h"

namespace kt7604::testing {
namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

struct StationSpec {
    int address;
    std::string name;
    int intervalMs = 200;
};

struct LineSpec {
    std::string name;
    std::string port;
    std::vector<StationSpec> stations;
    int retries = 1;
    int connectTimeoutMs = 0;  // 0: the bridge's default
    int offlineAfter = 0;      // 0: the bridge's default
};

// The lines of `log` from offset `from` on that hold every one of `parts`.
std::size_t LogLines(const std::string& log, std::size_t from,
                     const std::vector<std::string>& parts) {
    std::size_t count = 0;
    std::istringstream in(log.substr(std::min(from, log.size())));
    for (std::string line; std::getline(in, line);) {
        count += std::all_of(parts.begin(), parts.end(), [&](const std::string& p) {
            return line.find(p) != std::string::npos;
        });
    }
    return count;
}

// Exchanges the bridge logged (--verbose) as answered.
const std::vector<std::string> kAnswered = {"(reply, "};

class Sim {
public:
    Sim(const std::filesystem::path& link, std::vector<std::string> args) {
        args.insert(args.begin(), {KT7604_SIM_PATH, "--link", link.string()});
        process = std::make_unique<ChildProcess>(args);
        path = process->ReadLine(kArrives).value_or("");
    }
    std::unique_ptr<ChildProcess> process;
    std::string path;
};

class BridgeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(broker.Start()) << broker.log(); }

    std::filesystem::path Link(const std::string& name) const { return dir.path() / name; }

    std::filesystem::path WriteConfig(const std::vector<LineSpec>& lines,
                                      const std::string& brokerExtra = {}) {
        std::ostringstream out;
        out << "[broker]\nport = " << broker.port()
            << "\nreconnect_min_ms = 50\nreconnect_max_ms = 300\nkeepalive_s = 5\n"
            << brokerExtra << "\n";
        for (const LineSpec& l : lines) {
            out << "[[line]]\nname = \"" << l.name << "\"\nport = \"" << l.port
                << "\"\ntimeout_ms = 60\nretries = " << l.retries << "\nbackoff_max_ms = 1000\n"
                << "reopen_max_ms = 200\n";
            if (l.connectTimeoutMs > 0) {
                out << "connect_timeout_ms = " << l.connectTimeoutMs << "\n";
            }
            if (l.offlineAfter > 0) {
                out << "offline_after = " << l.offlineAfter << "\n";
            }
            for (const StationSpec& s : l.stations) {
                out << "[[line.station]]\naddress = " << s.address << "\n";
                if (!s.name.empty()) {
                    out << "name = \"" << s.name << "\"\n";
                }
                out << "interval_ms = " << s.intervalMs << "\n";
            }
        }
        const std::filesystem::path file = dir.path() / "bridge.toml";
        std::ofstream(file) << out.str();
        return file;
    }

    std::unique_ptr<ChildProcess> StartBridge(const std::filesystem::path& config,
                                              std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {KT7604_BRIDGE_PATH, "--config", config.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto child = std::make_unique<ChildProcess>(argv);
        bridge = child.get();
        return child;
    }

    // Keeps the bridge's stderr pipe drained while the test waits.
    std::function<void()> Drain() {
        return [this] {
            if (bridge) {
                bridge->CollectAvailable();
            }
        };
    }

    // Waits until `topic` has had `count` messages.
    bool WaitCount(Subscriber& sub, const std::string& topic, std::size_t count,
                   milliseconds timeout = kArrives) {
        return sub.WaitFor(
            [&](const std::vector<Received>& all) { return Payloads(all, topic).size() >= count; },
            timeout, Drain());
    }

    bool WaitLast(Subscriber& sub, const std::string& topic, const std::string& payload,
                  milliseconds timeout = kArrives) {
        return sub.WaitFor(
            [&](const std::vector<Received>& all) {
                const auto p = Payloads(all, topic);
                return !p.empty() && p.back() == payload;
            },
            timeout, Drain());
    }

    std::string BridgeLog() {
        bridge->CollectAvailable();
        return bridge->err();
    }

    // Waits until the bridge's log satisfies `done`; `sub` only lends its wait.
    bool WaitLog(Subscriber& sub, const std::function<bool(const std::string&)>& done,
                 milliseconds timeout = kArrives) {
        return sub.WaitFor([&](const auto&) { return done(BridgeLog()); }, timeout, Drain());
    }

    // Waits for the bridge's first log line holding `text`; its offset, or nothing.
    std::optional<std::size_t> WaitLogLine(Subscriber& sub, const std::string& text) {
        std::size_t at = std::string::npos;
        if (!WaitLog(sub, [&](const std::string& log) {
                at = log.find(text);
                return at != std::string::npos;
            })) {
            return std::nullopt;
        }
        return at;
    }

    std::string BrokerEvent(const std::string& what) const {
        return "broker 127.0.0.1:" + std::to_string(broker.port()) + ": " + what;
    }

    TempDir dir;
    // Each test's bridges keep their spool here, as systemd would have them do.
    ScopedEnv stateDirectory{"STATE_DIRECTORY", (dir.path() / "state").string()};
    Broker broker{dir.path()};
    ChildProcess* bridge = nullptr;
};

// The state payload's keys, in kt7604ctl's order, and its time as kt7604ctl writes it.
void ExpectStatePayload(const std::string& payload) {
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(payload);
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) {
        keys.push_back(k);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "illuminance_lx", "co2_ppm", "temperature_c",
                                              "humidity_rh", "pressure_hpa"}))
        << payload;
    // 2026-12-31T09:15:02.123+01:00
    const std::string time = j["time"];
    const std::string shape = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
    ASSERT_EQ(time.size(), shape.size()) << time;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool ok = shape[i] == 'd'   ? std::isdigit(static_cast<unsigned char>(time[i])) != 0
                        : shape[i] == '+' ? time[i] == '+' || time[i] == '-'
                                          : time[i] == shape[i];
        EXPECT_TRUE(ok) << time << " at " << i;
    }
    // The simulator's surroundings, whatever their phase.
    EXPECT_GE(j["illuminance_lx"].get<int>(), 300);
    EXPECT_LE(j["illuminance_lx"].get<int>(), 700);
    EXPECT_GE(j["pressure_hpa"].get<int>(), 1008);
    EXPECT_LE(j["pressure_hpa"].get<int>(), 1018);
}

// The whole number that follows the first `prefix` in `text`.
std::optional<long> NumberAfter(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos || at + prefix.size() >= text.size() ||
        !std::isdigit(static_cast<unsigned char>(text[at + prefix.size()]))) {
        return std::nullopt;
    }
    return std::stol(text.substr(at + prefix.size()));
}

// The reading times on `topic`, in order of arrival.
std::vector<std::string> Times(const std::vector<Received>& all, const std::string& topic) {
    std::vector<std::string> times;
    for (const std::string& p : Payloads(all, topic)) {
        times.push_back(nlohmann::json::parse(p)["time"]);
    }
    return times;
}

// Milliseconds between two times of the state payload, which share date and offset here.
long long MillisBetween(const std::string& a, const std::string& b) {
    const auto ms = [](const std::string& t) {
        return ((std::stoll(t.substr(11, 2)) * 60 + std::stoll(t.substr(14, 2))) * 60 +
                std::stoll(t.substr(17, 2))) *
                   1000 +
               std::stoll(t.substr(20, 3));
    };
    return ms(b) - ms(a);
}

// The temperature register is signed: -5 degC comes as 65531 and leaves as -5; 65535, which
// is also how -1 degC would come, is no value; the other quantities stay unsigned.
TEST_F(BridgeEndToEnd, TemperaturesBelowZeroArriveSignedAndMinusOneAsNoValue) {
    Subscriber sub(broker.port(), "watch-cold");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim cold(Link("cold"), {"--measurements", "65531,600,-5,45,1013"});
    Sim frost(Link("frost"), {"--measurements", "500,600,-1,45,1013"});
    ASSERT_FALSE(cold.path.empty());
    ASSERT_FALSE(frost.path.empty());
    auto child = StartBridge(WriteConfig({{"cold", Link("cold").string(), {{1, "out"}}},
                                          {"frost", Link("frost").string(), {{1, "out"}}}}));
    ASSERT_TRUE(WaitCount(sub, "kt7604/cold/out/state", 1)) << BridgeLog();
    ASSERT_TRUE(WaitCount(sub, "kt7604/frost/out/state", 1)) << BridgeLog();
    const auto coldState = nlohmann::json::parse(sub.Last("kt7604/cold/out/state"));
    EXPECT_EQ(coldState["temperature_c"], -5) << coldState;
    EXPECT_EQ(coldState["illuminance_lx"], 65531) << coldState;
    EXPECT_EQ(coldState["humidity_rh"], 45) << coldState;
    const auto frostState = nlohmann::json::parse(sub.Last("kt7604/frost/out/state"));
    EXPECT_TRUE(frostState["temperature_c"].is_null()) << frostState;
    EXPECT_EQ(frostState["pressure_hpa"], 1013) << frostState;
}

TEST_F(BridgeEndToEnd, ReadingsOfThreeStationsOnOneLineAndOfASecondLineArriveUnderTheirTopics) {
    Subscriber sub(broker.port(), "watch-readings");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1,2,5"});
    Sim lab(Link("lab"), {"--address", "3"});
    ASSERT_FALSE(hall.path.empty());
    ASSERT_FALSE(lab.path.empty());
    const auto config =
        WriteConfig({{"hall", Link("hall").string(), {{1, "North wall"}, {2, ""}, {5, "Door"}}},
                     {"lab", Link("lab").string(), {{3, "Bench"}}}});
    auto child = StartBridge(config);

    const std::vector<std::string> stations = {"kt7604/hall/north_wall", "kt7604/hall/2",
                                               "kt7604/hall/door", "kt7604/lab/bench"};
    for (const std::string& s : stations) {
        ASSERT_TRUE(WaitCount(sub, s + "/state", 3)) << s << "\n" << BridgeLog();
        EXPECT_EQ(sub.Last(s + "/availability"), "online") << s;
        for (const std::string& p : Payloads(sub.Messages(), s + "/state")) {
            ExpectStatePayload(p);
        }
    }
    EXPECT_EQ(sub.Last("kt7604/bridge/availability"), "online");
    // Readings at QoS 1: the subscription asks 1, so a reading published at 0 would come at 0.
    for (const Received& r : sub.Messages()) {
        if (r.topic.ends_with("/state")) {
            EXPECT_EQ(r.qos, 1) << r.topic;
        }
    }
    // The start says what each line carries: 3 x 32 ms of the line's 200 ms, 1 x 32 of 200.
    const std::string log = BridgeLog();
    EXPECT_NE(log.find("line hall: 3 stations use 48 % of the line at 9600 baud (32.0 ms per "
                       "exchange)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("line lab: 1 station uses 16 %"), std::string::npos) << log;
    // Each station its own values: the simulator puts them at different phases.
    std::set<std::string> illuminance;
    for (const std::string s : {"kt7604/hall/north_wall", "kt7604/hall/2", "kt7604/hall/door"}) {
        illuminance.insert(nlohmann::json::parse(sub.Last(s + "/state"))["illuminance_lx"].dump());
    }
    EXPECT_EQ(illuminance.size(), 3U);
    // Nothing under a topic the configuration does not name.
    for (const Received& r : sub.Messages()) {
        if (r.topic.rfind("kt7604/", 0) == 0) {
            const bool known =
                r.topic == "kt7604/bridge/availability" || r.topic == "kt7604/bridge/claim" ||
                r.topic == "kt7604/bridge/health" ||
                std::any_of(stations.begin(), stations.end(), [&](const std::string& s) {
                    return r.topic == s + "/state" || r.topic == s + "/availability" ||
                           r.topic == s + "/health";
                });
            EXPECT_TRUE(known) << r.topic;
        }
    }
}

TEST_F(BridgeEndToEnd, DiscoveryGivesEachStationOneDeviceOfFiveRetainedSensorsAndIsSentAgain) {
    Sim hall(Link("hall"), {"--address", "1,2"});
    const auto config =
        WriteConfig({{"hall", Link("hall").string(), {{1, "North wall"}, {2, "South"}}}});
    auto child = StartBridge(config);
    Subscriber sub(broker.port(), "watch-discovery");
    ASSERT_TRUE(sub.Connected(kArrives));
    // The measurements' sensors; the diagnostic ones have tests of their own.
    const auto isConfig = [](const Received& r) {
        return r.topic.rfind("homeassistant/sensor/", 0) == 0 &&
               r.payload.find("\"entity_category\"") == std::string::npos;
    };
    ASSERT_TRUE(sub.WaitFor(
        [&](const std::vector<Received>& all) {
            return std::count_if(all.begin(), all.end(), isConfig) >= 10;
        },
        kArrives, Drain()))
        << BridgeLog();

    // A subscriber that comes later gets them all from the broker's store.
    Subscriber late(broker.port(), "watch-discovery-late");
    ASSERT_TRUE(late.WaitFor(
        [&](const std::vector<Received>& all) {
            return std::count_if(all.begin(), all.end(), isConfig) >= 10;
        },
        kArrives, Drain()));
    std::map<std::string, std::set<std::string>> classesByDevice;
    for (const Received& r : late.Messages()) {
        if (!isConfig(r)) {
            continue;
        }
        EXPECT_TRUE(r.retained) << r.topic;
        const nlohmann::json j = nlohmann::json::parse(r.payload);
        const std::string uid = j.at("unique_id");
        EXPECT_EQ(r.topic, "homeassistant/sensor/" + uid + "/config");
        const std::string device = j.at("device").at("identifiers").at(0);
        classesByDevice[device].insert(j.at("device_class"));
        EXPECT_EQ(j.at("device").at("model"), "KT7604");
        EXPECT_EQ(j.at("state_class"), "measurement");
        EXPECT_TRUE(j.at("origin").contains("name"));
        // The template reads a key the state payload carries.
        const std::string state = j.at("state_topic");
        ASSERT_TRUE(WaitCount(sub, state, 1)) << state;
        const nlohmann::json reading = nlohmann::json::parse(sub.Last(state));
        const std::string tmpl = j.at("value_template");
        const std::string key = tmpl.substr(14, tmpl.size() - 17);
        EXPECT_EQ(tmpl, "{{ value_json." + key + " }}");
        EXPECT_TRUE(reading.contains(key)) << key;
        const std::string availability = j.at("availability").at(0).at("topic");
        EXPECT_EQ(availability, state.substr(0, state.size() - 5) + "availability");
    }
    const std::set<std::string> all = {"illuminance", "carbon_dioxide", "temperature", "humidity",
                                       "atmospheric_pressure"};
    EXPECT_EQ(classesByDevice, (std::map<std::string, std::set<std::string>>{
                                   {"kt7604_hall_1", all}, {"kt7604_hall_2", all}}));

    // Home Assistant restarted: it says online, and gets every config again.
    const std::vector<Received> seen = sub.Messages();
    const std::size_t before = std::count_if(seen.begin(), seen.end(), isConfig);
    ASSERT_TRUE(sub.Publish("homeassistant/status", "online"));
    EXPECT_TRUE(sub.WaitFor(
        [&](const std::vector<Received>& all) {
            return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), isConfig)) >=
                   before + 10;
        },
        kArrives, Drain()));
}

TEST_F(BridgeEndToEnd, WithDiscoveryOffNoConfigIsSentNotEvenWhenHomeAssistantAsks) {
    Subscriber sub(broker.port(), "watch-no-discovery");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1"});
    auto child = StartBridge(
        WriteConfig({{"hall", Link("hall").string(), {{1, "", 100}}}}, "discovery = false"));
    // Discovery would go out on connecting, before the first reading.
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", 2)) << BridgeLog();
    ASSERT_TRUE(sub.Publish("homeassistant/status", "online"));
    const std::size_t readings = sub.On("kt7604/hall/1/state").size();
    ASSERT_TRUE(WaitCount(sub, "homeassistant/status", 1));
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", readings + 3)) << BridgeLog();
    for (const Received& r : sub.Messages()) {
        EXPECT_FALSE(r.topic.starts_with("homeassistant/sensor/")) << r.topic;
    }
    EXPECT_EQ(BridgeLog().find("Home Assistant"), std::string::npos) << BridgeLog();
}

TEST_F(BridgeEndToEnd, ASilentStationGoesOfflineWhileTheOthersKeepTheirRate) {
    Subscriber sub(broker.port(), "watch-silent");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1-3", "--silent", "2", "--log"});
    const auto config =
        WriteConfig({{"hall", Link("hall").string(), {{1, "", 200}, {2, "", 200}, {3, "", 200}}}});
    auto child = StartBridge(config, {"--verbose"});
    // Its first attempt failed (until then it is offline only as not yet heard).
    const std::optional<std::size_t> offline = WaitLogLine(sub, "station hall/2 (2): offline");
    ASSERT_TRUE(offline) << BridgeLog();
    const std::string windowStart = toolkit::FormatTimeStamp(std::chrono::system_clock::now());
    ASSERT_TRUE(WaitLast(sub, "kt7604/hall/2/availability", "offline")) << BridgeLog();

    // Watched over four more attempts at the dead station, each its timeout twice (60 ms,
    // one retry), after pauses that grow to the 1 s limit: 400, 800, 1000, 1000 ms.
    const std::size_t from = *offline;
    const std::vector<std::string> deadAttempt = {"line hall/2: ", "no reply after 2 attempt(s)"};
    ASSERT_TRUE(WaitLog(sub, [&](const std::string& log) {
        return LogLines(log, from, deadAttempt) >= 4;
    })) << BridgeLog();
    const std::string windowEnd = toolkit::FormatTimeStamp(std::chrono::system_clock::now());
    const long long window = MillisBetween(windowStart, windowEnd);
    ASSERT_GE(window, 3000) << "the pauses did not grow";

    // The live ones kept their 200 ms: their readings taken in that window, once everything
    // taken in it has arrived.
    for (const std::string station : {"kt7604/hall/1/state", "kt7604/hall/3/state"}) {
        SCOPED_TRACE(station);
        ASSERT_TRUE(sub.WaitFor(
            [&](const std::vector<Received>& all) {
                const std::vector<std::string> t = Times(all, station);
                return !t.empty() && MillisBetween(windowEnd, t.back()) > 0;
            },
            kArrives, Drain()));
        const std::vector<std::string> times = Times(sub.Messages(), station);
        const auto inWindow = std::count_if(times.begin(), times.end(), [&](const std::string& t) {
            return MillisBetween(windowStart, t) >= 0 && MillisBetween(t, windowEnd) >= 0;
        });
        EXPECT_GE(static_cast<double>(inWindow), 0.8 * static_cast<double>(window) / 200.0)
            << inWindow << " readings in " << window << " ms";
    }
    EXPECT_TRUE(sub.On("kt7604/hall/2/state").empty());
    EXPECT_EQ(sub.Last("kt7604/hall/1/availability"), "online");
    EXPECT_EQ(sub.Last("kt7604/hall/3/availability"), "online");
    const std::string log = BridgeLog();
    EXPECT_NE(log.find("station hall/2 (2): offline"), std::string::npos) << log;
    EXPECT_EQ(LogLines(log, 0, {"station hall/2 (2): offline"}), 1U) << "said once";

    // One request in flight on the line, as the simulator saw it: each request answered
    // before the next comes, or, to the dead station, given up on after the bridge's wait
    // (60 ms; at least 20 here, whatever the simulator's own delays), and never two requests
    // run together into a frame that fails its check code.
    hall.process->CollectAvailable();
    std::istringstream traffic(hall.process->err());
    long long pendingSince = -1;  // a request without its reply yet, from then on
    std::size_t requests = 0;
    std::size_t toTheDead = 0;
    for (std::string line; std::getline(traffic, line);) {
        if (line.size() < 16 || line[12] != ' ') {
            continue;
        }
        const long long ms =
            ((std::stoll(line.substr(0, 2)) * 60 + std::stoll(line.substr(3, 2))) * 60 +
             std::stoll(line.substr(6, 2))) *
                1000 +
            std::stoll(line.substr(9, 3));
        const std::string what = line.substr(13);
        EXPECT_EQ(what.find("wrong check code"), std::string::npos) << line;
        if (what.rfind("rx ", 0) == 0) {
            if (pendingSince >= 0) {
                EXPECT_GE(ms - pendingSince, 20) << line;
            }
            pendingSince = ms;
            ++requests;
            toTheDead += what.rfind("rx 02 ", 0) == 0;
        } else if (what.rfind("tx ", 0) == 0) {
            EXPECT_GE(pendingSince, 0) << "a reply without a request: " << line;
            pendingSince = -1;
        }
    }
    EXPECT_GE(requests, 30U);
    EXPECT_GE(toTheDead, 10U) << "five attempts of two requests each";
}

TEST_F(BridgeEndToEnd, AStationThatMissesAReplyGoesOfflineAndComesBackByItself) {
    Subscriber sub(broker.port(), "watch-return");
    ASSERT_TRUE(sub.Connected(kArrives));
    // Every fourth request unanswered; without retries each such one is a missed turn, and
    // with offline_after = 1 it takes the station offline.
    Sim hall(Link("hall"), {"--address", "1", "--drop-every", "4"});
    LineSpec line{"hall", Link("hall").string(), {{1, "", 100}}};
    line.retries = 0;
    line.offlineAfter = 1;
    auto child = StartBridge(WriteConfig({line}));
    const std::string availability = "kt7604/hall/1/availability";
    const auto returned = [&](const std::vector<Received>& all) {
        // online, later offline, later online again
        const std::vector<std::string> p = Payloads(all, availability);
        auto it = std::find(p.begin(), p.end(), "online");
        it = std::find(it, p.end(), "offline");
        return std::find(it, p.end(), "online") != p.end();
    };
    ASSERT_TRUE(sub.WaitFor(returned, kArrives, Drain())) << BridgeLog();
    const std::size_t readings = sub.On("kt7604/hall/1/state").size();
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", readings + 2)) << BridgeLog();
    const std::string log = BridgeLog();
    EXPECT_GE(LogLines(log, 0, {"station hall/1 (1): offline, no reply after 1 attempt(s)"}), 1U)
        << log;
    EXPECT_GE(LogLines(log, 0, {"station hall/1 (1): online"}), 2U) << log;
}

TEST_F(BridgeEndToEnd, OneRequestInFourLostNeverTakesAStationOfflineByDefault) {
    Subscriber sub(broker.port(), "watch-no-flap");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1", "--drop-every", "4"});
    LineSpec line{"hall", Link("hall").string(), {{1, "", 100}}};
    line.retries = 0;
    auto child = StartBridge(WriteConfig({line}), {"--verbose"});
    // Sixteen turns: four of them lost, each alone between answers.
    ASSERT_TRUE(WaitLog(sub, [](const std::string& log) {
        return LogLines(log, 0, {"no reply"}) >= 4 && LogLines(log, 0, kAnswered) >= 12;
    })) << BridgeLog();
    // Once online it stays so (a loaded machine may let its very first turns run out).
    std::vector<std::string> p = Payloads(sub.Messages(), "kt7604/hall/1/availability");
    p.erase(p.begin(), std::find(p.begin(), p.end(), "online"));
    EXPECT_EQ(p, std::vector<std::string>{"online"}) << BridgeLog();
    const std::string log = BridgeLog();
    EXPECT_EQ(log.find("): offline", log.find("): online")), std::string::npos) << log;
}

TEST_F(BridgeEndToEnd, ABrokerThatTakesTheConnectionButNeverAnswersIsGivenUpAtTheConnectTimeout) {
    // Stopped, mosquitto's port still completes the TCP handshake but nothing answers CONNECT.
    ASSERT_TRUE(broker.Pause());
    auto child = StartBridge(WriteConfig({{"hall", Link("absent").string(), {{1, "", 1000}}}},
                                         "connect_timeout_ms = 1500"));
    const std::string said = "no answer to the MQTT CONNECT within 1500 ms";
    const auto deadline = std::chrono::steady_clock::now() + kArrives;
    while (BridgeLog().find(said) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        child->Wait(milliseconds(50));
    }
    const std::string log = BridgeLog();
    const std::size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    // From the start to the giving up, by the bridge's own clock: the timeout, not before.
    const std::string started = log.substr(log.find("kt7604-bridge ") - 30, 29);
    const std::string gaveUp = log.substr(log.rfind('\n', at) + 1, 29);
    const long long waited = MillisBetween(started, gaveUp);
    EXPECT_GE(waited, 1500) << log;
    EXPECT_LT(waited, 1500 + 2000) << log;
    // Tried again after the pause: once the broker answers, the bridge connects.
    ASSERT_TRUE(broker.Resume());
    Subscriber sub(broker.port(), "watch-connect-timeout");
    ASSERT_TRUE(sub.Connected(kArrives));
    ASSERT_TRUE(WaitLog(sub, [](const std::string& l) {
        return l.find(": connected") != std::string::npos;
    })) << BridgeLog();
}

TEST_F(BridgeEndToEnd, ReadingsOfABrokerGapArriveInOrderAndNoneIsLostWithinTheBound) {
    Subscriber sub(broker.port(), "watch-gap");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1"});
    const auto config = WriteConfig({{"hall", Link("hall").string(), {{1, "", 100}}}});
    auto child = StartBridge(config, {"--verbose"});
    const std::string topic = "kt7604/hall/1/state";
    ASSERT_TRUE(WaitCount(sub, topic, 3)) << BridgeLog();

    // The broker away while the bridge takes 15 readings, all of which it must keep.
    ASSERT_TRUE(broker.Stop());
    const std::optional<std::size_t> lost = WaitLogLine(sub, BrokerEvent("lost ("));
    ASSERT_TRUE(lost) << BridgeLog();
    ASSERT_TRUE(WaitLog(sub, [&](const std::string& log) {
        return LogLines(log, *lost, kAnswered) >= 15;
    })) << BridgeLog();
    ASSERT_TRUE(broker.Start());
    const std::optional<std::size_t> again = WaitLogLine(sub, BrokerEvent("connected again"));
    ASSERT_TRUE(again) << BridgeLog();

    // Meanwhile it tried again and again, the pauses doubling from 50 ms to the 300 ms limit,
    // each up to a quarter shorter at random (on a coarse timer, which keeps within 5 % either
    // side: each pause is at least 95 % of three quarters).
    const std::string log = BridgeLog();
    std::vector<std::string> attempts;  // log times: the loss, then each attempt
    const std::size_t lostLine = log.rfind('\n', *lost) + 1;  // npos + 1: the first line
    std::istringstream lines(log.substr(lostLine, *again - lostLine));
    for (std::string line; std::getline(lines, line);) {
        if (attempts.empty() || line.find("mqtt: connecting to") != std::string::npos) {
            attempts.push_back(line.substr(0, line.find(' ')));
        }
    }
    ASSERT_GE(attempts.size(), 5U) << log;
    long long pause = 50;
    for (std::size_t i = 1; i < attempts.size(); ++i) {
        EXPECT_GE(MillisBetween(attempts[i - 1], attempts[i]), pause * 3 / 4 * 95 / 100 - 1)
            << attempts[i];
        pause = std::min(pause * 2, 300LL);
    }
    // Until readings taken well after the reconnection arrive: the queue is through by then.
    const std::string reconnected = toolkit::FormatTimeStamp(std::chrono::system_clock::now());
    ASSERT_TRUE(sub.WaitFor(
        [&](const std::vector<Received>& all) {
            const std::vector<std::string> t = Times(all, topic);
            return !t.empty() && MillisBetween(reconnected, t.back()) > 500;
        },
        kArrives, Drain()));

    // Every 100 ms turn from first to last, in order: no gap wider than a late turn, none
    // backwards. QoS 1 may bring one twice across the reconnection.
    std::vector<std::string> times = Times(sub.Messages(), topic);
    times.erase(std::unique(times.begin(), times.end()), times.end());
    ASSERT_GE(times.size(), 20U) << ::testing::PrintToString(times) << BridgeLog() << broker.log();
    for (std::size_t i = 1; i < times.size(); ++i) {
        const long long step = MillisBetween(times[i - 1], times[i]);
        EXPECT_GT(step, 0) << times[i - 1] << " then " << times[i];
        EXPECT_LT(step, 250) << "a reading is missing between " << times[i - 1] << " and "
                             << times[i];
    }
    EXPECT_EQ(BridgeLog().find("dropped"), std::string::npos) << BridgeLog();
}

TEST_F(BridgeEndToEnd, BeyondTheBoundTheOldestReadingsAreDroppedAndCounted) {
    Subscriber sub(broker.port(), "watch-drops");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1"});
    const auto config =
        WriteConfig({{"hall", Link("hall").string(), {{1, "", 100}}}}, "queue_limit = 5");
    auto child = StartBridge(config, {"--verbose"});
    const std::string topic = "kt7604/hall/1/state";
    ASSERT_TRUE(WaitCount(sub, topic, 2)) << BridgeLog();

    // The broker away until the queue of 5 is full and 10 more readings have pushed the
    // oldest out.
    ASSERT_TRUE(broker.Stop());
    const std::size_t before = sub.On(topic).size();
    const std::string lastBefore = Times(sub.Messages(), topic).back();
    const std::optional<std::size_t> full = WaitLogLine(sub, "the oldest are dropped, ");
    ASSERT_TRUE(full) << BridgeLog();
    ASSERT_TRUE(WaitLog(sub, [&](const std::string& log) {
        return LogLines(log, *full, kAnswered) >= 10;
    })) << BridgeLog();
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitCount(sub, topic, before + 8)) << BridgeLog();

    std::vector<std::string> times = Times(sub.Messages(), topic);
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // One gap, where the dropped readings were: at least the ten turns after the bound was hit.
    std::size_t wide = 0;
    long long widest = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(MillisBetween(times[i - 1], times[i]), 0);
        wide += MillisBetween(times[i - 1], times[i]) > 250;
        widest = std::max(widest, MillisBetween(times[i - 1], times[i]));
    }
    EXPECT_EQ(wide, 1U);
    EXPECT_GE(widest, 1000);
    const std::optional<long> firstNote = NumberAfter(BridgeLog(), "the oldest are dropped, ");
    ASSERT_TRUE(firstNote) << BridgeLog();
    EXPECT_GE(*firstNote, 1);
    EXPECT_NE(lastBefore, "");

    // The count at the end is every reading missing from the gap: nothing else was lost; and
    // a stop that lost readings says so in its status.
    ASSERT_TRUE(child->Signal(SIGTERM));
    EXPECT_EQ(child->Wait(kArrives), 75);
    const std::optional<long> dropped = NumberAfter(child->err(), "stopping: ");
    ASSERT_TRUE(dropped) << child->err();
    const long missing = static_cast<long>(std::lround(widest / 100.0)) - 1;
    EXPECT_NEAR(*dropped, missing, 1) << "widest gap " << widest << " ms";
}

// A stop or a crash during a broker outage, and a start while it lasts: the readings of the
// outage arrive when the broker is back, each once, in the order taken, with their own times,
// the spooled ones before any new one. A SIGTERM keeps everything; kill -9 loses at most the
// second since the last save.
struct RestartCase {
    const char* label;
    int signal;
    int exitCode;         // of the stopped bridge; -1: killed, no status
    long long mayLoseMs;  // before the stop, beyond a turn or two that came late
};

class BridgeRestart : public BridgeEndToEnd, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(BridgeRestart, EveryReadingOfTheOutageArrivesOnceInOrderAfterTheBridgeIsStoppedAndStarted) {
    const RestartCase& c = GetParam();
    Subscriber sub(broker.port(), std::string("watch-restart-") + c.label);
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1"});
    const auto config = WriteConfig({{"hall", Link("hall").string(), {{1, "", 100}}}});
    const std::string topic = "kt7604/hall/1/state";
    auto first = StartBridge(config, {"--verbose"});
    ASSERT_TRUE(WaitCount(sub, topic, 3)) << BridgeLog();

    ASSERT_TRUE(broker.Stop());
    const std::string outageStart = toolkit::FormatTimeStamp(std::chrono::system_clock::now());
    const std::optional<std::size_t> lost = WaitLogLine(sub, BrokerEvent("lost ("));
    ASSERT_TRUE(lost) << BridgeLog();
    // Long enough for saves to have happened and for a last second not yet saved.
    ASSERT_TRUE(WaitLog(sub, [&](const std::string& log) {
        return LogLines(log, *lost, kAnswered) >= 25;
    })) << BridgeLog();
    const std::string stopped = toolkit::FormatTimeStamp(std::chrono::system_clock::now());
    ASSERT_TRUE(first->Signal(c.signal));
    const std::optional<int> status = first->Wait(kArrives);
    ASSERT_TRUE(status) << "it did not end";
    if (c.exitCode >= 0) {
        EXPECT_EQ(status, c.exitCode) << first->err();
        EXPECT_NE(first->err().find("readings not yet delivered are kept in"), std::string::npos)
            << first->err();
    }
    first.reset();

    auto second = StartBridge(config, {"--verbose"});
    const std::optional<std::size_t> restored =
        WaitLogLine(sub, "readings of the last run go out first");
    ASSERT_TRUE(restored) << BridgeLog();
    ASSERT_TRUE(WaitLog(sub, [&](const std::string& log) {
        return LogLines(log, *restored, kAnswered) >= 5;
    })) << BridgeLog();
    ASSERT_TRUE(broker.Start());
    const std::string back = toolkit::FormatTimeStamp(std::chrono::system_clock::now());
    ASSERT_TRUE(sub.WaitFor(
        [&](const std::vector<Received>& all) {
            const std::vector<std::string> t = Times(all, topic);
            return !t.empty() && MillisBetween(back, t.back()) > 500;
        },
        kArrives, Drain()))
        << BridgeLog();

    const std::vector<std::string> times = Times(sub.Messages(), topic);
    // The second run's first log line carries the time it started.
    const std::string secondStart = BridgeLog().substr(0, outageStart.size());
    // A reading every turn, each once from the outage on, never one older after a newer; at
    // most one gap, where the bridge was not running (or lost its last second).
    std::size_t gaps = 0;
    std::string lastOfFirstRun;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (MillisBetween(times[i], secondStart) > 0) {
            lastOfFirstRun = times[i];
        }
        if (i == 0) {
            continue;
        }
        const long long step = MillisBetween(times[i - 1], times[i]);
        if (MillisBetween(outageStart, times[i]) > 0) {
            EXPECT_GT(step, 0) << times[i - 1] << " then " << times[i];
        } else {
            EXPECT_GE(step, 0) << "QoS 1 may bring one twice, never an older one";
        }
        gaps += step >= 250;
    }
    EXPECT_LE(gaps, 1U) << ::testing::PrintToString(times) << BridgeLog();
    ASSERT_FALSE(lastOfFirstRun.empty()) << secondStart;
    // The last reading the first run took reached the broker, or one no more than a second
    // before it when the run was killed.
    EXPECT_LE(MillisBetween(lastOfFirstRun, stopped), 300 + c.mayLoseMs)
        << "last kept " << lastOfFirstRun << ", stopped at " << stopped;
    EXPECT_GE(std::count_if(times.begin(), times.end(),
                            [&](const std::string& t) {
                                return MillisBetween(secondStart, t) >= 0 &&
                                       MillisBetween(t, back) >= 0;
                            }),
              3)
        << "the second run's own readings of the outage";
}

INSTANTIATE_TEST_SUITE_P(Stops, BridgeRestart,
                         ::testing::Values(RestartCase{"Sigterm", SIGTERM, 0, 0},
                                           RestartCase{"Kill9", SIGKILL, -1, 1000}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(BridgeEndToEnd, AStopThatCannotKeepItsQueueSaysHowManyReadingsItLosesAndFails) {
    Subscriber sub(broker.port(), "watch-lost-on-stop");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1"});
    auto child =
        StartBridge(WriteConfig({{"hall", Link("hall").string(), {{1, "", 100}}}}, "spool = false"),
                    {"--verbose"});
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", 2)) << BridgeLog();
    ASSERT_TRUE(broker.Stop());
    const std::optional<std::size_t> lost = WaitLogLine(sub, BrokerEvent("lost ("));
    ASSERT_TRUE(lost) << BridgeLog();
    ASSERT_TRUE(WaitLog(sub, [&](const std::string& log) {
        return LogLines(log, *lost, kAnswered) >= 5;
    })) << BridgeLog();
    ASSERT_TRUE(child->Signal(SIGTERM));
    EXPECT_EQ(child->Wait(kArrives), 75) << child->err();
    // Every reading taken since the broker went, and at most the few in flight when it went.
    const long taken = static_cast<long>(LogLines(child->err(), *lost, kAnswered));
    const std::string& log = child->err();
    const std::size_t says = log.find("readings lost in this run");
    ASSERT_NE(says, std::string::npos) << log;
    const std::size_t from = log.rfind(": ", says);
    const long count = std::stol(log.substr(from + 2));
    EXPECT_GE(count, taken) << log.substr(from);
    EXPECT_LE(count, taken + 3) << log.substr(from);
    EXPECT_NE(log.find("0 readings dropped by the bound, 0 refused, " + std::to_string(count) +
                       " undelivered and not kept"),
              std::string::npos)
        << log;
}

TEST_F(BridgeEndToEnd, ASpoolDirectoryThatCannotBeWrittenIsSaidOnceAndTheBridgeGoesOnFromMemory) {
    const std::filesystem::path locked = dir.path() / "locked";
    std::filesystem::create_directories(locked);
    ReadOnlyDirectory readOnly(locked, [] {});
    if (!readOnly.ok()) {
        GTEST_SKIP() << readOnly.why();
    }
    Subscriber sub(broker.port(), "watch-read-only-spool");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1"});
    auto child = StartBridge(WriteConfig({{"hall", Link("hall").string(), {{1, "", 100}}}},
                                         "spool_dir = \"" + locked.string() + "\""));
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", 3)) << BridgeLog();
    // Kept in memory through an outage all the same.
    ASSERT_TRUE(broker.Stop());
    ASSERT_TRUE(WaitLogLine(sub, BrokerEvent("lost (")));
    const std::size_t before = sub.On("kt7604/hall/1/state").size();
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", before + 5)) << BridgeLog();
    const std::string log = BridgeLog();
    EXPECT_EQ(LogLines(log, 0, {"spool: ", locked.string(), "in memory only"}), 1U) << log;
    ASSERT_TRUE(child->Signal(SIGTERM));
    EXPECT_EQ(child->Wait(kArrives), 0) << "nothing was lost" << child->err();
}

TEST_F(BridgeEndToEnd, ALineWhoseDeviceGoesIsReopenedWhileTheOtherLineCarriesOn) {
    Subscriber sub(broker.port(), "watch-lines");
    ASSERT_TRUE(sub.Connected(kArrives));
    auto hall = std::make_unique<Sim>(Link("hall"), std::vector<std::string>{"--address", "1"});
    Sim lab(Link("lab"), {"--address", "4"});
    const auto config = WriteConfig({{"hall", Link("hall").string(), {{1, "", 100}}},
                                     {"lab", Link("lab").string(), {{4, "", 100}}}});
    auto child = StartBridge(config);
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", 2)) << BridgeLog();

    // The adapter pulled: the simulator goes, and its link with it.
    ASSERT_TRUE(hall->process->Signal(SIGTERM));
    ASSERT_TRUE(hall->process->Wait(kArrives));
    hall.reset();
    ASSERT_TRUE(WaitLast(sub, "kt7604/hall/1/availability", "offline")) << BridgeLog();
    const std::size_t lab0 = sub.On("kt7604/lab/4/state").size();
    ASSERT_TRUE(WaitCount(sub, "kt7604/lab/4/state", lab0 + 5)) << "the other line stalled";
    EXPECT_EQ(sub.Last("kt7604/lab/4/availability"), "online");

    // Plugged in again (a new pseudo-terminal behind the same name).
    hall = std::make_unique<Sim>(Link("hall"), std::vector<std::string>{"--address", "1"});
    const std::size_t hall0 = sub.On("kt7604/hall/1/state").size();
    ASSERT_TRUE(WaitLast(sub, "kt7604/hall/1/availability", "online")) << BridgeLog();
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", hall0 + 3)) << BridgeLog();
    const std::string log = BridgeLog();
    EXPECT_NE(log.find("line hall: lost"), std::string::npos) << log;
    EXPECT_EQ(log.find("line lab: lost"), std::string::npos) << log;
}

// One master per line, whatever the name: the bridge's line by the simulator's link and
// kt7604ctl by the device itself. The second is refused and told who holds the line, and takes
// it once its holder is gone.
TEST_F(BridgeEndToEnd, ALineHeldUnderAnotherNameIsRefusedToTheSecondNamingTheFirst) {
    const TempDir locks;
    const ScopedEnv lockDir("KT7604_LOCK_DIR", locks.path().string());
    Subscriber sub(broker.port(), "watch-claim");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1"});
    ASSERT_FALSE(hall.path.empty());
    const auto ctl = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/env", "-u", "LC_ALL", "-u", "LC_MESSAGES", "LANG=C",
                                   KT7604CTL_PATH, "-p", hall.path});
        return args;
    };

    // kt7604ctl holds the device: the bridge's line is refused, naming it, and tried again.
    auto holder = std::make_unique<ChildProcess>(ctl({"poll", "-i", "200"}));
    ASSERT_TRUE(holder->ReadLine(kArrives).has_value()) << holder->err();
    auto child = StartBridge(WriteConfig({{"hall", Link("hall").string(), {{1, "", 100}}}}));
    ASSERT_TRUE(WaitLogLine(sub, "line hall: cannot open " + Link("hall").string() +
                                     ": held by kt7604ctl (process " +
                                     std::to_string(holder->pid()) + ")"))
        << BridgeLog();
    EXPECT_EQ(sub.On("kt7604/hall/1/state").size(), 0U);
    // Killed, it leaves the line to the bridge's next try.
    ASSERT_TRUE(holder->Signal(SIGKILL));
    ASSERT_TRUE(holder->Wait(kArrives).has_value());
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", 1)) << BridgeLog();

    // Now the bridge holds it.
    const CommandResult refused = RunCommand(ctl({"read"}), kArrives);
    EXPECT_EQ(refused.exitCode, 74);
    EXPECT_EQ(refused.err, "kt7604ctl: cannot open serial port " + hall.path +
                               ": held by kt7604-bridge (process " + std::to_string(child->pid()) +
                               ")\n");
}

// The simulator listening on loopback as a Modbus TCP gateway or a device server; `url` is
// where it listens (port 0: the system's choice, read back from its first line).
class ListeningSim {
public:
    ListeningSim(const std::string& url, std::vector<std::string> args) {
        args.insert(args.begin(), {KT7604_SIM_PATH, "--listen", url});
        process = std::make_unique<ChildProcess>(args);
        address = process->ReadLine(kArrives).value_or("");
    }
    std::unique_ptr<ChildProcess> process;
    std::string address;
};

TEST_F(BridgeEndToEnd, ReadingsArriveFromAModbusTcpGatewayAndADeviceServer) {
    Subscriber sub(broker.port(), "watch-network");
    ASSERT_TRUE(sub.Connected(kArrives));
    ListeningSim gateway("tcp://127.0.0.1:0", {"--address", "1,2"});
    ListeningSim server("rtu+tcp://[::1]:0", {"--address", "3"});
    ASSERT_FALSE(gateway.address.empty());
    ASSERT_FALSE(server.address.empty());
    auto child = StartBridge(WriteConfig(
        {{"hall", gateway.address, {{1, ""}, {2, ""}}}, {"lab", server.address, {{3, ""}}}}));
    for (const std::string s : {"kt7604/hall/1", "kt7604/hall/2", "kt7604/lab/3"}) {
        ASSERT_TRUE(WaitCount(sub, s + "/state", 2)) << s << "\n" << BridgeLog();
        EXPECT_EQ(sub.Last(s + "/availability"), "online") << s;
        for (const std::string& p : Payloads(sub.Messages(), s + "/state")) {
            ExpectStatePayload(p);
        }
    }
    const std::string log = BridgeLog();
    EXPECT_NE(log.find("line hall: " + gateway.address + " open at 9600 baud"), std::string::npos)
        << log;
}

TEST_F(BridgeEndToEnd, AGatewayThatGoesAwayTakesItsLineOfflineAtOnceAndIsReachedAgain) {
    Subscriber sub(broker.port(), "watch-gateway");
    ASSERT_TRUE(sub.Connected(kArrives));
    auto gateway = std::make_unique<ListeningSim>("tcp://127.0.0.1:0", std::vector<std::string>{});
    const std::string address = gateway->address;
    ASSERT_FALSE(address.empty());
    auto child = StartBridge(WriteConfig({{"hall", address, {{1, "", 100}}}}));
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", 2)) << BridgeLog();

    // The gateway loses power: its connection is reset, the line and its station go offline
    // without waiting out a reply timeout; while nothing listens, connections are refused.
    ASSERT_TRUE(gateway->process->Signal(SIGKILL));
    ASSERT_TRUE(gateway->process->Wait(kArrives));
    gateway.reset();
    ASSERT_TRUE(WaitLast(sub, "kt7604/hall/1/availability", "offline")) << BridgeLog();
    ASSERT_TRUE(WaitLog(sub, [](const std::string& log) {
        return log.find("connection refused") != std::string::npos;
    })) << BridgeLog();
    EXPECT_NE(BridgeLog().find("line hall: lost " + address), std::string::npos) << BridgeLog();

    // Back at the same address: reached again after the pause.
    gateway = std::make_unique<ListeningSim>(address, std::vector<std::string>{});
    ASSERT_EQ(gateway->address, address);
    const std::size_t before = sub.On("kt7604/hall/1/state").size();
    ASSERT_TRUE(WaitLast(sub, "kt7604/hall/1/availability", "online")) << BridgeLog();
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", before + 2)) << BridgeLog();
}

TEST_F(BridgeEndToEnd, AGatewayReplyUnderAnotherTransactionIdPublishesNothing) {
    Subscriber sub(broker.port(), "watch-bad-gateway");
    ASSERT_TRUE(sub.Connected(kArrives));
    ListeningSim gateway("tcp://127.0.0.1:0", {"--bad-crc-every", "1"});
    ASSERT_FALSE(gateway.address.empty());
    auto child =
        StartBridge(WriteConfig({{"hall", gateway.address, {{1, "", 100}}}}), {"--verbose"});
    ASSERT_TRUE(WaitLast(sub, "kt7604/hall/1/availability", "offline")) << BridgeLog();
    ASSERT_TRUE(WaitLog(sub, [](const std::string& log) {
        return LogLines(log, 0, {"bad reply: another transaction id"}) >= 3;
    })) << BridgeLog();
    EXPECT_TRUE(sub.On("kt7604/hall/1/state").empty());
}

// A gateway that is switched off answers no connect: each attempt ends after the line's
// connect timeout and the line's stations are offline from the first, while the line beside
// it keeps its rate the whole time.
TEST_F(BridgeEndToEnd, AHostThatNeverAnswersTakesItsLineOfflineWhileTheOtherLineKeepsItsRate) {
    Subscriber sub(broker.port(), "watch-dead-host");
    ASSERT_TRUE(sub.Connected(kArrives));
    ListeningSim gateway("tcp://127.0.0.1:0", {"--address", "1"});
    ASSERT_FALSE(gateway.address.empty());
    UnansweredListener dead;
    ASSERT_TRUE(dead.ok());
    const std::string deadPort = "tcp://" + dead.address();
    LineSpec attic{"attic", deadPort, {{4, ""}, {5, ""}}};
    attic.connectTimeoutMs = 400;
    auto child = StartBridge(WriteConfig({{"hall", gateway.address, {{1, "", 200}}}, attic}));

    // The first attempt ends unanswered: said once, with where and how long, and both of the
    // line's stations go offline with it.
    ASSERT_TRUE(WaitLogLine(
        sub, "line attic: cannot open " + deadPort + ": unreachable (no connection within 400 ms)"))
        << BridgeLog();
    for (const std::string s : {"kt7604/attic/4", "kt7604/attic/5"}) {
        ASSERT_TRUE(WaitLast(sub, s + "/availability", "offline")) << s << "\n" << BridgeLog();
    }
    const std::string windowStart = toolkit::FormatTimeStamp(std::chrono::system_clock::now());

    // Over the next seconds the dead line tries again and again (each try 400 ms, pauses up
    // to 200 ms); the live one's readings taken meanwhile come at its 200 ms.
    const std::string live = "kt7604/hall/1/state";
    ASSERT_TRUE(sub.WaitFor(
        [&](const std::vector<Received>& all) {
            const std::vector<std::string> t = Times(all, live);
            return !t.empty() && MillisBetween(windowStart, t.back()) >= 3000;
        },
        kArrives, Drain()))
        << BridgeLog();
    const std::vector<std::string> times = Times(sub.Messages(), live);
    const std::string windowEnd = times.back();
    const auto inWindow = std::count_if(times.begin(), times.end(), [&](const std::string& t) {
        return MillisBetween(windowStart, t) >= 0;
    });
    const long long window = MillisBetween(windowStart, windowEnd);
    EXPECT_GE(static_cast<double>(inWindow), 0.8 * static_cast<double>(window) / 200.0)
        << inWindow << " readings in " << window << " ms";
    EXPECT_EQ(sub.Last("kt7604/hall/1/availability"), "online");
    for (const std::string s : {"kt7604/attic/4", "kt7604/attic/5"}) {
        EXPECT_TRUE(sub.On(s + "/state").empty()) << s;
        const std::vector<std::string> said = Payloads(sub.Messages(), s + "/availability");
        EXPECT_EQ(std::count(said.begin(), said.end(), "online"), 0) << s;
    }
    EXPECT_EQ(LogLines(BridgeLog(), 0, {"line attic: cannot open"}), 1U) << "said once";
}

// A stop while a connect is still unanswered does not wait for it: the bridge ends at once,
// the dead line's stations said offline with the others.
TEST_F(BridgeEndToEnd, AStopDuringAnUnansweredConnectEndsAtOnce) {
    Subscriber sub(broker.port(), "watch-dead-stop");
    ASSERT_TRUE(sub.Connected(kArrives));
    ListeningSim gateway("tcp://127.0.0.1:0", {"--address", "1"});
    ASSERT_FALSE(gateway.address.empty());
    UnansweredListener dead(true);
    ASSERT_TRUE(dead.ok());
    // Far beyond the wait below: the connect is under way for as long as the test runs.
    LineSpec attic{"attic", "rtu+tcp://" + dead.address(), {{4, ""}}};
    attic.connectTimeoutMs = 600000;
    auto child = StartBridge(WriteConfig({{"hall", gateway.address, {{1, "", 100}}}, attic}));
    ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", 2)) << BridgeLog();
    ASSERT_TRUE(WaitLast(sub, "kt7604/bridge/availability", "online")) << BridgeLog();
    EXPECT_EQ(BridgeLog().find("line attic: cannot open"), std::string::npos) << BridgeLog();
    const std::vector<std::string> said = Payloads(sub.Messages(), "kt7604/attic/4/availability");
    EXPECT_EQ(std::count(said.begin(), said.end(), "online"), 0);

    ASSERT_TRUE(child->Signal(SIGTERM));
    EXPECT_EQ(child->Wait(kArrives), 0) << child->err();
    EXPECT_NE(child->err().find("kt7604-bridge stopped"), std::string::npos) << child->err();
    bridge = nullptr;
    Subscriber late(broker.port(), "watch-dead-stop-late");
    EXPECT_TRUE(WaitLast(late, "kt7604/attic/4/availability", "offline"));
    EXPECT_TRUE(WaitLast(late, "kt7604/hall/1/availability", "offline"));
}

TEST_F(BridgeEndToEnd, StopSignalsPublishOfflineAndEndCleanly) {
    Subscriber sub(broker.port(), "watch-stop");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1"});
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        auto child = StartBridge(WriteConfig({{"hall", Link("hall").string(), {{1, "", 100}}}}));
        ASSERT_TRUE(WaitLast(sub, "kt7604/hall/1/availability", "online")) << BridgeLog();
        ASSERT_TRUE(WaitLast(sub, "kt7604/bridge/availability", "online")) << BridgeLog();
        ASSERT_TRUE(child->Signal(signal));
        EXPECT_EQ(child->Wait(kArrives), 0) << child->err();
        EXPECT_NE(child->err().find("kt7604-bridge stopped"), std::string::npos);
        EXPECT_TRUE(WaitLast(sub, "kt7604/hall/1/availability", "offline"));
        EXPECT_TRUE(WaitLast(sub, "kt7604/bridge/availability", "offline"));
        // Retained: a later subscriber sees the offline too.
        Subscriber late(broker.port(), "watch-stop-late-" + std::to_string(signal));
        EXPECT_TRUE(WaitLast(late, "kt7604/bridge/availability", "offline"));
        EXPECT_TRUE(WaitLast(late, "kt7604/hall/1/availability", "offline"));
        bridge = nullptr;
    }
}

// A hang-up reads the file again: a bad one (a syntax error, a device two lines share) is
// refused in the log while the running configuration goes on; a good one stops the running
// service in order and starts the new one in the same process.
TEST_F(BridgeEndToEnd, AHangUpRefusesABadFileAndAppliesAGoodOneInTheSameProcess) {
    Subscriber sub(broker.port(), "watch-reload");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1,2"});
    ASSERT_FALSE(hall.path.empty());
    const LineSpec one{"hall", Link("hall").string(), {{1, "first", 100}}};
    const auto config = WriteConfig({one});
    auto child = StartBridge(config);
    const pid_t pid = child->pid();
    const std::string first = "kt7604/hall/first/state";
    const std::string second = "kt7604/hall/second/state";
    ASSERT_TRUE(WaitCount(sub, first, 2)) << BridgeLog();

    // The same file with a line that is no TOML, and a file whose two lines share one device.
    std::string good;
    {
        std::ifstream in(config);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto lines = std::count(good.begin(), good.end(), '\n');
    const struct {
        std::string text;
        std::string refusal;  // how the log names it
    } bad[] = {
        {good + "interval_ms = = 100\n",
         "configuration refused: " + config.string() + ":" + std::to_string(lines + 1) + ":"},
        {good + "[[line]]\nname = \"again\"\nport = \"" + Link("hall").string() +
             "\"\n[[line.station]]\naddress = 2\n",
         "configuration refused: " + config.string() + ":" + std::to_string(lines + 3) + ":"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.refusal);
        std::ofstream(config) << b.text;
        const std::size_t logBefore = BridgeLog().size();
        ASSERT_TRUE(child->Signal(SIGHUP));
        ASSERT_TRUE(WaitLog(sub, [&](const std::string& log) {
            return LogLines(log, logBefore, {b.refusal}) == 1;
        })) << BridgeLog();
        // The running service untouched: its readings keep coming, nothing went offline.
        const std::size_t seen = Payloads(sub.Messages(), first).size();
        ASSERT_TRUE(WaitCount(sub, first, seen + 3)) << BridgeLog();
        EXPECT_EQ(LogLines(BridgeLog(), logBefore, {"kt7604-bridge stopped"}), 0U) << BridgeLog();
        EXPECT_EQ(sub.Last("kt7604/hall/first/availability"), "online");
        EXPECT_TRUE(Payloads(sub.Messages(), second).empty());
    }

    // A second station added: the old service stops in order (offline first), the new one
    // polls both.
    const std::size_t availabilityBefore =
        Payloads(sub.Messages(), "kt7604/bridge/availability").size();
    const std::size_t logBefore = BridgeLog().size();
    WriteConfig({{"hall", Link("hall").string(), {{1, "first", 100}, {2, "second", 100}}}});
    ASSERT_TRUE(child->Signal(SIGHUP));
    ASSERT_TRUE(WaitLog(sub, [&](const std::string& log) {
        return LogLines(log, logBefore, {"configuration reloaded"}) == 1;
    })) << BridgeLog();
    ASSERT_TRUE(WaitCount(sub, second, 2)) << BridgeLog();
    const std::size_t seen = Payloads(sub.Messages(), first).size();
    ASSERT_TRUE(WaitCount(sub, first, seen + 2)) << BridgeLog();
    const auto availability = Payloads(sub.Messages(), "kt7604/bridge/availability");
    EXPECT_EQ(
        std::vector<std::string>(availability.begin() + availabilityBefore, availability.end()),
        (std::vector<std::string>{"offline", "online"}));
    EXPECT_EQ(LogLines(BridgeLog(), logBefore, {"kt7604-bridge stopped"}), 1U) << BridgeLog();
    // Still the process that was started, running.
    EXPECT_EQ(child->pid(), pid);
    EXPECT_EQ(::kill(pid, 0), 0);
    EXPECT_FALSE(child->Wait(0ms).has_value());

    ASSERT_TRUE(child->Signal(SIGTERM));
    EXPECT_EQ(child->Wait(kArrives), 0) << child->err();
}

TEST_F(BridgeEndToEnd, ABridgeKilledLeavesItsLastWillOffline) {
    Subscriber sub(broker.port(), "watch-will");
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1"});
    auto child = StartBridge(WriteConfig({{"hall", Link("hall").string(), {{1, "", 100}}}}));
    ASSERT_TRUE(WaitLast(sub, "kt7604/bridge/availability", "online")) << BridgeLog();
    ASSERT_TRUE(child->Signal(SIGKILL));
    child->Wait(kArrives);
    EXPECT_TRUE(WaitLast(sub, "kt7604/bridge/availability", "offline"));
}

TEST_F(BridgeEndToEnd, ABadConfigFileIsRefusedWithFileLineAndKeyAndNothingStarts) {
    const std::filesystem::path file = dir.path() / "bad.toml";
    std::ofstream(file) << "[broker]\nport = " << broker.port()
                        << "\n[[line]]\nname = \"hall\"\nport = \"/dev/null\"\nbaud = 9601\n"
                           "[[line.station]]\naddress = 1\n";
    Subscriber sub(broker.port(), "watch-bad");
    ASSERT_TRUE(sub.Connected(kArrives));
    const CommandResult r = RunCommand({KT7604_BRIDGE_PATH, "--config", file.string()}, kArrives);
    EXPECT_EQ(r.exitCode, 78);
    EXPECT_NE(r.err.find(file.string() + ":6:8: line[0].baud: is not a standard line rate"),
              std::string::npos)
        << r.err;
    const CommandResult check =
        RunCommand({KT7604_BRIDGE_PATH, "--config", file.string(), "--check"}, kArrives);
    EXPECT_EQ(check.exitCode, 78);
    EXPECT_EQ(sub.Last("kt7604/bridge/availability"), "") << "it never reached the broker";

    // What is no configuration file is refused at once, before anything is read of it.
    for (const auto& [path, says] : std::vector<std::pair<std::string, std::string>>{
             {"/dev/zero", "/dev/zero: is a device, not a file"},
             {dir.path().string(), dir.path().string() + ": is a directory, not a file"}}) {
        const CommandResult notFile =
            RunCommand({KT7604_BRIDGE_PATH, "--config", path, "--check"}, kArrives);
        EXPECT_EQ(notFile.exitCode, 78) << path;
        EXPECT_EQ(notFile.err, "kt7604-bridge: " + says + "\n");
    }

    const CommandResult usage = RunCommand({KT7604_BRIDGE_PATH}, kArrives);
    EXPECT_EQ(usage.exitCode, 64);
    const CommandResult unknown = RunCommand({KT7604_BRIDGE_PATH, "--colour"}, kArrives);
    EXPECT_EQ(unknown.exitCode, 64);
}

TEST_F(BridgeEndToEnd, CredentialsReachTheBrokerButNeverTheLog) {
    // A broker that wants a user and password.
    TempDir authDir;
    const std::filesystem::path passwords = authDir.path() / "passwd";
    const std::string secret = "Zx9-very-secret-7Q";
    ASSERT_EQ(
        RunCommand({"/usr/bin/mosquitto_passwd", "-b", "-c", passwords.string(), "kt", secret},
                   kArrives)
            .exitCode,
        0);
    Broker secured(authDir.path(), {"password_file " + passwords.string()});
    ASSERT_TRUE(secured.Start()) << secured.log();
    Subscriber sub(secured.port(), "watch-auth", "kt", secret);
    ASSERT_TRUE(sub.Connected(kArrives));
    Sim hall(Link("hall"), {"--address", "1"});

    const std::filesystem::path secretFile = dir.path() / "mqtt.secret";
    std::ofstream(secretFile) << secret << "\n";
    std::filesystem::permissions(
        secretFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    for (const std::string& source : {"password_file = \"" + secretFile.string() + "\"",
                                      std::string("password_env = \"KT7604_TEST_MQTT_SECRET\"")}) {
        SCOPED_TRACE(source);
        ScopedEnv env("KT7604_TEST_MQTT_SECRET", secret);
        std::string text =
            "[broker]\nport = " + std::to_string(secured.port()) + "\nusername = \"kt\"\n" +
            source + "\n[[line]]\nname = \"hall\"\nport = \"" + Link("hall").string() +
            "\"\ntimeout_ms = 60\n[[line.station]]\naddress = 1\ninterval_ms = 100\n";
        const std::filesystem::path config = dir.path() / "auth.toml";
        std::ofstream(config) << text;
        const std::size_t before = sub.On("kt7604/hall/1/state").size();
        auto child = StartBridge(config, {"--verbose"});
        ASSERT_TRUE(WaitCount(sub, "kt7604/hall/1/state", before + 3)) << BridgeLog();
        ASSERT_TRUE(child->Signal(SIGTERM));
        EXPECT_EQ(child->Wait(kArrives), 0);
        EXPECT_NE(child->err().find("mqtt"), std::string::npos) << "the traffic was logged";
        EXPECT_EQ(child->err().find(secret), std::string::npos) << child->err();
        const CommandResult check =
            RunCommand({KT7604_BRIDGE_PATH, "--config", config.string(), "--check"}, kArrives);
        EXPECT_EQ(check.exitCode, 0) << check.err;
        EXPECT_EQ((check.out + check.err).find(secret), std::string::npos);
    }

    // A wrong password is refused by the broker: said, and still not shown.
    std::ofstream(secretFile) << "wrong-" << secret << "\n";
    std::string text = "[broker]\nport = " + std::to_string(secured.port()) +
                       "\nusername = \"kt\"\npassword_file = \"" + secretFile.string() +
                       "\"\n[[line]]\nname = \"hall\"\nport = \"" + Link("hall").string() +
                       "\"\n[[line.station]]\naddress = 1\n";
    const std::filesystem::path config = dir.path() / "wrong.toml";
    std::ofstream(config) << text;
    auto child = StartBridge(config, {"--verbose"});
    ASSERT_TRUE(
        sub.WaitFor([&](const auto&) { return BridgeLog().find("refused") != std::string::npos; },
                    kArrives, Drain()))
        << BridgeLog();
    EXPECT_EQ(BridgeLog().find(secret), std::string::npos) << BridgeLog();
}

// --check: each line's load at its baud rate, worked out by hand from 8N1 characters
// (10 bits) and the 3.5-character silence before request and reply. A measurement exchange
// is 8 + 15 bytes: 23.96 ms at 9600 baud and 2 x 4.01 ms of silence, 32.0 ms; at 19200 half
// of that. The usable share of a line is 90 %.
struct LoadCase {
    const char* label;
    int stations;
    int intervalMs;
    int baud;
    std::string says;  // the line's report, from the station count on
};

class BridgeCheck : public ::testing::TestWithParam<LoadCase> {};

TEST_P(BridgeCheck, ReportsEachLinesLoadAndTheStretchOfAnOverloadedOne) {
    const LoadCase& c = GetParam();
    TempDir dir;
    std::ostringstream text;
    text << "[[line]]\nname = \"hall\"\nport = \"/dev/ttyUSB0\"\nbaud = " << c.baud << "\n";
    for (int a = 1; a <= c.stations; ++a) {
        text << "[[line.station]]\naddress = " << a << "\ninterval_ms = " << c.intervalMs << "\n";
    }
    const std::filesystem::path file = dir.path() / "load.toml";
    std::ofstream(file) << text.str();
    const CommandResult r =
        RunCommand({KT7604_BRIDGE_PATH, "--config", file.string(), "--check"}, kArrives);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(file.string() + ": valid, 1 line"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line hall: " + c.says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("port /dev/ttyUSB0 is /dev/ttyUSB0"), std::string::npos) << r.out;
    if (!std::filesystem::exists("/dev/ttyUSB0")) {
        EXPECT_NE(r.out.find("warning: " + file.string() +
                             ":3:8: line[0].port: /dev/ttyUSB0 does not exist now"),
                  std::string::npos)
            << "a device not plugged in is no fault: " << r.out;
    }
    const bool over = c.says.find("stretched") != std::string::npos;
    EXPECT_EQ(r.out.find("cannot carry") != std::string::npos, over) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BridgeCheck,
    ::testing::Values(
        LoadCase{"OneStation", 1, 1000, 9600,
                 "1 station uses 3 % of the line at 9600 baud (32.0 ms per exchange)"},
        LoadCase{"EightAtOneSecond", 8, 1000, 9600,
                 "8 stations use 26 % of the line at 9600 baud (32.0 ms per exchange)"},
        LoadCase{"TwentyEightFit", 28, 1000, 9600, "28 stations use 90 %"},
        LoadCase{"SixtyFourStretched", 64, 1000, 9600,
                 "64 stations need 205 % of the line at 9600 baud (32.0 ms per exchange); it "
                 "cannot carry that, so every interval is stretched 2.27 times"},
        LoadCase{"SixtyFourAtTwiceTheRate", 64, 1000, 19200,
                 "64 stations need 102 % of the line at 19200 baud (16.0 ms per exchange); it "
                 "cannot carry that, so every interval is stretched 1.14 times"},
        LoadCase{"FastIntervals", 4, 100, 9600,
                 "4 stations need 128 % of the line at 9600 baud (32.0 ms per exchange); it "
                 "cannot carry that, so every interval is stretched 1.42 times"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

TEST_F(BridgeEndToEnd, HelpSaysItAllInBriefAndVersionGivesTheVersion) {
    const CommandResult help = RunCommand({KT7604_BRIDGE_PATH, "--help"}, kArrives);
    EXPECT_EQ(help.exitCode, 0);
    for (const char* what :
         {"--config", "--check", "--verbose", "--version", "password_file", "password_env",
          "queue_limit", "[[line.station]]", "interval_ms", "/state", "/availability",
          "homeassistant/sensor/", "SIGTERM", "Exit status"}) {
        EXPECT_NE(help.out.find(what), std::string::npos) << what;
    }
    const CommandResult version = RunCommand({KT7604_BRIDGE_PATH, "--version"}, kArrives);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "kt7604-bridge " + std::string(kVersion) + "\n");
}

}  // namespace
}  // namespace kt7604::testing
