#pragma once
// Whether a text is an IPv6 address as the system's own parser reads it (inet_pton).

#include <string>

namespace kt7604::platform {

bool IsIpv6Text(const std::string& text);

}  // namespace kt7604::platform
