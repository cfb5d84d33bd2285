#pragma once
// The bridge's configuration: one TOML file with a [broker] table and one [[line]] table per
// serial line, each with its [[line.station]] tables. Loading checks every key, so that a bad
// file is refused as a whole with the file, line and key of the first fault.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sensor/home_assistant.h"

namespace kt7604::bridge {

struct BrokerConfig {
    std::string host = "127.0.0.1";
    int port = 1883;
    std::string clientId;  // the file's, else DefaultClientId of this host and the site
    std::string username;
    std::string passwordFile;  // where the password comes from: a file ...
    std::string passwordEnv;   // ... or an environment variable; never the file itself
    // ... or a systemd credential: the file $CREDENTIALS_DIRECTORY/<name>, which passwordFile
    // then names (LoadConfig looks it up)
    std::string passwordCredential;
    std::string tlsCaFile;    // TLS towards the broker when set: the CA the broker is held to
    std::string tlsCertFile;  // the bridge's own certificate and key, for a broker that asks
    std::string tlsKeyFile;
    std::string tlsKeyCredential;  // the key as a systemd credential; tlsKeyFile then names it
    std::string tlsVersion;        // "tlsv1.2" or "tlsv1.3"; empty: libmosquitto's choice
    std::string topicPrefix = "kt7604";
    // What sets this bridge's devices apart from another bridge's on the same broker: part of
    // every unique id, device identifier and discovery topic. Made from the topic prefix
    // unless the file names it.
    std::string siteId = "kt7604";
    bool discovery = true;
    std::string discoveryPrefix = "homeassistant";
    std::string manufacturer{sensor::kManufacturer};  // the device block's maker
    std::size_t queueLimit = 0;  // 0 until loaded: then the file's value or ten minutes' worth
    std::size_t queueMaxBytes = 256u << 20;  // the queue's bound in memory and in the spool
    bool spool = true;                       // the queue kept on disk as well
    std::string spoolDir;                    // empty: DefaultSpoolDirectory()
    int keepaliveS = 30;
    std::chrono::milliseconds reconnectMin{500};
    std::chrono::milliseconds reconnectMax{30'000};
    std::chrono::milliseconds connectTimeout{10'000};  // for the broker's answer to CONNECT
};

struct StationConfig {
    int address = 1;
    std::string name;   // as people call it; may be empty
    std::string topic;  // its topic level: the `topic` key, else made from the name or address
    std::chrono::milliseconds interval{1000};
    // The parameter rows (0..7) Home Assistant may set, in the order written; none: the
    // station stays read-only. With any, all eight rows are read at start, after each write
    // and every parameterInterval.
    std::vector<int> writable;
    std::chrono::milliseconds parameterInterval{600'000};
};

struct LineConfig {
    std::string name;  // also its topic level
    // A number, "COM4", a device path, or a network port (tcp://, rtu+tcp://; written as
    // network_port.h writes it), as kt7604ctl takes it.
    std::string port;
    int baud = 9600;
    std::chrono::milliseconds timeout{200};
    int retries = 1;
    std::chrono::milliseconds backoffMax{60'000};     // longest pause of a silent station
    std::chrono::milliseconds reopenMax{30'000};      // longest pause before reopening the port
    std::chrono::milliseconds connectTimeout{3'000};  // network ports: time to connect
    // Polls in a row without an answer before a station is published offline: one lost
    // answer is no outage.
    int offlineAfter = 3;
    std::vector<StationConfig> stations;
};

// Where a value stands in the file.
struct Place {
    int line = 0;
    int column = 0;
};

struct BridgeConfig {
    std::filesystem::path file;
    std::string logLevel = "info";  // "error", "warning", "info" or "debug"
    BrokerConfig broker;
    std::vector<LineConfig> lines;
    // The places of the values that are checked against this machine after reading: each
    // line's port ("line[0].port") and the files the broker table names ("broker.tls_ca_file").
    std::map<std::string, Place> places;
};

// Where and what: "bridge.toml:12:3: line[1].station[0].address: must be 1..247".
struct ConfigError {
    std::string file;
    int line = 0;  // 0 when the fault has no place in the file (it cannot be read)
    int column = 0;
    std::string key;
    std::string message;

    std::string Text() const;
};

// Reads `file`, refusing at once what is not a regular file or is larger than any
// configuration (1 MiB), then checks it as ParseConfig does and against this machine as
// CheckOnThisMachine does; `warnings` gets what may still come right (a device not plugged in).
std::variant<BridgeConfig, ConfigError> LoadConfig(const std::filesystem::path& file,
                                                   std::vector<ConfigError>* warnings = nullptr);

// The configuration in `text`, checked as far as the text alone tells; `name` is the file's
// name in errors.
std::variant<BridgeConfig, ConfigError> ParseConfig(std::string_view text, const std::string& name);

inline constexpr std::uintmax_t kMaxConfigBytes = 1 << 20;

// The most readings queue_limit may name.
inline constexpr std::size_t kMaxQueueLimit = 10'000'000;

// The client id of a bridge whose file names none: one per host and site, so that two bridges
// never take each other's session on the broker.
std::string DefaultClientId(const std::string& host, const std::string& siteId);

// This machine's name, as the default client id and a claim on the broker name it.
std::string ThisHost();

// Readings queued while the broker is away by default: ten minutes of the configured load.
std::size_t DefaultQueueLimit(const std::vector<LineConfig>& lines);

// The password named by the broker table, read now (a trailing line end is not part of it);
// nothing with `error` set when the file or variable is missing, or when the file can be read
// by its group or others. Empty without either key.
std::optional<std::string> ReadPassword(const BrokerConfig& broker, std::string& error);

// Why a file holding a secret (a password, a TLS key) may not be used: its group or others may
// read it. Nothing when only its owner may; `what` names it in the message.
std::optional<std::string> SecretShared(const std::string& path, const std::string& what);

// The password a password file holds: its first line without the line end. Nothing with
// `error` set when that is empty, holds a NUL, or is longer than MQTT carries (65,535 bytes).
std::optional<std::string> PasswordFromFileText(std::string_view text, std::string& error);

// A topic level from a name: ASCII letters and digits kept (lower case), any run of other
// characters one '_', none at either end; empty when nothing is left.
std::string TopicLevel(std::string_view name);

}  // namespace kt7604::bridge
