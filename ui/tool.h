#pragma once
// The whole tool in one object: the window, its serial-port component MSComm1, its exchange
// state, and the handlers connected to their events. The program makes one; end-to-end tests
// and benchmarks make their own.

#include <filesystem>
#include <memory>

#include "protocol/exchange_state.h"
#include "protocol/form.h"
#include "records/records_feed.h"
#include "serial/qt_serial_port.h"
#include "ui/frm_main.h"
#include "ui/records/records_windows.h"

namespace kt7604 {

class Tool {
public:
    // settingsFile is the comm.set that the start-up reads and the settings save writes.
    explicit Tool(std::filesystem::path settingsFile);

    // Runs the window's Load event (the start-up sequence) and shows the window.
    void Start();

    frmMain& window() { return window_; }
    QtSerialPort& port() { return port_; }
    ExchangeState& state() { return state_; }
    Form& form() { return form_; }
    // The trend series, traffic log and recording, and the windows that show them.
    records::RecordsFeed& records() { return records_; }
    records::RecordsWindows& recordWindows() { return *recordWindows_; }

private:
    records::RecordsFeed records_;  // first in, last out: the port may report until it goes
    ExchangeState state_;
    QtSerialPort port_;
    frmMain window_;
    Form form_{window_, port_, state_};
    std::unique_ptr<records::RecordsWindows> recordWindows_;
};

// comm.set in the directory of the running executable.
std::filesystem::path DefaultSettingsFile();

}  // namespace kt7604
