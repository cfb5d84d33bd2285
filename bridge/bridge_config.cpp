#include "bridge/bridge_config.h"

#include "network/network_port.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>

#include "bridge/machine_checks.h"
#include "bridge/topic_rules.h"
#include "sensor/parameters.h"
#include "serial/device_names.h"

namespace kt7604::bridge {
namespace {

constexpr std::array<int, 12> kBaudRates = {1200,  2400,  4800,   9600,   14400,  19200,
                                            38400, 57600, 115200, 230400, 460800, 921600};

// A fault found while walking the document; carries its place until it becomes a ConfigError.
struct Fault {
    toml::source_region where;
    std::string key;
    std::string message;
};

constexpr std::size_t kMaxSiteId = 64;

// Where a key's value is, or the table's own place when the key is absent.
toml::source_region At(const toml::table& table, std::string_view key) {
    const toml::node* node = table.get(key);
    return node ? node->source() : table.source();
}

constexpr std::size_t kMaxMqttText = 256;
constexpr std::size_t kMaxPasswordBytes = 65535;

// The whole of `file` into `out`; what stood in the way otherwise. Only a regular file is
// read, and only when it is at most `limit` bytes: a directory, a device such as /dev/zero or
// a file of gigabytes is refused before any of it is read.
std::string ReadWholeFile(const std::filesystem::path& file, std::uintmax_t limit,
                          std::string& out) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return "is a directory, not a file";
    }
    if (!S_ISREG(info.st_mode)) {
        return S_ISCHR(info.st_mode) ? "is a device, not a file"
                                     : "is not a regular file (a pipe or socket)";
    }
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        return "is " + std::to_string(info.st_size) + " bytes, more than the " +
               std::to_string(limit) + " such a file can hold; it was not read";
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (out.size() > limit) {  // grown since
        return "grew past " + std::to_string(limit) + " bytes while it was read";
    }
    return {};
}
constexpr std::size_t kMaxPathBytes = 4096;

// A text value that cannot go to the broker as it is refused where it stands.
void RefuseText(const toml::table& table, const std::string& path, std::string_view key,
                std::size_t maxBytes) {
    const toml::node* node = table.get(key);
    if (!node || !node->is_string()) {
        return;
    }
    if (const auto fault = TextFault(node->as_string()->get(), maxBytes)) {
        throw Fault{node->source(), path + "." + std::string(key), *fault};
    }
}

// Why a port text names nothing that could ever be a line: a port number outside 1..255
// ("COM0"), a path that is not absolute. Whether the device is there is the machine's to say,
// later.
std::optional<std::string> PortTextFault(const std::string& port) {
    if (const auto fault = TextFault(port, kMaxPathBytes)) {
        return fault;
    }
    if (network::IsNetworkPortText(port)) {
        return std::nullopt;  // a network port: ReadLine checks its address
    }
    if (PortNumberOf(port)) {
        if (!DeviceForPortText(port)) {
            return "'" + port + "' names no port: ports are COM1..COM" +
                   std::to_string(kLastPortNumber) + " (or 1.." + std::to_string(kLastPortNumber) +
                   ")";
        }
        return std::nullopt;
    }
    if (port.front() != '/') {
        return "'" + port + "' is neither a port (COM1..COM" + std::to_string(kLastPortNumber) +
               ") nor a device path (it must begin with /, as /dev/ttyUSB0 does)";
    }
    return std::nullopt;
}

