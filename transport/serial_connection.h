#pragma once
// A serial line ready for requests: the device opened by its path at a baud rate (8N1) and
// its LineClient. The one way kt7604ctl and the bridge open a line.

#include <memory>
#include <string>
#include <variant>

#include "serial/qt_serial_port.h"
#include "transport/line_client.h"
#include "transport/qt_line_client.h"

namespace kt7604::transport {

class SerialConnection {
public:
    // The line, or why it could not be opened. A baud rate the port refuses is reported as
    // PortProblem::Other.
    static std::variant<std::unique_ptr<SerialConnection>, PortFailure> Open(
        const std::string& device, int baud, ClientDefaults defaults = {});

    LineClient& client() { return *client_; }
    const std::string& device() const { return device_; }
    int baud() const { return baud_; }

private:
    SerialConnection(std::string device, int baud) : device_(std::move(device)), baud_(baud) {}

    std::string device_;
    int baud_;
    QtSerialPort port_;
    std::unique_ptr<QtLineClient> client_;
};

}  // namespace kt7604::transport
