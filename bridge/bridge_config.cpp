/*
 * Turns a TOML file into a BridgeConfig or the first fault found in it. LoadConfig reads the
 * bounded text and hands it to ParseConfig, where ReadDocument walks the tables and throws a Fault
 * at the first bad value; ParseConfig catches it and returns it as a ConfigError. What depends on
 * this machine comes after that: credential names become paths, then CheckOnThisMachine runs. By
 * then the TOML tree is gone, so the positions its messages need travel in BridgeConfig::places.
 */
#include "bridge/bridge_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include <unistd.h>

#include <toml++/toml.h>

#include "bridge/bounded_file.h"
#include "bridge/config_sections.h"
#include "bridge/config_table.h"
#include "bridge/event_log.h"
#include "bridge/machine_checks.h"

namespace kt7604::bridge {
namespace {

using config::Fault;

Place PlaceOf(const toml::node& node) {
    return Place{static_cast<int>(node.source().begin.line),
                 static_cast<int>(node.source().begin.column)};
}

// The [[line]] tables, no name and no port twice; each port's place is kept for the checks
// against this machine.
void ReadLines(config::TableReader& r, BridgeConfig& c) {
    const std::vector<const toml::table*> lines = config::Tables(r, "line", true);
    // Both maps lead from a value to the index of the line that had it first, which the messages
    // quote.
    std::map<std::string, std::size_t> names;
    std::map<std::string, std::size_t> ports;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string where = "line[" + std::to_string(i) + "]";
        LineConfig l = config::ReadLine(*lines[i], where);
        // emplace leaves an existing entry alone, so `it` shows the earlier line: "hall" in tables
        // 0 and 2 gives "line[2].name: 'hall' is already line[0]".
        if (auto [it, fresh] = names.emplace(l.name, i); !fresh) {
            throw Fault{lines[i]->get("name")->source(), where + ".name",
                        "'" + l.name + "' is already line[" + std::to_string(it->second) + "]"};
        }
        if (auto [it, fresh] = ports.emplace(l.port, i); !fresh) {
            throw Fault{
                lines[i]->get("port")->source(), where + ".port",
                "'" + l.port + "' is already the port of line[" + std::to_string(it->second) + "]"};
        }
        // Copied out as numbers, because the node dies with the tree when ParseConfig returns.
        c.places[where + ".port"] = PlaceOf(*lines[i]->get("port"));
        c.lines.push_back(std::move(l));
    }
}

// The places of the files the broker table names, for the checks against this machine.
void NoteBrokerFilePlaces(const toml::table& broker, BridgeConfig& c) {
    for (const char* key : {"password_file", "password_credential", "tls_ca_file", "tls_cert_file",
                            "tls_key_file", "tls_key_credential"}) {
        // Keys the file leaves out get no entry.
        if (const toml::node* node = broker.get(key)) {
            c.places[std::string("broker.") + key] = PlaceOf(*node);
        }
    }
}

BridgeConfig ReadDocument(const toml::table& root) {
    BridgeConfig c;
    config::TableReader r(root, "");
    const toml::node* broker = r.Find("broker");
    if (broker && !broker->is_table()) {
        throw Fault{broker->source(), "broker", "must be a table written [broker]"};
    }
    // Without a [broker] table the null pointer yields the defaults.
    c.broker = config::ReadBroker(broker ? broker->as_table() : nullptr);
    r.String("log_level", c.logLevel);
    if (!LogLevelNamed(c.logLevel)) {
        throw Fault{root.get("log_level")->source(), "log_level",
                    "must be \"error\", \"warning\", \"info\" or \"debug\""};
    }
    ReadLines(r, c);
    r.RefuseOthers();
    if (broker) {
        NoteBrokerFilePlaces(*broker->as_table(), c);
    }
    // The derived defaults wait until here because they need finished values: the client id uses
    // the site id, the queue limit the stations of all lines.
    if (c.broker.clientId.empty()) {
        c.broker.clientId = DefaultClientId(ThisHost(), c.broker.siteId);
    }
    // 0 can only mean that the file named no limit, as ReadQueue accepts nothing below 1.
    if (c.broker.queueLimit == 0) {
        c.broker.queueLimit = DefaultQueueLimit(c.lines);
    }
    return c;
}

// The credentials the broker table names, as files in the directory systemd gives the unit.
std::optional<ConfigError> FindCredentials(BridgeConfig& c, const std::string& name) {
    // Pairs a credential's name with the path field it fills. ReadPasswordSource and ReadTls
    // refuse a file and a credential together, so no path from the file is overwritten here.
    const std::pair<const char*, std::pair<const std::string*, std::string*>> credentials[] = {
        {"password_credential", {&c.broker.passwordCredential, &c.broker.passwordFile}},
        {"tls_key_credential", {&c.broker.tlsKeyCredential, &c.broker.tlsKeyFile}}};
    for (const auto& [key, names] : credentials) {
        if (names.first->empty()) {
            continue;
        }
        // CheckCredentialName let through a single file name only. That matters for the join
        // below, since an absolute path on the right would replace the directory.
        const char* directory = std::getenv("CREDENTIALS_DIRECTORY");
        if (!directory || *directory == '\0') {
            const Place at = c.places[std::string("broker.") + key];
            return ConfigError{name, at.line, at.column, std::string("broker.") + key,
                               "CREDENTIALS_DIRECTORY is not set: credentials come from systemd, "
                               "for a unit that has LoadCredential="};
        }
        *names.second = (std::filesystem::path(directory) / *names.first).string();
    }
    return std::nullopt;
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
        // Inside the try, so that a Fault from the readers ends here just as a syntax error does;
        // callers get a ConfigError for both.
        return ReadDocument(root);
    } catch (const toml::parse_error& e) {
        // A syntax error belongs to no key, so the key stays empty and Text leaves it out.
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
    // A failed parse skips this block and is returned as it stands.
    if (auto* c = std::get_if<BridgeConfig>(&parsed)) {
        c->file = file;
        // Has to precede the machine checks, which otherwise would see passwordFile and tlsKeyFile
        // still empty for a credential.
        if (auto fault = FindCredentials(*c, name)) {
            return *fault;
        }
        // Takes the warnings when the caller passed no vector for them.
        std::vector<ConfigError> ignored;
        if (auto fault = CheckOnThisMachine(*c, warnings ? *warnings : ignored)) {
            return *fault;
        }
    }
    return parsed;
}

std::string ThisHost() {
    char name[256] = {};
    // The buffer is zeroed and its last byte held back, so the name ends in a NUL even if
    // gethostname cuts it short.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}

std::string DefaultClientId(const std::string& host, const std::string& siteId) {
    return "kt7604-bridge-" + host + "-" + siteId;
}

// Sums the readings per second over all stations and takes 600 seconds of them, with a floor of
// 1000. Twenty stations at 1000 ms make 20 a second and so 12,000; a single one would make 600 and
// gets 1000.
std::size_t DefaultQueueLimit(const std::vector<LineConfig>& lines) {
    double perSecond = 0;
    for (const LineConfig& l : lines) {
        for (const StationConfig& s : l.stations) {
            perSecond += 1000.0 / static_cast<double>(s.interval.count());
        }
    }
    return std::max<std::size_t>(1000, static_cast<std::size_t>(perSecond * 600.0 + 0.5));
}

std::string TopicLevel(std::string_view name) {
    std::string out;
    // Set by a dropped character and turned into '_' only when another kept one follows, so runs
    // collapse and neither end gets one: " Boiler  Room 2!" becomes "boiler_room_2".
    bool gap = false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // The bound keeps the bytes of UTF-8 letters out whatever the locale says: "Küche" becomes
        // "k_che".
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
