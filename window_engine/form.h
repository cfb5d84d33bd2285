#pragma once
// The main window as every handler sees it: its controls, its serial-port component and its
// exchange state. Built once by the window and handed to each handler.

#include "window_engine/exchange_state.h"
#include "window_engine/window_controls.h"
#include "window_port/serial_port.h"

namespace kt7604 {

struct Form {
    WindowControls& controls;
    SerialPort& MSComm1;
    ExchangeState& state;
};

}  // namespace kt7604
