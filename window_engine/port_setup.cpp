#include "window_engine/port_setup.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "comm_settings/comm_set.h"
#include "sensor/number_input.h"
#include "window_engine/messages.h"

namespace kt7604 {
namespace {

constexpr std::int16_t kFallbackRate = 9600;  // a comm.set rate of 0 means this
constexpr std::int16_t kStartUpThreshold = 11;

std::string LineSettingsText(std::int16_t rate) {
    return std::to_string(rate) + ",N,8,1";
}

// The position of the selected entry; nullopt when none is.
std::optional<int> SelectedEntry(const ListBox& list) {
    const int index = list.ListIndex();
    if (index < 0 || index >= list.ListCount()) {
        return std::nullopt;
    }
    return index;
}

// The entry at position i names port i + 1, whatever its text says.
std::int16_t PortNumberOfEntry(int entry) {
    return static_cast<std::int16_t>(entry + 1);
}

// A list entry's text as a 16-bit integer; nullopt when it is no number or does not fit.
std::optional<std::int16_t> EntryAsInt16(const std::string& text) {
    const std::optional<double> number = ParseNumber(text);
    if (!number) {
        return std::nullopt;
    }
    const double whole = RoundHalfEven(*number);
    if (!InRange(whole, std::numeric_limits<std::int16_t>::min(),
                 std::numeric_limits<std::int16_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(whole);
}

// The first steps of the port selection and the settings save: close the port if it is open,
// then take the port number from the selected entry of Combo1. False, after the message, when
// no entry is selected. Refused steps are skipped.
bool ClosePortAndTakeSelection(Form& form) {
    SerialPort& port = form.MSComm1;
    if (port.PortOpen()) {
        port.SetPortOpen(false);
    }
    const std::optional<int> entry = SelectedEntry(form.controls.Combo1());
    if (!entry) {
        form.controls.MsgBox(msg::kChoosePort);
        return false;
    }
    port.SetCommPort(PortNumberOfEntry(*entry));
    form.state.CommNum = port.CommPort();
    return true;
}

// The Load steps in order. Returns false at the first step that fails; the steps after it
// are not run.
bool RunStartUpSteps(Form& form, const std::filesystem::path& settingsFile) {
    WindowControls& window = form.controls;
    SerialPort& port = form.MSComm1;
    ExchangeState& state = form.state;

    window.SetPictureShowVisible(true);

    const std::optional<std::string> text = ReadCommSetText(settingsFile);
    if (!text) {
        return false;
    }
    const ParsedCommSet parsed = ParseCommSet(*text);
    // The port number counts as read even when the rate after it is not.
    if (parsed.CommNum) {
        state.CommNum = *parsed.CommNum;
    }
    if (!parsed.Valid()) {
        return false;
    }
    state.CommRate = *parsed.CommRate;

    window.txtStationID().SetText("1");

    // Configured while the port is still closed; a refused setting ends the start-up.
    if (!port.SetCommPort(state.CommNum) || !port.SetInputMode(SerialPort::kInputModeBinary) ||
        !port.SetInputLen(0) || !port.SetInBufferCount(0) || !port.SetOutBufferCount(0) ||
        !port.SetSThreshold(0) || !port.SetRThreshold(1)) {
        return false;
    }

    if (state.CommRate == 0) {
        state.CommRate = kFallbackRate;
    }
    if (!port.SetSettings(LineSettingsText(state.CommRate))) {
        return false;
    }

    // Every baud entry is compared; none matching leaves the list's text as it is.
    ListBox& bauds = window.Combo2();
    for (int i = 0; i < bauds.ListCount(); ++i) {
        const std::optional<double> rate = ParseNumber(bauds.List(i));
        if (!rate) {
            return false;
        }
        if (*rate == state.CommRate) {
            bauds.SetListIndex(i);
        }
    }

    // Selecting the entry runs SelectPort nested in this call; it handles its own failures.
    ListBox& ports = window.Combo1();
    const std::string wanted = "COM" + std::to_string(state.CommNum);
    for (int i = 0; i < ports.ListCount(); ++i) {
        if (ports.List(i) == wanted) {
            ports.SetListIndex(i);
            break;
        }
    }

    state.expectedReplyLength = kStartUpThreshold;
    return port.SetRThreshold(kStartUpThreshold);
}

}  // namespace

void OpenOnComm(SerialPort& port) {
    port.SetRThreshold(1);
    port.SetInputMode(SerialPort::kInputModeBinary);
}

void StartUp(Form& form, const std::filesystem::path& settingsFile) {
    if (RunStartUpSteps(form, settingsFile)) {
        return;
    }
    // Cleared before the modal box, so nothing that runs while it is open polls.
    form.state.linkActive = false;
    form.controls.MsgBox(std::string(msg::kStartupErrorHead) + std::to_string(form.state.CommNum) +
                             msg::kStartupErrorTail,
                         MsgIcon::None, msg::kStartupErrorTitle);
}

// Continue-on-error: a step the component refuses is skipped and the next one runs.
void SelectPort(Form& form) {
    SerialPort& port = form.MSComm1;
    ExchangeState& state = form.state;

    if (!ClosePortAndTakeSelection(form)) {
        return;
    }
    // The rate in force, not the baud list: a rate picked there counts only once saved.
    port.SetSettings(LineSettingsText(state.CommRate));
    if (port.PortOpen()) {
        return;
    }
    port.SetPortOpen(true);
    OpenOnComm(port);
    // Set whether or not the open worked; the next poll finds out and clears it.
    state.linkActive = true;
}

// Continue-on-error, like SelectPort, except that comm.set is reported as saved only when it
// was.
void SaveSettings(Form& form, const std::filesystem::path& settingsFile) {
    WindowControls& window = form.controls;
    SerialPort& port = form.MSComm1;
    ExchangeState& state = form.state;

    if (!ClosePortAndTakeSelection(form)) {
        return;
    }

    ListBox& bauds = window.Combo2();
    // Without a selected baud entry the first entry's rate is taken.
    if (const auto rate = EntryAsInt16(bauds.List(SelectedEntry(bauds).value_or(0)))) {
        state.CommRate = *rate;
    }
    port.SetSettings(LineSettingsText(state.CommRate));
    if (port.PortOpen()) {
        window.MsgBox(msg::kPortInUse, MsgIcon::Warning, msg::kPortInUseTitle);
        return;
    }
    port.SetPortOpen(true);
    OpenOnComm(port);
    state.linkActive = true;

    if (const std::error_code error = WriteCommSet(settingsFile, {state.CommNum, state.CommRate})) {
        window.MsgBox(
            std::string(msg::kSaveFailed) + settingsFile.string() + "\n" + error.message(),
            MsgIcon::Warning, msg::kSaveFailedTitle);
        return;
    }
    window.MsgBox(msg::kSaved, MsgIcon::None, msg::kSavedTitle);
}

}  // namespace kt7604
