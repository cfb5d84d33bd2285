// Home Assistant both ways, with the built kt7604-bridge on a real mosquitto: parameter
// commands sent as Home Assistant sends them (not retained, QoS 0 and 1), each checked before
// anything reaches the line (the simulator's own log says what it received), carried out with
// a write and a read-back, and answered on the row's result topic; the entities' discovery
// held to what Home Assistant's MQTT platforms require; and what the bridge subscribes to.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"
#include "tests/support/mqtt_peers.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

using nlohmann::json;

const std::string kClientId = "bridge-under-test";

// The requests a kt7604-sim started with --log received, oldest first ("01 06 0A 07 ...").
std::vector<std::string> Requests(ChildProcess& sim) {
    sim.CollectAvailable();
    std::vector<std::string> out;
    std::istringstream lines(sim.err());
    std::string line;
    while (std::getline(lines, line)) {
        // "12:34:56.789 rx 01 03 ..."; a line still being written waits for the next look.
        const std::size_t at = line.find(" rx ");
        if (!lines.eof() && at != std::string::npos) {
            out.push_back(line.substr(at + 4));
        }
    }
    return out;
}

// Of those, the writes (function 6).
std::vector<std::string> Writes(ChildProcess& sim) {
    std::vector<std::string> out;
    for (const std::string& r : Requests(sim)) {
        if (r.substr(3, 2) == "06") {
            out.push_back(r.substr(0, 17));  // without the check code
        }
    }
    return out;
}

// The latest payload on `topic` among `all`, empty when none came.
std::string Latest(const std::vector<Received>& all, const std::string& topic) {
    const std::vector<std::string> p = Payloads(all, topic);
    return p.empty() ? std::string() : p.back();
}

