#include <arpa/inet.h>

#include "platform/ip_text.h"

namespace kt7604::platform {

bool IsIpv6Text(const std::string& text) {
    in6_addr address{};
    return ::inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

}  // namespace kt7604::platform
