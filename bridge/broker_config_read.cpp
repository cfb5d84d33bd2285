// The [broker] table, read one concern at a time: where the broker is and who the bridge is
// to it, its password, TLS, the topics, the queue and spool, the timing of the session.

#include "bridge/config_sections.h"

#include <algorithm>
#include <cctype>

#include "bridge/config_table.h"
#include "bridge/topic_rules.h"

namespace kt7604::bridge::config {
namespace {

// A credential is a file systemd puts in $CREDENTIALS_DIRECTORY: its name is one file name.
void CheckCredentialName(const toml::table& table, const char* key, const std::string& name) {
    // A missing key is fine, but one written with an empty value goes on and is refused below.
    if (!table.contains(key)) {
        return;
    }
    // '/' fails the character test, which keeps the name inside the credentials directory; "." and
    // ".." would pass that test and are excluded by name.
    const bool plain =
        !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
        std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        });
    if (!plain) {
        throw Fault{table.get(key)->source(), std::string("broker.") + key,
                    "must be a credential's name as LoadCredential= gives it (letters, digits, "
                    "'_', '-', '.'), not a path"};
    }
}

void ReadAddress(TableReader& r, BrokerConfig& b) {
    const toml::table& table = r.table();
    r.String("host", b.host);
    // The default host is not empty, so an empty one was written in the file and the key is there
    // to point at.
    if (b.host.empty()) {
        throw Fault{table.get("host")->source(), "broker.host", "must not be empty"};
    }
    // Without the key Integer gives nothing, and the default port stays.
    if (auto v = r.Integer("port", 1, 65535)) {
        b.port = static_cast<int>(*v);
    }
    r.String("client_id", b.clientId);
    // Left out, the id stays empty and ReadDocument makes one from host and site; written as
    // empty, it is refused.
    if (table.contains("client_id") && b.clientId.empty()) {
        throw Fault{table.source(), "broker.client_id", "must be a non-empty name"};
    }
    r.String("username", b.username);
    for (const char* key : {"host", "client_id", "username"}) {
        RefuseText(table, "broker", key, kMaxMqttText);
    }
}

void ReadPasswordSource(TableReader& r, BrokerConfig& b) {
    const toml::table& table = r.table();
    r.String("password_file", b.passwordFile);
    r.String("password_env", b.passwordEnv);
    r.String("password_credential", b.passwordCredential);
    CheckCredentialName(table, "password_credential", b.passwordCredential);
    // Counts the sources given, each comparison adding 0 or 1.
    const int sources =
        !b.passwordFile.empty() + !b.passwordEnv.empty() + !b.passwordCredential.empty();
    if (sources > 1) {
        // Names a key that is surely in the file: if two sources are given and the credential is
        // not one of them, they are password_file and password_env.
        const char* second = b.passwordCredential.empty() ? "password_env" : "password_credential";
        throw Fault{table.get(second)->source(), std::string("broker.") + second,
                    "give one of password_file, password_env and password_credential"};
    }
    // Looked up by name so that the message can say where the password goes instead.
    if (table.contains("password")) {
        throw Fault{table.get("password")->source(), "broker.password",
                    "the password is not kept in this file: name a password_file or password_env"};
    }
    // Relies on ReadAddress having read the username already. MQTT 3.1.1 allows no password
    // without one.
    if (sources > 0 && b.username.empty()) {
        throw Fault{table.source(), "broker.username", "a password needs a username"};
    }
}

void ReadTls(TableReader& r, BrokerConfig& b) {
    const toml::table& table = r.table();
    r.String("tls_ca_file", b.tlsCaFile);
    r.String("tls_cert_file", b.tlsCertFile);
    r.String("tls_key_file", b.tlsKeyFile);
    r.String("tls_key_credential", b.tlsKeyCredential);
    r.String("tls_version", b.tlsVersion);
    CheckCredentialName(table, "tls_key_credential", b.tlsKeyCredential);
    if (!b.tlsKeyFile.empty() && !b.tlsKeyCredential.empty()) {
        throw Fault{At(table, "tls_key_credential"), "broker.tls_key_credential",
                    "give tls_key_file or tls_key_credential, not both"};
    }
    // True for a key in either form. The loop below has its own `key`, a name, which hides this
    // one only inside the loop.
    const bool key = !b.tlsKeyFile.empty() || !b.tlsKeyCredential.empty();
    // tls_key_credential is not listed because CheckCredentialName has already limited its length
    // and characters.
    for (const char* key : {"tls_ca_file", "tls_cert_file", "tls_key_file"}) {
        RefuseText(table, "broker", key, kMaxPathBytes);
    }
    // True when exactly one of certificate and key is given. With only tls_key_file set both sides
    // are true, and the fault points at tls_key_file; with both or neither set the sides differ.
    if (b.tlsCertFile.empty() == key) {
        const char* given = b.tlsCertFile.empty()
                                ? (b.tlsKeyFile.empty() ? "tls_key_credential" : "tls_key_file")
                                : "tls_cert_file";
        throw Fault{At(table, given), std::string("broker.") + given,
                    "a client certificate needs both tls_cert_file and tls_key_file"};
    }
    // Tests for the key and not for a value, so that an empty string in the file is refused while
    // a missing key leaves the choice to the library.
    if (table.contains("tls_version") && b.tlsVersion != "tlsv1.2" && b.tlsVersion != "tlsv1.3") {
        throw Fault{At(table, "tls_version"), "broker.tls_version",
                    "must be \"tlsv1.2\" or \"tlsv1.3\" (leave it out for libmosquitto's "
                    "choice)"};
    }
    // The private key needs no entry here: the check above has made sure that it comes with a
    // certificate.
    for (const char* key : {"tls_cert_file", "tls_version"}) {
        if (table.contains(key) && b.tlsCaFile.empty()) {
            throw Fault{At(table, key), std::string("broker.") + key,
                        "TLS needs tls_ca_file, the CA the broker's certificate is checked "
                        "against (/etc/ssl/certs/ca-certificates.crt for a public one)"};
        }
    }
}