class BridgeHa : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(broker.Start()) << broker.log();
        // Home Assistant's side: sees everything, and sends commands as it does.
        ha = std::make_unique<Subscriber>(broker.port(), "home-assistant");
        ASSERT_TRUE(ha->Connected(kArrives));
        hall = Sim("hall", {"--address", "1"});
        annex = Sim("annex", {"--address", "1-2", "--silent", "2"});
        // pymodbus holds what a write sends apart from what a read gives: a read-back differs.
        lab = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", KT7604_PYMODBUS_STATION, "--wide"});
        const auto path = lab->ReadLine(kArrives);
        ASSERT_TRUE(path) << lab->err();
        labPath = *path;
    }

    std::unique_ptr<ChildProcess> Sim(const std::string& name, std::vector<std::string> options) {
        options.insert(options.begin(),
                       {KT7604_SIM_PATH, "--log", "--link", (dir.path() / name).string()});
        auto sim = std::make_unique<ChildProcess>(options);
        EXPECT_TRUE(sim->ReadLine(kArrives)) << "no simulator";
        return sim;
    }

    void StartBridge() {
        std::ostringstream out;
        out << "[broker]\nport = " << broker.port() << "\nclient_id = \"" << kClientId
            << "\"\nreconnect_min_ms = 50\nreconnect_max_ms = 300\n"
            << "[[line]]\nname = \"hall\"\nport = \"" << (dir.path() / "hall").string()
            << "\"\ntimeout_ms = 100\n"
            << "[[line.station]]\naddress = 1\nwritable = [0, 1, 2, 3]\ninterval_ms = 200\n"
            << "[[line]]\nname = \"annex\"\nport = \"" << (dir.path() / "annex").string()
            << "\"\ntimeout_ms = 60\nretries = 0\nbackoff_max_ms = 400\n"
            << "[[line.station]]\naddress = 1\ninterval_ms = 200\n"
            << "[[line.station]]\naddress = 2\nwritable = [4]\ninterval_ms = 200\n"
            << "[[line]]\nname = \"lab\"\nport = \"" << labPath << "\"\ntimeout_ms = 300\n"
            << "[[line.station]]\naddress = 1\nwritable = [0]\ninterval_ms = 500\n";
        const std::filesystem::path file = dir.path() / "bridge.toml";
        std::ofstream(file) << out.str();
        bridge = std::make_unique<ChildProcess>(
            std::vector<std::string>{KT7604_BRIDGE_PATH, "--config", file.string()});
        // Up once every row of every writable station has been read.
        ASSERT_TRUE(Wait([](const std::vector<Received>& all) {
            return !Payloads(all, "kt7604/hall/1/param/7").empty() &&
                   !Payloads(all, "kt7604/lab/1/param/7").empty();
        })) << bridge->err();
    }

    void Pump() {
        for (ChildProcess* p : {bridge.get(), hall.get(), annex.get(), lab.get()}) {
            if (p) {
                p->CollectAvailable();
            }
        }
    }

    bool Wait(const std::function<bool(const std::vector<Received>&)>& done) {
        return ha->WaitFor(done, kArrives, [this] { Pump(); });
    }

    static std::string Set(const std::string& station, int row) {
        return "kt7604/" + station + "/param/" + std::to_string(row) + "/set";
    }
    static std::string ResultTopic(const std::string& station, int row) {
        return "kt7604/" + station + "/param/" + std::to_string(row) + "/result";
    }

    // Sends a command as Home Assistant does and waits for its result.
    json Command(const std::string& station, int row, const std::string& payload, int qos = 1) {
        const std::string result = ResultTopic(station, row);
        const std::size_t before = Payloads(ha->Messages(), result).size();
        EXPECT_TRUE(ha->Publish(Set(station, row), payload, qos, false));
        if (!Wait([&](const auto& all) { return Payloads(all, result).size() > before; })) {
            ADD_FAILURE() << "no result on " << result << "\n" << bridge->err();
            return json();
        }
        return json::parse(Payloads(ha->Messages(), result)[before]);
    }

    TempDir dir;
    ScopedEnv stateDirectory{"STATE_DIRECTORY", (dir.path() / "state").string()};
    Broker broker{dir.path(), {"log_type subscribe"}};
    std::unique_ptr<Subscriber> ha;
    std::unique_ptr<ChildProcess> hall;
    std::unique_ptr<ChildProcess> annex;
    std::unique_ptr<ChildProcess> lab;
    std::string labPath;
    std::unique_ptr<ChildProcess> bridge;
};

TEST_F(BridgeHa, EveryRowIsReadAtStartAndShownAsTheWindowShowsIt) {
    StartBridge();
    // The simulator's rows as it starts.
    const std::vector<std::string> expected = {"1.0000", "1",   "10",  "500",
                                               "500",    "500", "500", "500"};
    // Retained: a client that comes later gets them from the broker, flagged so.
    Subscriber late(broker.port(), "late");
    ASSERT_TRUE(late.Connected(kArrives));
    ASSERT_TRUE(late.WaitFor(
        [](const auto& all) { return !Payloads(all, "kt7604/hall/1/param/7").empty(); }, kArrives));
    for (int row = 0; row < 8; ++row) {
        const std::string topic = "kt7604/hall/1/param/" + std::to_string(row);
        EXPECT_EQ(ha->Last(topic), expected[static_cast<std::size_t>(row)]) << topic;
        const auto kept = late.On(topic);
        ASSERT_EQ(kept.size(), 1U) << topic;
        EXPECT_TRUE(kept[0].retained) << topic;
        EXPECT_EQ(kept[0].payload, expected[static_cast<std::size_t>(row)]) << topic;
    }
    EXPECT_TRUE(ha->On("kt7604/annex/1/param/0").empty()) << "a read-only station's rows";
}

