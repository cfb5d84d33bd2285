/*
 * Makes a SerialLink over a SystemSerialDevice or a TcpLink, as the port's text decides. A text
 * that is not a network port is passed on as a device path unchecked, so a mistyped path shows up
 * only when the link is opened.
 */
#include "transport/open_link.h"

#include "serial/system_serial_device.h"
#include "transport/serial_link.h"
#include "transport/tcp_link.h"

namespace kt7604::transport {

std::variant<std::unique_ptr<ByteLink>, network::AddressFault> LinkForPort(
    const std::string& device, int baud, std::chrono::milliseconds connectTimeout) {
    if (!network::IsNetworkPortText(device)) {
        return std::make_unique<SerialLink>(std::make_unique<SystemSerialDevice>(), device, baud);
    }
    const auto parsed = network::ParseNetworkPort(device);
    if (const auto* fault = std::get_if<network::AddressFault>(&parsed)) {
        return *fault;
    }
    return std::make_unique<TcpLink>(std::get<network::NetworkPort>(parsed), baud, connectTimeout);
}

}  // namespace kt7604::transport