bool SiteIdSafe(std::string_view s) {
    return !s.empty() && s.size() <= kMaxSiteId && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool TopicSafe(std::string_view s) {
    return !s.empty() && s.size() <= kMaxLevelBytes && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
}

// Reads the keys of one table, each once, and refuses those it was not asked for.
class TableReader {
public:
    TableReader(const toml::table& table, std::string path)
        : table_(table), path_(std::move(path)) {}

    std::string Key(std::string_view key) const {
        return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    }

    const toml::node* Find(std::string_view key) {
        seen_.insert(std::string(key));
        return table_.get(key);
    }

    void String(std::string_view key, std::string& out, bool required = false) {
        const toml::node* node = Find(key);
        if (!node) {
            if (required) {
                throw Fault{table_.source(), Key(key), "missing; it is required here"};
            }
            return;
        }
        if (!node->is_string()) {
            throw Fault{node->source(), Key(key), "must be a string in quotes"};
        }
        out = node->as_string()->get();
    }

    void Bool(std::string_view key, bool& out) {
        if (const toml::node* node = Find(key)) {
            if (!node->is_boolean()) {
                throw Fault{node->source(), Key(key), "must be true or false"};
            }
            out = node->as_boolean()->get();
        }
    }

    // A whole number in [min, max]; `required` refuses its absence.
    std::optional<std::int64_t> Integer(std::string_view key, std::int64_t min, std::int64_t max,
                                        bool required = false) {
        const toml::node* node = Find(key);
        if (!node) {
            if (required) {
                throw Fault{table_.source(), Key(key), "missing; it is required here"};
            }
            return std::nullopt;
        }
        if (!node->is_integer()) {
            throw Fault{node->source(), Key(key), "must be a whole number"};
        }
        const std::int64_t v = node->as_integer()->get();
        if (v < min || v > max) {
            throw Fault{node->source(), Key(key),
                        "must be " + std::to_string(min) + ".." + std::to_string(max) + ", not " +
                            std::to_string(v)};
        }
        return v;
    }

    void Millis(std::string_view key, std::chrono::milliseconds& out, std::int64_t min,
                std::int64_t max) {
        if (const auto v = Integer(key, min, max)) {
            out = std::chrono::milliseconds(*v);
        }
    }

    // Keys that no reader asked for are typing errors more often than not: refuse them.
    void RefuseOthers() const {
        for (const auto& [key, node] : table_) {
            if (!seen_.contains(std::string(key.str()))) {
                throw Fault{key.source(), Key(key.str()), "unknown key"};
            }
        }
    }

    const toml::table& table() const { return table_; }

private:
    const toml::table& table_;
    std::string path_;
    std::set<std::string> seen_;
};

// The tables of an array of tables such as [[line]]; a plain value there is refused.
std::vector<const toml::table*> Tables(TableReader& parent, std::string_view key, bool required) {
    const toml::node* node = parent.Find(key);
    if (!node) {
        if (required) {
            throw Fault{parent.table().source(), parent.Key(key),
                        "missing; at least one [[" + parent.Key(key) + "]] table is needed"};
        }
        return {};
    }
    const toml::array* array = node->as_array();
    if (!array || !array->is_array_of_tables()) {
        throw Fault{node->source(), parent.Key(key),
                    "must be tables written [[" + parent.Key(key) + "]]"};
    }
    std::vector<const toml::table*> out;
    for (const toml::node& element : *array) {
        out.push_back(element.as_table());
    }
    return out;
}

void ReadTls(TableReader& r, BrokerConfig& b) {
    const toml::table& table = r.table();
    r.String("tls_ca_file", b.tlsCaFile);
    r.String("tls_cert_file", b.tlsCertFile);
    r.String("tls_key_file", b.tlsKeyFile);
    r.String("tls_version", b.tlsVersion);
    for (const char* key : {"tls_ca_file", "tls_cert_file", "tls_key_file"}) {
        RefuseText(table, "broker", key, kMaxPathBytes);
    }
    if (b.tlsCertFile.empty() != b.tlsKeyFile.empty()) {
        const char* given = b.tlsCertFile.empty() ? "tls_key_file" : "tls_cert_file";
        throw Fault{At(table, given), std::string("broker.") + given,
                    "a client certificate needs both tls_cert_file and tls_key_file"};
    }
    if (table.contains("tls_version") && b.tlsVersion != "tlsv1.2" && b.tlsVersion != "tlsv1.3") {
        throw Fault{At(table, "tls_version"), "broker.tls_version",
                    "must be \"tlsv1.2\" or \"tlsv1.3\" (leave it out for libmosquitto's "
                    "choice)"};
    }
    for (const char* key : {"tls_cert_file", "tls_version"}) {
        if (table.contains(key) && b.tlsCaFile.empty()) {
            throw Fault{At(table, key), std::string("broker.") + key,
                        "TLS needs tls_ca_file, the CA the broker's certificate is checked "
                        "against (/etc/ssl/certs/ca-certificates.crt for a public one)"};
        }
    }
}

BrokerConfig ReadBroker(const toml::table* table) {
    BrokerConfig b;
    if (!table) {
        return b;
    }
    TableReader r(*table, "broker");
    r.String("host", b.host);
    if (b.host.empty()) {
        throw Fault{table->get("host")->source(), "broker.host", "must not be empty"};
    }
    if (auto v = r.Integer("port", 1, 65535)) {
        b.port = static_cast<int>(*v);
    }
    r.String("client_id", b.clientId);
    if (table->contains("client_id") && b.clientId.empty()) {
        throw Fault{table->source(), "broker.client_id", "must be a non-empty name"};
    }
    r.String("username", b.username);
    for (const char* key : {"host", "client_id", "username"}) {
        RefuseText(*table, "broker", key, kMaxMqttText);
    }
    r.String("password_file", b.passwordFile);
    r.String("password_env", b.passwordEnv);
    if (!b.passwordFile.empty() && !b.passwordEnv.empty()) {
        throw Fault{table->get("password_env")->source(), "broker.password_env",
                    "give password_file or password_env, not both"};
    }
    if (table->contains("password")) {
        throw Fault{table->get("password")->source(), "broker.password",
                    "the password is not kept in this file: name a password_file or password_env"};
    }
    if ((!b.passwordFile.empty() || !b.passwordEnv.empty()) && b.username.empty()) {
        throw Fault{table->source(), "broker.username", "a password needs a username"};
    }
    ReadTls(r, b);
    r.String("topic_prefix", b.topicPrefix);
    if (const auto fault = TopicFault(b.topicPrefix, kMaxPrefixBytes)) {
        throw Fault{At(*table, "topic_prefix"), "broker.topic_prefix", *fault};
    }
    if (b.topicPrefix.empty() || b.topicPrefix.front() == '/' || b.topicPrefix.back() == '/') {
        throw Fault{At(*table, "topic_prefix"), "broker.topic_prefix",
                    "must be a topic without '/' at either end"};
    }
    r.String("site_id", b.siteId);
    if (table->contains("site_id")) {
        if (!SiteIdSafe(b.siteId)) {
            throw Fault{
                table->get("site_id")->source(), "broker.site_id",
                "must be 1.." + std::to_string(kMaxSiteId) + " lower-case letters, digits or '_'"};
        }
    } else {
        b.siteId = TopicLevel(b.topicPrefix).substr(0, kMaxSiteId);
        if (b.siteId.empty()) {
            throw Fault{At(*table, "topic_prefix"), "broker.topic_prefix",
                        "has no ASCII letter or digit to make the site id of: set broker.site_id"};
        }
    }
    r.Bool("discovery", b.discovery);
    r.String("discovery_prefix", b.discoveryPrefix);
    r.String("manufacturer", b.manufacturer);
    RefuseText(*table, "broker", "manufacturer", kMaxNameBytes);
    if (!TopicSafe(b.discoveryPrefix)) {
        throw Fault{table->get("discovery_prefix")->source(), "broker.discovery_prefix",
                    "must be 1..64 letters, digits, '_' or '-'"};
    }
    if (auto v = r.Integer("queue_limit", 1, static_cast<std::int64_t>(kMaxQueueLimit))) {
        b.queueLimit = static_cast<std::size_t>(*v);
    }
    if (auto v = r.Integer("queue_max_mb", 1, 65'536)) {
        b.queueMaxBytes = static_cast<std::size_t>(*v) << 20;
    }
    r.Bool("spool", b.spool);
    r.String("spool_dir", b.spoolDir);
    if (table->contains("spool_dir") &&
        (b.spoolDir.empty() || b.spoolDir.find('\0') != std::string::npos)) {
        throw Fault{table->get("spool_dir")->source(), "broker.spool_dir", "must name a directory"};
    }
    if (auto v = r.Integer("keepalive_s", 5, 3600)) {
        b.keepaliveS = static_cast<int>(*v);
    }
    r.Millis("reconnect_min_ms", b.reconnectMin, 10, 3'600'000);
    r.Millis("reconnect_max_ms", b.reconnectMax, 10, 3'600'000);
    if (b.reconnectMax < b.reconnectMin) {
        throw Fault{table->source(), "broker.reconnect_max_ms",
                    "must not be below reconnect_min_ms"};
    }
    r.RefuseOthers();
    return b;
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}

// `writable = [0, 2]`: parameter rows, each 0..7 and named once.
void ReadWritable(TableReader& r, std::vector<int>& out) {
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
        if (!row || row->get() < 0 || row->get() >= sensor::kParameterRows) {
            throw Fault{element.source(), r.Key("writable"),
                        "names no parameter row: rows are 0.." +
                            std::to_string(sensor::kParameterRows - 1)};
        }
        const int n = static_cast<int>(row->get());
        if (std::find(out.begin(), out.end(), n) != out.end()) {
            throw Fault{element.source(), r.Key("writable"),
                        "row " + std::to_string(n) + " is named twice"};
        }
        out.push_back(n);
    }
}

StationConfig ReadStation(const toml::table& table, const std::string& path) {
    StationConfig s;
    TableReader r(table, path);
    s.address = static_cast<int>(*r.Integer("address", 1, 247, true));
    r.String("name", s.name);
    RefuseText(table, path, "name", kMaxNameBytes);
    r.String("topic", s.topic);
    if (table.contains("topic") && !TopicSafe(s.topic)) {
        throw Fault{table.get("topic")->source(), r.Key("topic"),
                    "must be 1..64 letters, digits, '_' or '-'"};
    }
    if (s.topic.empty()) {
        s.topic = TopicLevel(s.name);
    }
    if (s.topic.empty()) {
        s.topic = std::to_string(s.address);
    }
    r.Millis("interval_ms", s.interval, 10, 86'400'000);
    ReadWritable(r, s.writable);
    r.Millis("param_interval_ms", s.parameterInterval, 1000, 86'400'000);
    r.RefuseOthers();
    return s;
}

LineConfig ReadLine(const toml::table& table, const std::string& path) {
    LineConfig l;
    TableReader r(table, path);
    r.String("name", l.name, true);
    if (!TopicSafe(l.name) || l.name == "bridge") {
        throw Fault{
            table.get("name")->source(), r.Key("name"),
            "must be 1..64 letters, digits, '_' or '-' (it is a topic level), and not 'bridge'"};
    }
    const toml::node* port = r.Find("port");
    if (!port) {
        throw Fault{table.source(), r.Key("port"), "missing; it is required here"};
    }
    if (port->is_integer() && port->as_integer()->get() >= 1 && port->as_integer()->get() <= 255) {
        l.port = std::to_string(port->as_integer()->get());
    } else if (port->is_string() && !port->as_string()->get().empty()) {
        l.port = port->as_string()->get();
        if (const auto fault = PortTextFault(l.port)) {
            throw Fault{port->source(), r.Key("port"), *fault};
        }
    } else {
        throw Fault{port->source(), r.Key("port"),
                    "must be a port number 1..255, \"COM4\", a device path, "
                    "\"tcp://HOST:PORT\" or \"rtu+tcp://HOST:PORT\""};
    }
    if (network::IsNetworkPortText(l.port)) {
        const auto parsed = network::ParseNetworkPort(l.port);
        if (const auto* fault = std::get_if<network::AddressFault>(&parsed)) {
            throw Fault{port->source(), r.Key("port"),
                        "'" + l.port + "' " + std::string(network::AddressFaultText(*fault))};
        }
        // One spelling per connection, so that two lines on one gateway port are found.
        l.port = network::NetworkPortText(std::get<network::NetworkPort>(parsed));
    }
    if (auto v = r.Integer("baud", 1, 4'000'000)) {
        if (std::find(kBaudRates.begin(), kBaudRates.end(), *v) == kBaudRates.end()) {
            throw Fault{table.get("baud")->source(), r.Key("baud"),
                        "is not a standard line rate (1200, 2400, 4800, 9600, 19200, 38400, "
                        "57600, 115200, ...)"};
        }
        l.baud = static_cast<int>(*v);
    }
    r.Millis("timeout_ms", l.timeout, 1, 60'000);
    if (auto v = r.Integer("retries", 0, 10)) {
        l.retries = static_cast<int>(*v);
    }
    r.Millis("backoff_max_ms", l.backoffMax, 10, 86'400'000);
    r.Millis("reopen_max_ms", l.reopenMax, 10, 86'400'000);
    r.Millis("connect_timeout_ms", l.connectTimeout, 10, 600'000);

    const std::vector<const toml::table*> stations = Tables(r, "station", true);
    std::map<int, std::size_t> addresses;
    std::map<std::string, std::size_t> topics;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const std::string where = path + ".station[" + std::to_string(i) + "]";
        StationConfig s = ReadStation(*stations[i], where);
        if (auto [it, fresh] = addresses.emplace(s.address, i); !fresh) {
            throw Fault{stations[i]->get("address")->source(), where + ".address",
                        "station " + std::to_string(s.address) + " is already " + path +
                            ".station[" + std::to_string(it->second) + "]"};
        }
        if (auto [it, fresh] = topics.emplace(s.topic, i); !fresh) {
            throw Fault{stations[i]->source(), where + ".name",
                        "its topic level '" + s.topic + "' is already that of " + path +
                            ".station[" + std::to_string(it->second) + "]; set a topic key"};
        }
        l.stations.push_back(std::move(s));
    }
    // A sensor switched to active upload pushes unasked, and on a shared bus its frames
    // collide with the polls of the others.
    if (l.stations.size() > 1) {
        for (std::size_t i = 0; i < stations.size(); ++i) {
            const std::vector<int>& w = l.stations[i].writable;
            if (std::find(w.begin(), w.end(), sensor::kModeRow) != w.end()) {
                throw Fault{stations[i]->get("writable")->source(),
                            path + ".station[" + std::to_string(i) + "].writable",
                            "row 1 (communication mode) may be writable only for the one "
                            "station of a line: a station set to active upload would push "
                            "into the polls of the others"};
            }
        }
    }
    r.RefuseOthers();
    return l;
}

BridgeConfig ReadDocument(const toml::table& root) {
    BridgeConfig c;
    TableReader r(root, "");
    const toml::node* broker = r.Find("broker");
    if (broker && !broker->is_table()) {
        throw Fault{broker->source(), "broker", "must be a table written [broker]"};
    }
    c.broker = ReadBroker(broker ? broker->as_table() : nullptr);
    const std::vector<const toml::table*> lines = Tables(r, "line", true);
    std::map<std::string, std::size_t> names;
    std::map<std::string, std::size_t> ports;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "line[" + std::to_string(i) + "]";
        LineConfig l = ReadLine(*lines[i], where);
        if (auto [it, fresh] = names.emplace(l.name, i); !fresh) {
            throw Fault{lines[i]->get("name")->source(), where + ".name",
                        "'" + l.name + "' is already line[" + std::to_string(it->second) + "]"};
        }
        if (auto [it, fresh] = ports.emplace(l.port, i); !fresh) {
            throw Fault{
                lines[i]->get("port")->source(), where + ".port",
                "'" + l.port + "' is already the port of line[" + std::to_string(it->second) + "]"};
        }
        const toml::source_position at = lines[i]->get("port")->source().begin;
        c.places[where + ".port"] = Place{static_cast<int>(at.line), static_cast<int>(at.column)};
        c.lines.push_back(std::move(l));
    }
    r.RefuseOthers();
    if (broker) {
        for (const char* key : {"password_file", "tls_ca_file", "tls_cert_file", "tls_key_file"}) {
            if (const toml::node* node = broker->as_table()->get(key)) {
                c.places[std::string("broker.") + key] =
                    Place{static_cast<int>(node->source().begin.line),
                          static_cast<int>(node->source().begin.column)};
            }
        }
    }
    if (c.broker.clientId.empty()) {
        c.broker.clientId = DefaultClientId(HostName(), c.broker.siteId);
    }
    if (c.broker.queueLimit == 0) {
        c.broker.queueLimit = DefaultQueueLimit(c.lines);
    }
    return c;
}

}  // namespace

