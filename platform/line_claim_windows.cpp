#include <cctype>

#include "platform/line_claim.h"

namespace kt7604::platform {

std::optional<std::string> DeviceIdentity(const std::string& path) {
    std::string name = path;
    if (name.starts_with("\\\\.\\")) {
        name.erase(0, 4);
    }
    if (name.empty()) {
        return std::nullopt;
    }
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

std::string ClaimDirectory() {
    return {};
}

LineClaim::~LineClaim() {
    Release();
}

// The system opens a COM port for one holder only and refuses every other open of it.
LineClaim::Outcome LineClaim::Take(const std::string& /*path*/, LineHolder& holder) {
    holder = {};
    return Outcome::Unclaimed;
}

void LineClaim::Release() {}

}  // namespace kt7604::platform
