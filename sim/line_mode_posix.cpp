/*
 * Sets up the line, then the optional symlink, then announces the device path and hands over to
 * the serve loop, whose result becomes the program's status.
 */
#include <iostream>
#include <string>

#include "sim/device_link.h"
#include "sim/line_mode.h"
#include "sim/serve_loop.h"
#include "sim/station_line.h"

namespace kt7604::sim {

int ServeLine(const SimOptions& options, toolkit::EventLoop& loop, Bus& bus, WireLog& log) {
    const auto Fail = [](const std::string& message) {
        std::cerr << "kt7604-sim: " << message << std::endl;
        return 1;
    };
    LineOpen opened = options.device.empty() ? OpenPseudoTerminal(options.baud)
                                             : OpenSerialDevice(options.device, options.baud);
    if (!opened.line) {
        return Fail(opened.error);
    }
    // Declared after opened and so destroyed before it: the symlink is gone by the time the line
    // it points to is released.
    DeviceLink link;
    std::string error;
    if (!options.link.empty() && !link.Create(options.link, opened.line->toolPath, error)) {
        return Fail(error);
    }
    // Printed once the link exists, and flushed by endl so that a program reading through a pipe
    // gets the path at once.
    std::cout << opened.line->toolPath << std::endl;

    ServeSetup setup;
    setup.lineFd = opened.line->fd.get();
    setup.loop = &loop;
    setup.baud = options.baud;
    setup.paced = options.paced;
    setup.ownRateOnly = options.baudGiven && options.device.empty();
    setup.faults = options.faults;
    setup.statePath = options.state;
    return ServeLoop(setup, bus, log).Run();
}

}  // namespace kt7604::sim
