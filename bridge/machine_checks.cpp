/*
 * Looks for faults in a parsed configuration that only show against this machine's devices, files
 * and user. CheckOnThisMachine runs the device check first and the file check only if that finds
 * nothing, so at most one fault comes back, while warnings gathered before it stay in the caller's
 * vector. Both checks build their results through At, which ties a message to the place in the
 * configuration file where its key was read.
 */
#include "bridge/machine_checks.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "network/network_port.h"
#include "platform/line_claim.h"

namespace kt7604::bridge {
namespace {

// A key with no recorded place, such as one the file never set, gets a default Place, so the
// message still carries the file and the key.
ConfigError At(const BridgeConfig& config, const std::string& key, std::string message) {
    const auto it = config.places.find(key);
    const Place place = it != config.places.end() ? it->second : Place{};
    return ConfigError{config.file.string(), place.line, place.column, key, std::move(message)};
}

// Uses the effective user id. When the id has no passwd entry the name is left out and only "uid
// N" remains.
std::string RunningUser() {
    const uid_t uid = geteuid();
    const passwd* entry = getpwuid(uid);
    return (entry ? std::string(entry->pw_name) + ", " : std::string()) + "uid " +
           std::to_string(uid);
}

// The one name of a device however it is reached: what the line claims go by at run time
// (platform/line_claim.h), else (while it is missing) its path with every symlink that exists
// followed.
std::string Identity(const std::string& device) {
    // The "device " and "path " prefixes keep the two kinds of name apart, so an identity never
    // equals a path that happens to have the same text.
    if (const std::optional<std::string> identity = platform::DeviceIdentity(device)) {
        return "device " + *identity;
    }
    // The error_code overload reports a filesystem error instead of throwing it; the code is not
    // looked at.
    std::error_code ignored;
    return "path " + std::filesystem::weakly_canonical(device, ignored).string();
}

std::optional<ConfigError> CheckDevices(const BridgeConfig& config,
                                        std::vector<ConfigError>& warnings,
                                        const EnvironmentLookup& environment) {
    // Maps each device identity to the index of the first line that uses it.
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < config.lines.size(); ++i) {
        const LineConfig& line = config.lines[i];
        const std::string key = "line[" + std::to_string(i) + "].port";
        // A network port has no device node here, so it takes no part in the existence or sharing
        // checks.
        if (network::IsNetworkPortText(line.port)) {
            continue;
        }
        const std::optional<std::string> device = DeviceForPortText(line.port, environment);
        if (!device) {
            return At(config, key, "'" + line.port + "' names no port");
        }
        // Shows both names when the configured text was translated, so the message can be matched
        // to the file and to the device.
        const std::string named =
            *device == line.port ? *device : "'" + line.port + "' (" + *device + ")";
        struct stat info {};
        const bool exists = stat(device->c_str(), &info) == 0;
        if (!exists) {
            // errno still belongs to the failed stat. The line goes on to the sharing check below,
            // so two lines naming the same absent path are refused all the same.
            warnings.push_back(At(config, key,
                                  named + " does not exist now: " + std::strerror(errno) +
                                      " (it may be plugged in later)"));
        } else if (!S_ISCHR(info.st_mode)) {
            return At(config, key,
                      named + (S_ISDIR(info.st_mode) ? " is a directory" : " is a file") +
                          ", not a serial device");
        }
        // emplace leaves an existing entry alone. If line[0] and line[2] reach one device, the
        // second emplace returns the entry holding 0, and the fault is placed at line[2].port and
        // names line[0].
        const auto [it, fresh] = seen.emplace(Identity(*device), i);
        if (!fresh) {
            const LineConfig& other = config.lines[it->second];
            return At(config, key,
                      named + " is the device of line[" + std::to_string(it->second) + "] (" +
                          other.name + ", port '" + other.port +
                          "'): two lines cannot share one device");
        }
    }
    return std::nullopt;
}

std::optional<ConfigError> CheckFiles(const BridgeConfig& config) {
    // Each path is paired with the key the user wrote, so a password given as a credential is
    // reported under broker.password_credential. The table points into config and copies no path.
    const BrokerConfig& b = config.broker;
    // A credential's place in the file is its key's; the file is the one systemd made.
    const std::pair<const char*, const std::string*> files[] = {
        {b.passwordCredential.empty() ? "password_file" : "password_credential", &b.passwordFile},
        {"tls_ca_file", &b.tlsCaFile},
        {"tls_cert_file", &b.tlsCertFile},
        {b.tlsKeyCredential.empty() ? "tls_key_file" : "tls_key_credential", &b.tlsKeyFile}};
    for (const auto& [name, path] : files) {
        // An empty path means the setting is not used, which is no fault.
        if (path->empty()) {
            continue;
        }
        const std::string key = std::string("broker.") + name;
        struct stat info {};
        if (stat(path->c_str(), &info) != 0) {
            return At(config, key, *path + " cannot be found: " + std::strerror(errno));
        }
        // stat follows symlinks, so a link to a regular file passes, while a directory or a device
        // is refused.
        if (!S_ISREG(info.st_mode)) {
            return At(config, key, *path + " is not a regular file");
        }
        if (access(path->c_str(), R_OK) != 0) {
            return At(config, key,
                      *path + " cannot be read by the user this bridge runs as (" + RunningUser() +
                          "): " + std::strerror(errno));
        }
    }
    // Comes after the loop, so the key file is already known to be a regular, readable file. A
    // result from SecretShared is itself the message.
    if (!b.tlsKeyFile.empty()) {
        if (auto shared = SecretShared(b.tlsKeyFile, "the TLS key file")) {
            return At(
                config,
                b.tlsKeyCredential.empty() ? "broker.tls_key_file" : "broker.tls_key_credential",
                *shared);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConfigError> CheckOnThisMachine(const BridgeConfig& config,
                                              std::vector<ConfigError>& warnings,
                                              const EnvironmentLookup& environment) {
    if (auto fault = CheckDevices(config, warnings, environment)) {
        return fault;
    }
    return CheckFiles(config);
}

}  // namespace kt7604::bridge
