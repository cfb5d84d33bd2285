/*
 * Brings up a serial line in a fixed order: path and settings, then the open, then the
 * QtLineClient on the port. A step that fails returns a PortFailure, and the unfinished connection
 * is destroyed with its unique_ptr.
 */
#include "transport/serial_connection.h"

#include "serial/open_failure.h"

namespace kt7604::transport {
namespace {

// None counts as Other, since this is asked only after an open has failed.
PortProblem ProblemOf(OpenFailure reason) {
    switch (reason) {
        case OpenFailure::Missing:
            return PortProblem::Missing;
        case OpenFailure::Busy:
            return PortProblem::Busy;
        case OpenFailure::Permission:
            return PortProblem::Permission;
        case OpenFailure::None:
        case OpenFailure::Other:
            break;
    }
    return PortProblem::Other;
}

}  // namespace

std::variant<std::unique_ptr<SerialConnection>, PortFailure> SerialConnection::Open(
    const std::string& device, int baud, ClientDefaults defaults) {
    std::unique_ptr<SerialConnection> line(new SerialConnection(device, baud));
    // A baud of 9600 gives "9600,N,8,1".
    const std::string settings = std::to_string(baud) + ",N,8,1";
    if (!line->port_.SetDevicePath(device) || !line->port_.SetSettings(settings)) {
        return PortFailure{PortProblem::Other,
                           "串口 " + device + " 不支持波特率 " + std::to_string(baud)};
    }
    if (!line->port_.SetPortOpen(true)) {
        const OpenError& error = line->port_.LastOpenError();
        return PortFailure{ProblemOf(error.reason), OpenFailureText(error)};
    }
    // Made last, so a connection handed to the caller has an open port and a client.
    line->client_ = std::make_unique<QtLineClient>(line->port_, device, baud, defaults);
    return line;
}

}  // namespace kt7604::transport
