// The broker's password, from the file or the environment variable the [broker] table names.

#include "bridge/bridge_config.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "bridge/bounded_file.h"

namespace kt7604::bridge {
namespace {

constexpr std::size_t kMaxPasswordBytes = 65535;

}  // namespace

std::optional<std::string> SecretShared(const std::string& path, const std::string& what) {
    // As ssh does with a private key: a secret that others may read is no secret, and the
    // file is refused before it is read.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !(info.st_mode & (S_IRGRP | S_IROTH))) {
        return std::nullopt;
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return what + " " + path + " can be read by " +
           ((info.st_mode & S_IROTH) ? "anyone" : "its group") + " (mode " + mode +
           "); allow its owner alone: chmod 600 " + path;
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
    if (auto shared = SecretShared(broker.passwordFile, "the password file")) {
        error = *shared;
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

}  // namespace kt7604::bridge