// The prefix and the site id made from it unless the file names one.
void ReadPrefixAndSite(TableReader& r, BrokerConfig& b) {
    const toml::table& table = r.table();
    r.String("topic_prefix", b.topicPrefix);
    if (const auto fault = TopicFault(b.topicPrefix, kMaxPrefixBytes)) {
        throw Fault{At(table, "topic_prefix"), "broker.topic_prefix", *fault};
    }
    // The test for empty comes first because front() and back() need at least one character, here
    // and in the '$' check that follows.
    if (b.topicPrefix.empty() || b.topicPrefix.front() == '/' || b.topicPrefix.back() == '/') {
        throw Fault{At(table, "topic_prefix"), "broker.topic_prefix",
                    "must be a topic without '/' at either end"};
    }
    if (b.topicPrefix.front() == '$') {
        throw Fault{At(table, "topic_prefix"), "broker.topic_prefix",
                    "must not begin with '$': topics that do are the broker's own ($SYS)"};
    }
    r.String("site_id", b.siteId);
    // Asks the table, because siteId has a default and is not empty even when the file names none.
    if (table.contains("site_id")) {
        if (!SiteIdSafe(b.siteId)) {
            throw Fault{
                table.get("site_id")->source(), "broker.site_id",
                "must be 1.." + std::to_string(kMaxSiteId) + " lower-case letters, digits or '_'"};
        }
        return;
    }
    // Replaces that default with one made from the prefix: "Haus/Keller" gives "haus_keller", cut
    // to kMaxSiteId characters.
    b.siteId = TopicLevel(b.topicPrefix).substr(0, kMaxSiteId);
    // A prefix made only of other characters, such as "--", leaves nothing to build an id from.
    if (b.siteId.empty()) {
        throw Fault{At(table, "topic_prefix"), "broker.topic_prefix",
                    "has no ASCII letter or digit to make the site id of: set broker.site_id"};
    }
}

void ReadDiscovery(TableReader& r, BrokerConfig& b) {
    const toml::table& table = r.table();
    r.Bool("discovery", b.discovery);
    r.String("discovery_prefix", b.discoveryPrefix);
    r.String("manufacturer", b.manufacturer);
    RefuseText(table, "broker", "manufacturer", kMaxNameBytes);
    // Checked even with discovery switched off. Unlike topic_prefix this is a single level, so '/'
    // is refused.
    if (!TopicSafe(b.discoveryPrefix)) {
        throw Fault{table.get("discovery_prefix")->source(), "broker.discovery_prefix",
                    "must be 1..64 letters, digits, '_' or '-'"};
    }
}

void ReadQueue(TableReader& r, BrokerConfig& b) {
    const toml::table& table = r.table();
    // The lower bound of 1 keeps 0 free to mean "not given", which ReadDocument replaces with a
    // limit worked out from the stations.
    if (auto v = r.Integer("queue_limit", 1, static_cast<std::int64_t>(kMaxQueueLimit))) {
        b.queueLimit = static_cast<std::size_t>(*v);
    }
    if (auto v = r.Integer("queue_max_mb", 1, 65'536)) {
        // Counted in units of 2^20 bytes: 256 gives 268,435,456.
        b.queueMaxBytes = static_cast<std::size_t>(*v) << 20;
    }
    r.Bool("spool", b.spool);
    r.String("spool_dir", b.spoolDir);
    // An empty spoolDir stands for the default directory, so it may come only from a missing key.
    // A NUL would end the path early in system calls.
    if (table.contains("spool_dir") &&
        (b.spoolDir.empty() || b.spoolDir.find('\0') != std::string::npos)) {
        throw Fault{table.get("spool_dir")->source(), "broker.spool_dir", "must name a directory"};
    }
}

void ReadSessionTiming(TableReader& r, BrokerConfig& b) {
    if (auto v = r.Integer("keepalive_s", 5, 3600)) {
        b.keepaliveS = static_cast<int>(*v);
    }
    r.Millis("reconnect_min_ms", b.reconnectMin, 10, 3'600'000);
    r.Millis("reconnect_max_ms", b.reconnectMax, 10, 3'600'000);
    r.Millis("connect_timeout_ms", b.connectTimeout, 100, 600'000);
    // Compares the final values, defaults included: reconnect_min_ms = 60000 alone fails against
    // the default maximum of 30,000. The maximum may then be absent from the file, so the fault
    // points at the table.
    if (b.reconnectMax < b.reconnectMin) {
        throw Fault{r.table().source(), "broker.reconnect_max_ms",
                    "must not be below reconnect_min_ms"};
    }
}

}  // namespace

BrokerConfig ReadBroker(const toml::table* table) {
    BrokerConfig b;
    // The defaults need no checks, and they already agree with each other: site id and topic
    // prefix are both "kt7604".
    if (!table) {
        return b;
    }
    TableReader r(*table, "broker");
    // The first fault thrown ends the reading, so the order decides which one is reported.
    // ReadAddress must stay ahead of ReadPasswordSource, which looks at the username.
    ReadAddress(r, b);
    ReadPasswordSource(r, b);
    ReadTls(r, b);
    ReadPrefixAndSite(r, b);
    ReadDiscovery(r, b);
    ReadQueue(r, b);
    ReadSessionTiming(r, b);
    // Takes no list of keys and so comes last, once the sections above have made their reads
    // through r.
    r.RefuseOthers();
    return b;
}

}  // namespace kt7604::bridge::config
