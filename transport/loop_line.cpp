/*
 * Tells the two kinds of port apart by the text alone: what IsNetworkPortText turns down is used
 * unparsed as a serial device path, so only a network port can end in an AddressFault, and then no
 * link is made.
 */
#include "transport/loop_line.h"

#include "transport/loop_serial_link.h"
#include "transport/loop_tcp_link.h"

namespace kt7604::transport {

std::variant<std::unique_ptr<ByteLink>, network::AddressFault> LoopLinkForPort(
    toolkit::EventLoop& loop, const std::string& device, int baud,
    std::chrono::milliseconds connectTimeout) {
    if (!network::IsNetworkPortText(device)) {
        return std::make_unique<LoopSerialLink>(loop, device, baud);
    }
    const auto parsed = network::ParseNetworkPort(device);
    if (const auto* fault = std::get_if<network::AddressFault>(&parsed)) {
        return *fault;
    }
    return std::make_unique<LoopTcpLink>(loop, std::get<network::NetworkPort>(parsed), baud,
                                         connectTimeout);
}

}  // namespace kt7604::transport