// A write that reads back, at QoS 0 and 1: the register written, the row read back, the
// result ok, the state what was read back, and every row read again after it.
TEST_F(BridgeHa, AWriteThatReadsBackIsOkAndTheRowsAreReadAgain) {
    StartBridge();
    struct Case {
        int row;
        std::string payload;
        int qos;
        std::string written;  // the request, without its check code
        std::string shown;
    };
    for (const Case& c : std::vector<Case>{{2, "30", 0, "01 06 0A 07 00 1E", "30"},
                                           {0, "1.2345", 1, "01 06 0A 05 30 39", "1.2345"},
                                           {3, "2", 1, "01 06 0A 08 00 0D", "13"}}) {
        SCOPED_TRACE(c.payload);
        const std::size_t mark = Requests(*hall).size();
        const json r = Command("hall/1", c.row, c.payload, c.qos);
        EXPECT_EQ(r.value("ok", false), true) << r.dump();
        EXPECT_EQ(r.value("asked", ""), c.payload);
        EXPECT_EQ(r.value("read_back", ""), c.shown);
        EXPECT_FALSE(r.contains("reason"));
        EXPECT_TRUE(r.contains("time"));
        const std::string state = "kt7604/hall/1/param/" + std::to_string(c.row);
        EXPECT_TRUE(Wait([&](const auto& all) { return Latest(all, state) == c.shown; }));
        ASSERT_TRUE(Wait([&](const auto&) {
            const std::vector<std::string> rx = Requests(*hall);
            return std::any_of(
                rx.begin() + static_cast<long>(mark), rx.end(),
                [](const std::string& q) { return q.starts_with("01 03 00 05 00 08"); });
        })) << "the rows are read again after the write";
        const std::vector<std::string> rx = Requests(*hall);
        std::vector<std::string> after(rx.begin() + static_cast<long>(mark), rx.end());
        const auto write = std::find_if(after.begin(), after.end(), [&](const std::string& q) {
            return q.starts_with(c.written);
        });
        ASSERT_NE(write, after.end()) << ::testing::PrintToString(after);
        ASSERT_NE(write + 1, after.end());
        EXPECT_TRUE(
            (write + 1)->starts_with("01 03 00 0" + std::string(1, "56789ABC"[c.row]) + " 00 01"))
            << "the read-back comes right after the write: " << *(write + 1);
    }
}

TEST_F(BridgeHa, AWriteThatReadsBackAnotherValueIsNotOkAndTheStateIsWhatWasReadBack) {
    StartBridge();
    const json r = Command("lab/1", 0, "1.5");
    EXPECT_EQ(r.value("ok", true), false) << r.dump();
    EXPECT_EQ(r.value("read_back", ""), "1.0000");
    EXPECT_NE(r.value("reason", "").find("read back 1.0000, not the 1.5000 written"),
              std::string::npos)
        << r.dump();
    EXPECT_EQ(ha->Last("kt7604/lab/1/param/0"), "1.0000");
}

// Refused before anything reaches the line: a result with the reason, and no write at all.
struct Refused {
    const char* name;
    std::string station;
    int row;
    std::string payload;
    int qos;
    std::string reason;
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.name;
}

class BridgeHaRefusal : public BridgeHa, public ::testing::WithParamInterface<Refused> {};

