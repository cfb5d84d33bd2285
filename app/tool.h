#pragma once
// The whole tool in one object: the window, its serial-port component MSComm1, its exchange
// state, and the handlers connected to their events. The program makes one; end-to-end tests
// and benchmarks make their own.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "comm_settings/settings_location.h"
#include "records/records_feed.h"
#include "ui/frm_main.h"
#include "ui/records/records_windows.h"
#include "window_engine/exchange_state.h"
#include "window_engine/form.h"
#include "window_port/qt_serial_port.h"

namespace kt7604 {

class Tool {
public:
    // The start-up reads settings.read and the settings save writes settings.save.
    explicit Tool(const SettingsFiles& settings);
    // Both read and written: comm.set in a directory of one's own.
    explicit Tool(const std::filesystem::path& settingsFile)
        : Tool(SettingsFiles{settingsFile, settingsFile}) {}

    // Runs the window's Load event (the start-up sequence) and shows the window.
    void Start();

    // The port's receive notification as the tool handles it: the reply handler. Whoever puts
    // a handler of its own on the port calls this from it.
    void Receive();

    frmMain& window() { return window_; }
    QtSerialPort& port() { return port_; }
    ExchangeState& state() { return state_; }
    Form& form() { return form_; }
    // The trend series, traffic log and recording, and the windows that show them.
    records::RecordsFeed& records() { return records_; }
    records::RecordsWindows& recordWindows() { return *recordWindows_; }

private:
    // After a port selection or a save: a port left closed for want of permission gets a
    // hint on stderr besides the window's own message, once until a port opens again.
    void HintIfPermissionDenied();
    // The line under the port's error message when the port is held by a program the claim
    // named (line_claim.h): which device, held by whom.
    std::string PortErrorDetail(std::string_view text) const;

    records::RecordsFeed records_;  // first in, last out: the port may report until it goes
    ExchangeState state_;
    QtSerialPort port_;
    frmMain window_;
    Form form_{window_, port_, state_};
    std::string hintedDevice_;
    std::unique_ptr<records::RecordsWindows> recordWindows_;
};

// The comm.set files of the running executable (settings_location.h): beside it when its
// directory is writable, else the user's, with the installation's system default.
SettingsFiles DefaultSettingsFiles();

}  // namespace kt7604
