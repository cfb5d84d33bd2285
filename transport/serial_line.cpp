/*
 * Opens a serial device in steps, the settings before the port itself, and returns either a line
 * with its client or the reason for the failure.
 */
#include "transport/serial_line.h"

#include "transport/port_open_failure.h"

namespace kt7604::transport {

std::variant<std::unique_ptr<SerialLine>, PortFailure> SerialLine::Open(const std::string& device,
                                                                        int baud,
                                                                        ClientDefaults defaults) {
    std::unique_ptr<SerialLine> line(new SerialLine(device, baud));
    // For 19200 baud this is "19200,N,8,1": no parity, eight data bits, one stop bit.
    const std::string settings = std::to_string(baud) + ",N,8,1";
    if (!line->port_.SetDevicePath(device) || !line->port_.SetSettings(settings)) {
        return PortFailure{PortProblem::Other,
                           "串口 " + device + " 不支持波特率 " + std::to_string(baud)};
    }
    if (!line->port_.SetPortOpen(true)) {
        return ClassifyOpenFailure(device);
    }
    // Made only once the port is open, so a failed open creates no client.
    line->client_ = std::make_unique<QtLineClient>(line->port_, device, baud, defaults);
    return line;
}

}  // namespace kt7604::transport
