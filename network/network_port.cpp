#include "network/network_port.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "toolkit/whole_number.h"

#include "platform/ip_text.h"

namespace kt7604::network {
namespace {

struct Scheme {
    std::string_view prefix;
    NetworkMode mode;
};

constexpr std::array kSchemes = {Scheme{"tcp://", NetworkMode::ModbusTcp},
                                 Scheme{"rtu+tcp://", NetworkMode::RtuOverTcp}};

std::string_view PrefixOf(NetworkMode mode) {
    for (const Scheme& s : kSchemes) {
        if (s.mode == mode) {
            return s.prefix;
        }
    }
    return "tcp://";
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool HostNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool IsIpv6Literal(const std::string& text) {
    return platform::IsIpv6Text(text);
}

std::optional<std::uint16_t> ParsePortNumber(std::string_view text, AddressUse use) {
    // Digits alone in an address: no sign and no blanks, though the rule would take them.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) ||
        !std::isdigit(static_cast<unsigned char>(text.back()))) {
        return std::nullopt;
    }
    const std::optional<long long> value =
        toolkit::WholeNumberIn(text, use == AddressUse::Connect ? 1 : 0, 65535);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*value);
}

}  // namespace

bool IsNetworkPortText(std::string_view text) {
    const std::size_t colon = text.find("://");
    return colon != std::string_view::npos && colon > 0 &&
           std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' ||
                      c == '.';
           });
}

std::variant<NetworkPort, AddressFault> ParseNetworkPort(std::string_view text, AddressUse use) {
    NetworkPort out;
    std::string_view rest;
    bool known = false;
    for (const Scheme& s : kSchemes) {
        if (StartsWithNoCase(text, s.prefix)) {
            out.mode = s.mode;
            rest = text.substr(s.prefix.size());
            known = true;
            break;
        }
    }
    if (!known) {
        return AddressFault::UnknownScheme;
    }

    std::string_view after;  // what follows the host: empty or ":PORT"
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            return AddressFault::BadBracket;
        }
        out.host = std::string(rest.substr(1, close - 1));
        if (!IsIpv6Literal(out.host)) {
            return AddressFault::BadBracket;
        }
        after = rest.substr(close + 1);
    } else {
        const std::size_t colon = rest.find(':');
        const std::string_view host = rest.substr(0, colon);
        if (colon != std::string_view::npos &&
            rest.find(':', colon + 1) != std::string_view::npos) {
            return AddressFault::BadHost;  // an IPv6 address needs its brackets
        }
        const std::size_t bad =
            std::find_if_not(host.begin(), host.end(), HostNameCharacter) - host.begin();
        if (bad < host.size()) {
            return host[bad] == '/' || host[bad] == '?' ? AddressFault::Trailing
                                                        : AddressFault::BadHost;
        }
        out.host = std::string(host);
        after = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
    }
    if (out.host.empty()) {
        if (use == AddressUse::Connect) {
            return AddressFault::NoHost;
        }
        out.host = "127.0.0.1";
    }

    if (after.empty()) {
        if (out.mode == NetworkMode::RtuOverTcp) {
            return AddressFault::NoPort;
        }
        out.port = kModbusTcpPort;
        return out;
    }
    if (after.front() != ':') {
        return AddressFault::Trailing;
    }
    const std::string_view number = after.substr(1);
    if (number.empty()) {
        return AddressFault::NoPort;
    }
    const std::size_t end =
        std::find_if_not(number.begin(), number.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) -
        number.begin();
    if (end > 0 && end < number.size() && (number[end] == '/' || number[end] == '?')) {
        return AddressFault::Trailing;
    }
    const std::optional<std::uint16_t> port = ParsePortNumber(number, use);
    if (!port) {
        return AddressFault::BadPort;
    }
    out.port = *port;
    return out;
}

std::string HostPortText(const NetworkPort& port) {
    const bool v6 = port.host.find(':') != std::string::npos;
    return (v6 ? "[" + port.host + "]" : port.host) + ":" + std::to_string(port.port);
}

std::string NetworkPortText(const NetworkPort& port) {
    return std::string(PrefixOf(port.mode)) + HostPortText(port);
}

std::string_view AddressFaultText(AddressFault fault) {
    switch (fault) {
        case AddressFault::UnknownScheme:
            return "is neither tcp://HOST:PORT (Modbus TCP) nor rtu+tcp://HOST:PORT (RTU over TCP)";
        case AddressFault::NoHost:
            return "names no host";
        case AddressFault::BadHost:
            return "has a host that is no host name or address (an IPv6 address goes in "
                   "brackets: tcp://[::1]:502)";
        case AddressFault::BadBracket:
            return "has no IPv6 address between its brackets";
        case AddressFault::NoPort:
            return "names no port (rtu+tcp:// needs one, for example rtu+tcp://10.0.0.7:4001)";
        case AddressFault::BadPort:
            return "has a port that is not a whole number from 1 to 65535";
        case AddressFault::Trailing:
            return "has something after the port; only scheme://HOST:PORT is understood";
    }
    return "is not a network port";
}

}  // namespace kt7604::network
