/*
 * Opens the listening socket and returns either the listener with its URL or an error text, never
 * both.
 */
#include "sim/listener.h"

namespace kt7604::sim {

ListenerOpen OpenListener(const network::NetworkPort& where) {
    ListenerOpen out;
    auto listener = std::make_unique<platform::TcpListener>();
    if (const std::string why = listener->Open(where.host, where.port); !why.empty()) {
        out.error = "cannot listen at " + network::NetworkPortText(where) + ": " + why;
        return out;
    }
    network::NetworkPort bound = where;
    // The port is read back after Open, because a requested port 0 has no real number before then.
    bound.port = static_cast<std::uint16_t>(listener->Port());
    out.address = network::NetworkPortText(bound);
    out.listener = std::move(listener);
    return out;
}

}  // namespace kt7604::sim