TEST_P(BridgeHaRefusal, SendsNothingAndSaysWhy) {
    const Refused& c = GetParam();
    StartBridge();
    const json r = Command(c.station, c.row, c.payload, c.qos);
    EXPECT_EQ(r.value("ok", true), false) << r.dump();
    EXPECT_EQ(r.value("asked", "?"), c.payload);
    EXPECT_TRUE(r.at("read_back").is_null());
    EXPECT_NE(r.value("reason", "").find(c.reason), std::string::npos) << r.dump();
    // Whatever a refusal could have sent would have gone before its result.
    EXPECT_TRUE(Writes(*hall).empty()) << ::testing::PrintToString(Writes(*hall));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BridgeHaRefusal,
    ::testing::Values(Refused{"OutOfRange", "hall/1", 2, "50001", 1, "out of range"},
                      Refused{"TooManyDecimals", "hall/1", 0, "1.23456", 0, "too many decimals"},
                      Refused{"FractionForAWholeRow", "hall/1", 2, "2.5", 1, "too many decimals"},
                      Refused{"NotANumber", "hall/1", 2, "thirty", 1, "not a number"},
                      Refused{"RowNotWritable", "hall/1", 5, "500", 0, "not writable"},
                      Refused{"SelectValueOutOfRange", "hall/1", 1, "3", 1, "out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

// A command left retained on the broker is handed to the bridge as retained when it
// subscribes, at every connection: never carried out. An empty retained message (how a
// retained one is taken away) is not one either.
TEST_F(BridgeHa, ARetainedCommandAndAnEmptyRetainedOneAreNeverCarriedOut) {
    ASSERT_TRUE(ha->Publish(Set("hall/1", 2), "40", 1, true));
    ASSERT_TRUE(Wait([](const auto& all) { return !Payloads(all, Set("hall/1", 2)).empty(); }));
    StartBridge();
    ASSERT_TRUE(Wait([](const auto& all) {
        return !Payloads(all, ResultTopic("hall/1", 2)).empty();
    })) << bridge->err();
    const json r = json::parse(ha->Last(ResultTopic("hall/1", 2)));
    EXPECT_EQ(r.value("ok", true), false);
    EXPECT_NE(r.value("reason", "").find("retained"), std::string::npos) << r.dump();

    // Taken away while the bridge listens.
    const json removed = Command("hall/1", 2, "");
    EXPECT_EQ(removed.value("ok", true), false);
    EXPECT_NE(removed.value("reason", "").find("empty"), std::string::npos) << removed.dump();
    // A later command goes through the same line: the others went before it, without a write.
    const json later = Command("hall/1", 2, "25");
    EXPECT_EQ(later.value("ok", false), true) << later.dump();
    EXPECT_EQ(Writes(*hall), (std::vector<std::string>{"01 06 0A 07 00 19"}));
    EXPECT_EQ(ha->Last("kt7604/hall/1/param/2"), "25");
}

// Three commands for one row in a row, faster than the line carries them out: the last one
// stands, and each gets exactly one result, ok or replaced before it was written.
TEST_F(BridgeHa, CommandsInARowLeaveTheLastValueAndOneResultEach) {
    StartBridge();
    const std::string result = ResultTopic("hall/1", 2);
    for (const char* v : {"31", "32", "33"}) {
        ASSERT_TRUE(ha->Publish(Set("hall/1", 2), v, 1, false));
    }
    ASSERT_TRUE(Wait([&](const auto& all) { return Payloads(all, result).size() >= 3; }));
    ASSERT_TRUE(
        Wait([&](const auto& all) { return Latest(all, "kt7604/hall/1/param/2") == "33"; }));
    std::map<std::string, json> byAsked;
    for (const std::string& p : Payloads(ha->Messages(), result)) {
        const json j = json::parse(p);
        EXPECT_TRUE(byAsked.emplace(j.value("asked", ""), j).second) << "two results: " << p;
    }
    ASSERT_EQ(byAsked.size(), 3U);
    EXPECT_EQ(byAsked["33"].value("ok", false), true);
    std::vector<std::string> written = Writes(*hall);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), "01 06 0A 07 00 21") << "33 was the last written";
    for (const char* v : {"31", "32"}) {
        const json& j = byAsked[v];
        const bool sent = std::find(written.begin(), written.end(),
                                    std::string("01 06 0A 07 00 ") + (v[1] == '1' ? "1F" : "20")) !=
                          written.end();
        if (sent) {
            EXPECT_EQ(j.value("ok", false), true) << j.dump();
        } else {
            EXPECT_NE(j.value("reason", "").find("replaced by a later command"), std::string::npos)
                << j.dump();
        }
    }
}

TEST_F(BridgeHa, ACommandToAStationThatDoesNotAnswerSaysSoAfterItsTimeout) {
    StartBridge();
    const auto sent = std::chrono::steady_clock::now();
    const json r = Command("annex/2", 4, "100", 0);
    const auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(r.value("ok", true), false) << r.dump();
    EXPECT_NE(r.value("reason", "").find("the write: no reply"), std::string::npos) << r.dump();
    EXPECT_TRUE(r.at("read_back").is_null());
    // The line's timeout, one attempt (retries = 0).
    EXPECT_GE(took, std::chrono::milliseconds(60));
    EXPECT_EQ(Writes(*annex), (std::vector<std::string>{"02 06 0A 09 00 64"}))
        << "sent once, to the silent station";
}

// What Home Assistant's MQTT platforms require of a discovered entity, by its domain: the
// keys without which the platform refuses the config, and the entity categories it takes.
struct Platform {
    std::vector<std::string> required;
    std::set<std::string> categories;
};

const std::map<std::string, Platform> kPlatforms = {
    {"number", {{"command_topic"}, {"config", "diagnostic"}}},
    {"select", {{"command_topic", "options"}, {"config", "diagnostic"}}},
    // A sensor is never a config entity.
    {"sensor", {{"state_topic"}, {"diagnostic"}}},
};

TEST_F(BridgeHa, DiscoveryOfNumbersSelectsAndDiagnosticsHoldsWhatHomeAssistantRequires) {
    StartBridge();
    ASSERT_TRUE(Wait([](const auto& all) {
        return !Payloads(all, "homeassistant/sensor/kt7604_bridge_line_lab/config").empty();
    }));
    std::map<std::string, json> configs;
    for (const auto& m : ha->Messages()) {
        if (m.topic.starts_with("homeassistant/") && m.topic.ends_with("/config")) {
            configs[m.topic] = json::parse(m.payload);
        }
    }
    std::map<std::string, std::set<std::string>> seen;  // domain -> unique ids
    for (const auto& [topic, j] : configs) {
        SCOPED_TRACE(topic);
        const std::string domain = topic.substr(14, topic.find('/', 14) - 14);
        ASSERT_TRUE(kPlatforms.contains(domain));
        const Platform& p = kPlatforms.at(domain);
        for (const std::string& key : p.required) {
            EXPECT_TRUE(j.contains(key)) << key;
        }
        ASSERT_TRUE(j.contains("unique_id"));
        seen[domain].insert(j["unique_id"]);
        EXPECT_EQ(j.value("default_entity_id", "").rfind(domain + ".", 0), 0U);
        if (j.contains("entity_category")) {
            EXPECT_TRUE(p.categories.contains(j["entity_category"])) << j["entity_category"];
        }
        if (j.contains("enabled_by_default")) {
            EXPECT_TRUE(j["enabled_by_default"].is_boolean());
        }
        for (const json& a : j.at("availability")) {
            EXPECT_TRUE(a.contains("topic"));
        }
        if (domain == "number") {
            // Home Assistant's number platform refuses a step below 0.001 and min above max.
            EXPECT_GE(j.value("step", 1.0), 0.001);
            EXPECT_LE(j.value("min", 1.0), j.value("max", 100.0));
            EXPECT_EQ(j.value("entity_category", ""), "config");
        }
        if (domain == "select" || j.value("device_class", "") == "enum") {
            ASSERT_TRUE(j.at("options").is_array());
            EXPECT_FALSE(j.at("options").empty());
            for (const json& o : j.at("options")) {
                EXPECT_TRUE(o.is_string());
            }
        }
        if (domain == "select") {
            EXPECT_EQ(j.value("entity_category", ""), "config");
        }
    }
    EXPECT_EQ(seen["number"],
              (std::set<std::string>{"kt7604_hall_1_range_scale", "kt7604_hall_1_upload_interval",
                                     "kt7604_annex_2_co2_correction", "kt7604_lab_1_range_scale"}));
    EXPECT_EQ(seen["select"], (std::set<std::string>{"kt7604_hall_1_communication_mode",
                                                     "kt7604_hall_1_illuminance_correction"}));
    for (const char* id :
         {"kt7604_annex_1_state", "kt7604_annex_2_last_fault", "kt7604_hall_1_reply_time",
          "kt7604_bridge_queue", "kt7604_bridge_line_annex"}) {
        EXPECT_TRUE(seen["sensor"].contains(id)) << id;
    }
}

// The health a diagnostic entity shows, as the bridge publishes it (retained).
TEST_F(BridgeHa, EachStationsHealthAndTheLinesAreThere) {
    StartBridge();
    ASSERT_TRUE(Wait([](const auto& all) {
        const auto healthy = Payloads(all, "kt7604/hall/1/health");
        const auto silent = Payloads(all, "kt7604/annex/2/health");
        return !healthy.empty() && json::parse(healthy.back()).value("state", "") == "online" &&
               !silent.empty() && json::parse(silent.back()).value("state", "") == "no answer";
    }));
    const json silent = json::parse(ha->Last("kt7604/annex/2/health"));
    EXPECT_EQ(silent.value("last_fault", ""), "no reply");
    EXPECT_GE(silent.value("failed_polls", 0), 1);
    EXPECT_TRUE(silent.at("reply_ms").is_null());
    ASSERT_TRUE(Wait([](const auto& all) {
        const auto b = Payloads(all, "kt7604/bridge/health");
        return !b.empty() && json::parse(b.back())["lines"] ==
                                 json({{"hall", "open"}, {"annex", "open"}, {"lab", "open"}});
    }));
    // Published when it changes, not on every poll: a healthy station's reply time moves
    // within its band, so a dozen polls bring far fewer health messages.
    const std::size_t before = ha->On("kt7604/hall/1/health").size();
    const std::size_t readings = ha->On("kt7604/hall/1/state").size();
    ASSERT_TRUE(Wait([&](const auto& all) {
        return Payloads(all, "kt7604/hall/1/state").size() >= readings + 12;
    }));
    EXPECT_LE(ha->On("kt7604/hall/1/health").size() - before, 6U);
}

// Nothing of a station's is taken from the broker but the command topics of the rows it may
// set: the bridge's subscriptions, as the broker logged them.
TEST_F(BridgeHa, TheBridgeSubscribesToItsOwnCommandTopicsAndNothingElseOfItsStations) {
    StartBridge();
    std::set<std::string> subscribed;
    const std::string mark = " " + kClientId + " 1 ";
    for (std::istringstream log(broker.log()); !log.eof();) {
        std::string line;
        std::getline(log, line);
        if (const std::size_t at = line.find(mark); at != std::string::npos) {
            subscribed.insert(line.substr(at + mark.size()));
        }
    }
    EXPECT_EQ(subscribed, (std::set<std::string>{
                              "homeassistant/status",
                              "homeassistant/sensor/+/config",
                              "homeassistant/number/+/config",
                              "homeassistant/select/+/config",
                              "kt7604/hall/1/param/+/set",
                              "kt7604/annex/2/param/+/set",
                              "kt7604/lab/1/param/+/set",
                              // Another bridge's question about the prefix this one holds.
                              "kt7604/bridge/who",
                          }))
        << broker.log();
}

// The ACL file docs/bridge.md gives a site, on a real mosquitto: Home Assistant's user sets a
// row, another user's command never reaches the bridge, and the bridge runs as its own user.
TEST(BridgeAcl, OnlyHomeAssistantsUserCanSendACommand) {
    std::ifstream doc(KT7604_BRIDGE_DOC);
    const std::string text((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
    const std::string head = "# /etc/mosquitto/kt7604.acl\n";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << "no ACL file in docs/bridge.md";
    const std::string acl = text.substr(at, text.find("```", at) - at);

    TempDir dir;
    ScopedEnv stateDirectory{"STATE_DIRECTORY", (dir.path() / "state").string()};
    const std::filesystem::path passwords = dir.path() / "passwd";
    for (const char* user : {"kt7604-bridge", "homeassistant", "historian"}) {
        std::vector<std::string> argv = {"/usr/bin/mosquitto_passwd", "-b"};
        if (user == std::string("kt7604-bridge")) {
            argv.push_back("-c");
        }
        argv.insert(argv.end(), {passwords.string(), user, std::string(user) + "-secret"});
        ASSERT_EQ(RunCommand(argv, kArrives).exitCode, 0);
    }
    std::ofstream(dir.path() / "kt7604.acl") << acl;
    // The broker's debug log names what it denies.
    Broker broker(dir.path(),
                  {"password_file " + passwords.string(),
                   "acl_file " + (dir.path() / "kt7604.acl").string(), "log_type debug"});
    ASSERT_TRUE(broker.Start()) << broker.log();
    Subscriber ha(broker.port(), "ha", "homeassistant", "homeassistant-secret");
    Subscriber other(broker.port(), "other", "historian", "historian-secret");
    ASSERT_TRUE(ha.Connected(kArrives));
    ASSERT_TRUE(other.Connected(kArrives));
    ChildProcess sim({KT7604_SIM_PATH, "--log", "--link", (dir.path() / "hall").string()});
    ASSERT_TRUE(sim.ReadLine(kArrives));

    const std::filesystem::path secret = dir.path() / "bridge.secret";
    std::ofstream(secret) << "kt7604-bridge-secret\n";
    std::filesystem::permissions(secret, std::filesystem::perms::owner_read);
    const std::filesystem::path config = dir.path() / "bridge.toml";
    std::ofstream(config) << "[broker]\nport = " << broker.port()
                          << "\nusername = \"kt7604-bridge\"\npassword_file = \"" << secret.string()
                          << "\"\n[[line]]\nname = \"hall\"\nport = \""
                          << (dir.path() / "hall").string()
                          << "\"\n[[line.station]]\naddress = 1\nwritable = [2]\n";
    ChildProcess bridge({KT7604_BRIDGE_PATH, "--config", config.string()});
    // The broker's debug log is drained too, so that its pipe never fills.
    const auto pump = [&] {
        bridge.CollectAvailable();
        sim.CollectAvailable();
        broker.log();
    };
    ASSERT_TRUE(
        ha.WaitFor([](const auto& all) { return Latest(all, "kt7604/hall/1/param/2") == "10"; },
                   kArrives, pump))
        << bridge.err() << broker.log();

    const std::string set = "kt7604/hall/1/param/2/set";
    ASSERT_TRUE(other.Publish(set, "40", 1, false));
    ASSERT_TRUE(ha.WaitFor(
        [&](const auto&) {
            return broker.log().find("Denied PUBLISH from other") != std::string::npos;
        },
        kArrives, pump))
        << broker.log();
    ASSERT_TRUE(ha.Publish(set, "41", 1, false));
    const std::string result = "kt7604/hall/1/param/2/result";
    ASSERT_TRUE(
        ha.WaitFor([&](const auto& all) { return !Payloads(all, result).empty(); }, kArrives, pump))
        << bridge.err();
    const auto results = Payloads(ha.Messages(), result);
    ASSERT_EQ(results.size(), 1U) << "the other user's command never came";
    EXPECT_EQ(json::parse(results[0]).value("asked", ""), "41");
    EXPECT_EQ(json::parse(results[0]).value("ok", false), true) << results[0];
    EXPECT_EQ(Writes(sim), (std::vector<std::string>{"01 06 0A 07 00 29"}));
    EXPECT_EQ(broker.log().find("Denied PUBLISH from " + std::string("kt7604-bridge")),
              std::string::npos)
        << "the bridge publishes within what it is allowed";
}

}  // namespace
}  // namespace kt7604::testing