std::string ConfigError::Text() const {
    std::ostringstream out;
    out << file;
    if (line > 0) {
        out << ':' << line << ':' << column;
    }
    out << ": ";
    if (!key.empty()) {
        out << key << ": ";
    }
    out << message;
    return out.str();
}

std::variant<BridgeConfig, ConfigError> ParseConfig(std::string_view text,
                                                    const std::string& name) {
    try {
        const toml::table root = toml::parse(text, name);
        return ReadDocument(root);
    } catch (const toml::parse_error& e) {
        return ConfigError{name,
                           static_cast<int>(e.source().begin.line),
                           static_cast<int>(e.source().begin.column),
                           {},
                           std::string(e.description())};
    } catch (const Fault& f) {
        return ConfigError{name, static_cast<int>(f.where.begin.line),
                           static_cast<int>(f.where.begin.column), f.key, f.message};
    }
}

std::variant<BridgeConfig, ConfigError> LoadConfig(const std::filesystem::path& file,
                                                   std::vector<ConfigError>* warnings) {
    const std::string name = file.string();
    std::string text;
    if (std::string why = ReadWholeFile(file, kMaxConfigBytes, text); !why.empty()) {
        return ConfigError{name, 0, 0, {}, why};
    }
    auto parsed = ParseConfig(text, name);
    if (auto* c = std::get_if<BridgeConfig>(&parsed)) {
        c->file = file;
        std::vector<ConfigError> ignored;
        if (auto fault = CheckOnThisMachine(*c, warnings ? *warnings : ignored)) {
            return *fault;
        }
    }
    return parsed;
}

