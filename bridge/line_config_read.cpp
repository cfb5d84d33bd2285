// One [[line]] table: its name, its port (a serial port or a network one), the line's timing
// and its [[line.station]] tables, with no address and no topic level twice on one line.

#include "bridge/config_sections.h"

#include <algorithm>
#include <array>
#include <map>

#include "bridge/config_table.h"
#include "bridge/topic_rules.h"
#include "network/network_port.h"
#include "sensor/parameters.h"
#include "serial/device_names.h"

namespace kt7604::bridge::config {
namespace {

// ReadLineTiming accepts a rate only when it equals an entry here, so 10000 is refused although it
// lies inside the range asked for the key.
constexpr std::array<int, 12> kBaudRates = {1200,  2400,  4800,   9600,   14400,  19200,
                                            38400, 57600, 115200, 230400, 460800, 921600};

// Why a port text names nothing that could ever be a line: a port number outside 1..255
// ("COM0"), a path that is not absolute. Whether the device is there is the machine's to say,
// later.
std::optional<std::string> PortTextFault(const std::string& port) {
    if (const auto fault = TextFault(port, kMaxPathBytes)) {
        return fault;
    }
    if (network::IsNetworkPortText(port)) {
        return std::nullopt;  // a network port: ReadPort checks its address
    }
    // Two separate questions: whether the text has the form of a port number, and whether that
    // number maps to a device. The form without a device gets the range message; a text without
    // the form goes on to the path check.
    if (PortNumberOf(port)) {
        if (!DeviceForPortText(port)) {
            return "'" + port + "' names no port: ports are COM1..COM" +
                   std::to_string(kLastPortNumber) + " (or 1.." + std::to_string(kLastPortNumber) +
                   ")";
        }
        return std::nullopt;
    }
    // front() needs a text that is not empty; ReadPort turns empty strings away before it calls
    // this.
    if (port.front() != '/') {
        return "'" + port + "' is neither a port (COM1..COM" + std::to_string(kLastPortNumber) +
               ") nor a device path (it must begin with /, as /dev/ttyUSB0 does)";
    }
    return std::nullopt;
}

// `writable = [0, 2]`: parameter rows, each 0..7 and named once.
void ReadWritable(TableReader& r, std::vector<int>& out) {
    // Without the key the list stays as it came, empty for a fresh StationConfig, and the station
    // has no writable rows.
    const toml::node* node = r.Find("writable");
    if (!node) {
        return;
    }
    const toml::array* rows = node->as_array();
    if (!rows) {
        throw Fault{node->source(), r.Key("writable"),
                    "must be a list of parameter rows, such as [0, 2]"};
    }
    for (const toml::node& element : *rows) {
        const auto* row = element.as_integer();
        // as_integer gives null for an element of another type, so the null test has to come
        // first. The range is tested on the full-width value, before the cast to int below could
        // cut it.
        if (!row || row->get() < 0 || row->get() >= sensor::kParameterRows) {
            throw Fault{element.source(), r.Key("writable"),
                        "names no parameter row: rows are 0.." +
                            std::to_string(sensor::kParameterRows - 1)};
        }
        const int n = static_cast<int>(row->get());
        // A plain search is enough: with duplicates refused, the list never grows beyond
        // kParameterRows entries.
        if (std::find(out.begin(), out.end(), n) != out.end()) {
            throw Fault{element.source(), r.Key("writable"),
                        "row " + std::to_string(n) + " is named twice"};
        }
        out.push_back(n);
    }
}

// A sensor switched to active upload pushes unasked, and on a shared bus its frames collide
// with the polls of the others: the communication mode is for the one station of a line.
void RefuseSharedModeRow(const std::vector<const toml::table*>& tables,
                         const std::vector<StationConfig>& stations, const std::string& path) {
    if (stations.size() < 2) {
        return;
    }
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const std::vector<int>& w = stations[i].writable;
        if (std::find(w.begin(), w.end(), sensor::kModeRow) != w.end()) {
            // Index i must mean the same station in both lists; ReadStations sees to that by
            // adding one station per table, in order. The key is there to point at, since a row
            // gets into the list only from it.
            throw Fault{tables[i]->get("writable")->source(),
                        path + ".station[" + std::to_string(i) + "].writable",
                        "row 1 (communication mode) may be writable only for the one station "
                        "of a line: a station set to active upload would push into the polls of "
                        "the others"};
        }
    }
}

StationConfig ReadStation(const toml::table& table, const std::string& path) {
    StationConfig s;
    TableReader r(table, path);
    // The result is dereferenced untested, so this relies on the required form of Integer throwing
    // when it has no value to give. Modbus gives single stations the addresses 1..247.
    s.address = static_cast<int>(*r.Integer("address", 1, 247, true));
    r.String("name", s.name);
    RefuseText(table, path, "name", kMaxNameBytes);
    r.String("topic", s.topic);
    // The key's presence is tested rather than the text, so only a topic that was written is
    // checked; an omitted one goes on to the fallbacks.
    if (table.contains("topic") && !TopicSafe(s.topic)) {
        throw Fault{table.get("topic")->source(), r.Key("topic"),
                    "must be 1..64 letters, digits, '_' or '-'"};
    }
    if (s.topic.empty()) {
        s.topic = TopicLevel(s.name);
    }
    // Last fallback: with no topic and nothing usable in the name, address 5 gives the level "5".
    // A station therefore leaves here with a topic level in every case, and ReadStations can
    // compare them.
    if (s.topic.empty()) {
        s.topic = std::to_string(s.address);
    }
    r.Millis("interval_ms", s.interval, 10, 86'400'000);
    ReadWritable(r, s.writable);
    r.Millis("param_interval_ms", s.parameterInterval, 1000, 86'400'000);
    r.RefuseOthers();
    return s;
}

// The port as a number 1..255, "COM4", a device path or a network port; a network port is
// kept in one spelling, so that two lines on one gateway port are found.
std::string ReadPort(TableReader& r) {
    const toml::node* port = r.Find("port");
    if (!port) {
        throw Fault{r.table().source(), r.Key("port"), "missing; it is required here"};
    }
    std::string text;
    // A number is kept as text, so port = 4 becomes "4". An integer outside the range, such as
    // 256, or one not written in decimal is no string either and ends at the general message
    // below.
    if (port->is_integer() && WrittenInDecimal(*port) && port->as_integer()->get() >= 1 &&
        port->as_integer()->get() <= 255) {
        text = std::to_string(port->as_integer()->get());
    } else if (port->is_string() && !port->as_string()->get().empty()) {
        text = port->as_string()->get();
        if (const auto fault = PortTextFault(text)) {
            throw Fault{port->source(), r.Key("port"), *fault};
        }
    } else {
        throw Fault{port->source(), r.Key("port"),
                    "must be a port number 1..255, \"COM4\", a device path, "
                    "\"tcp://HOST:PORT\" or \"rtu+tcp://HOST:PORT\""};
    }
    // Serial ports and device paths go back as they were written: "4" and "COM4" stay two
    // different texts here. Only network ports are rewritten.
    if (!network::IsNetworkPortText(text)) {
        return text;
    }
    const auto parsed = network::ParseNetworkPort(text);
    if (const auto* fault = std::get_if<network::AddressFault>(&parsed)) {
        throw Fault{port->source(), r.Key("port"),
                    "'" + text + "' " + std::string(network::AddressFaultText(*fault))};
    }
    // The fault alternative was thrown above, so the parsed port is what is left to take.
    return network::NetworkPortText(std::get<network::NetworkPort>(parsed));
}

void ReadLineTiming(TableReader& r, LineConfig& l) {
    // An absent key gives no value, and the line keeps the rate LineConfig starts with; retries
    // and offline_after below work the same way.
    if (auto v = r.Integer("baud", 1, 4'000'000)) {
        if (std::find(kBaudRates.begin(), kBaudRates.end(), *v) == kBaudRates.end()) {
            throw Fault{r.table().get("baud")->source(), r.Key("baud"),
                        "is not a standard line rate (1200, 2400, 4800, 9600, 19200, 38400, "
                        "57600, 115200, ...)"};
        }
        // The value equals an entry of kBaudRates, so the cast to int loses nothing.
        l.baud = static_cast<int>(*v);
    }
    r.Millis("timeout_ms", l.timeout, 1, 60'000);
    if (auto v = r.Integer("retries", 0, 10)) {
        l.retries = static_cast<int>(*v);
    }
    r.Millis("backoff_max_ms", l.backoffMax, 10, 86'400'000);
    r.Millis("reopen_max_ms", l.reopenMax, 10, 86'400'000);
    r.Millis("connect_timeout_ms", l.connectTimeout, 10, 600'000);
    if (auto v = r.Integer("offline_after", 1, 100)) {
        l.offlineAfter = static_cast<int>(*v);
    }
}

std::vector<StationConfig> ReadStations(TableReader& r, const std::string& path) {
    const std::vector<const toml::table*> stations = Tables(r, "station", true);
    std::vector<StationConfig> out;
    // Both maps lead from a value to the index of the station that used it first, so that a fault
    // can name the earlier table.
    std::map<int, std::size_t> addresses;
    std::map<std::string, std::size_t> topics;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const std::string where = path + ".station[" + std::to_string(i) + "]";
        StationConfig s = ReadStation(*stations[i], where);
        // emplace leaves an existing entry alone and returns it. With address 3 in tables 0 and 2,
        // the fault points at station[2].address and names station[0].
        if (auto [it, fresh] = addresses.emplace(s.address, i); !fresh) {
            throw Fault{stations[i]->get("address")->source(), where + ".address",
                        "station " + std::to_string(s.address) + " is already " + path +
                            ".station[" + std::to_string(it->second) + "]"};
        }
        // Levels are compared after the fallbacks, so a station at address 5 with neither name nor
        // topic clashes with one whose topic is "5". The fault points at the whole table because
        // the level may come from no key at all.
        if (auto [it, fresh] = topics.emplace(s.topic, i); !fresh) {
            throw Fault{stations[i]->source(), where + ".name",
                        "its topic level '" + s.topic + "' is already that of " + path +
                            ".station[" + std::to_string(it->second) + "]; set a topic key"};
        }
        out.push_back(std::move(s));
    }
    // Has to wait for the end of the loop: while the first station is being read, nothing says yet
    // whether others share its line.
    RefuseSharedModeRow(stations, out, path);
    return out;
}

}  // namespace

// Parts are read in the order name, port, timing, stations. The first fault thrown ends the
// reading, so a table with several mistakes reports one at a time.
LineConfig ReadLine(const toml::table& table, const std::string& path) {
    LineConfig l;
    TableReader r(table, path);
    r.String("name", l.name, true);
    if (!TopicSafe(l.name) || l.name == "bridge") {
        throw Fault{
            table.get("name")->source(), r.Key("name"),
            "must be 1..64 letters, digits, '_' or '-' (it is a topic level), and not 'bridge'"};
    }
    l.port = ReadPort(r);
    ReadLineTiming(r, l);
    l.stations = ReadStations(r, path);
    r.RefuseOthers();
    return l;
}

}  // namespace kt7604::bridge::config
