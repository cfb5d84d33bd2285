// Any password file must be read without a crash; a password taken is the file's first line,
// without its line end, and something MQTT can carry.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/bridge_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<std::string> password = kt7604::bridge::PasswordFromFileText(text, error);
    if (!password) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::string& p = *password;
    if (p.empty() || p.size() > 65535 || !text.starts_with(p) ||
        p.find_first_of(std::string_view("\n\0", 2)) != std::string::npos) {
        std::abort();
    }
    // Exactly the line: what follows in the file is its end ("\n", "\r\n", a last "\r") or
    // nothing.
    const std::string_view rest = text.substr(p.size());
    if (!rest.empty() && rest != "\r" && !rest.starts_with("\n") && !rest.starts_with("\r\n")) {
        std::abort();
    }
    return 0;
}