std::string DefaultClientId(const std::string& host, const std::string& siteId) {
    return "kt7604-bridge-" + host + "-" + siteId;
}

std::size_t DefaultQueueLimit(const std::vector<LineConfig>& lines) {
    double perSecond = 0;
    for (const LineConfig& l : lines) {
        for (const StationConfig& s : l.stations) {
            perSecond += 1000.0 / static_cast<double>(s.interval.count());
        }
    }
    return std::max<std::size_t>(1000, static_cast<std::size_t>(perSecond * 600.0 + 0.5));
}

std::optional<std::string> PasswordFromFileText(std::string_view text, std::string& error) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (line.empty()) {
        error = "its first line, the password, is empty";
        return std::nullopt;
    }
    if (line.find('\0') != std::string_view::npos) {
        error = "its first line holds a NUL byte, which no password sent over MQTT can";
        return std::nullopt;
    }
    if (line.size() > kMaxPasswordBytes) {
        error = "its first line is longer than the " + std::to_string(kMaxPasswordBytes) +
                " bytes MQTT carries";
        return std::nullopt;
    }
    return std::string(line);
}

std::optional<std::string> ReadPassword(const BrokerConfig& broker, std::string& error) {
    if (!broker.passwordEnv.empty()) {
        const char* value = std::getenv(broker.passwordEnv.c_str());
        if (!value) {
            error = "the environment variable " + broker.passwordEnv +
                    " named by broker.password_env is not set";
            return std::nullopt;
        }
        std::string password = value;
        while (!password.empty() && (password.back() == '\r' || password.back() == '\n')) {
            password.pop_back();
        }
        return password;
    }
    if (broker.passwordFile.empty()) {
        return std::string();
    }
    // As ssh does with a private key: a secret that others may read is no secret, and the
    // file is refused before it is read.
    struct stat info {};
    if (stat(broker.passwordFile.c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IROTH))) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        error = "the password file " + broker.passwordFile + " can be read by " +
                ((info.st_mode & S_IROTH) ? "anyone" : "its group") + " (mode " + mode +
                "); allow its owner alone: chmod 600 " + broker.passwordFile;
        return std::nullopt;
    }
    std::string text;
    // Twice the longest password and its line end: enough to see whether the first line ends.
    if (std::string why = ReadWholeFile(broker.passwordFile, 2 * kMaxPasswordBytes + 2, text);
        !why.empty()) {
        error = "the password file " + broker.passwordFile + " " + why;
        return std::nullopt;
    }
    std::string why;
    std::optional<std::string> password = PasswordFromFileText(text, why);
    if (!password) {
        error = "the password file " + broker.passwordFile + ": " + why;
    }
    return password;
}

std::string TopicLevel(std::string_view name) {
    std::string out;
    bool gap = false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u)) {
            if (gap && !out.empty()) {
                out += '_';
            }
            out += static_cast<char>(std::tolower(u));
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

}  // namespace kt7604::bridge
