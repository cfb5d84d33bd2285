#include <iostream>

#include "sim/line_mode.h"

namespace kt7604::sim {

// Windows has no pseudo-terminals, and the simulator serves no serial device there: it stands
// as a gateway on a network port only.
int ServeLine(const SimOptions&, toolkit::EventLoop&, Bus&, WireLog&) {
    std::cerr << "kt7604-sim: on Windows the simulator needs --listen tcp://HOST:PORT or "
                 "--listen rtu+tcp://HOST:PORT (it has no pseudo-terminal or serial line here)"
              << std::endl;
    return 64;
}

}  // namespace kt7604::sim
