#include "window_engine/data_acquisition.h"

#include <optional>
#include <string>

#include "sensor/number_input.h"
#include "window_engine/frame_bytes.h"
#include "window_engine/messages.h"
#include "window_engine/transmit.h"

namespace kt7604 {

namespace {

constexpr double kMinRegisters = 1;
constexpr double kMaxRegisters = 24;
constexpr double kMinInterval = 50;
constexpr double kMaxInterval = 60000;
constexpr double kMaxCounter = 65535;
constexpr std::int16_t kUploadThreshold = 11;

// The poll counter's number. The label is only ever written by the polling code, but a
// caption that is not a whole number from 0 up is read as above the limit, so the next tick
// starts the count again instead of doing arithmetic on it.
double CounterValue(Label& counter) {
    const std::optional<double> n = ParseNumber(counter.Caption());
    if (!n || *n < 0 || IntegerPart(*n) != *n) {
        return kMaxCounter + 1;
    }
    return *n;
}

}  // namespace

void SingleQuery(Form& form) {
    WindowControls& w = form.controls;
    form.state.commandText.clear();

    // The checks run in this order, not in the order of the boxes in the window.
    const std::optional<double> station = ParseNumber(w.txtStationID().Text());
    if (!station) {
        w.MsgBox(msg::kStationFormat);
        return;
    }
    const std::optional<double> function = ParseNumber(w.txtFunID().Text());
    if (!function) {
        w.MsgBox(msg::kFunctionFormat);
        return;
    }
    const std::optional<double> length = ParseNumber(w.txtDataLength().Text());
    if (!length) {
        w.MsgBox(msg::kLengthFormat);
        return;
    }
    const std::optional<double> start = ParseNumber(w.txtStartID().Text());
    if (!start) {
        w.MsgBox(msg::kStartFormat);
        return;
    }
    const double count = IntegerPart(*length);
    if (!InRange(count, kMinRegisters, kMaxRegisters)) {
        w.MsgBox(msg::kLengthRange);
        return;
    }

    w.txtState().SetText("");
    for (int k = 0; k < 3; ++k) {
        w.txtValue(k).SetForeColor(kRed);
    }
    // A station, function code or start address outside 0..255 is not reported: its byte
    // goes out as 0.
    const PollPayload payload = {
        PollByte(IntegerPart(*station)),
        PollByte(RoundHalfEven(*function)),
        0,
        PollByte(IntegerPart(*start)),
        0,
        count,
    };
    SendPoll(form, payload, kAwaitData);
}

void StartCyclicPolling(Form& form) {
    WindowControls& w = form.controls;
    // The counters restart even when the checks below refuse the start.
    w.lblCounter().SetCaption("1");
    form.state.rxEventCount = 1;
    w.lblErrCounter().SetCaption("1");

    const std::optional<double> ms = ParseNumber(w.txtTimerSet().Text());
    if (!ms) {
        w.MsgBox(msg::kTimerFormat);
        return;
    }
    if (!InRange(IntegerPart(*ms), kMinInterval, kMaxInterval)) {
        w.MsgBox(msg::kTimerRange);
        return;
    }
    // The integer part is at most 60000, so the rounded value is at most 60001.
    w.Timer2().SetInterval(static_cast<int>(RoundHalfEven(*ms)));
    w.Timer2().SetEnabled(true);
}

void PollTick(Form& form) {
    WindowControls& w = form.controls;
    if (!ParseNumber(w.txtDataLength().Text())) {
        w.txtDataLength().SetText("1");
    }
    double counter = CounterValue(w.lblCounter());
    if (counter > kMaxCounter) {
        w.lblCounter().SetCaption("0");
        counter = 0;
    }
    if (!form.state.linkActive) {
        return;
    }
    w.lblCounter().SetCaption(std::to_string(static_cast<int>(counter) + 1));
    SingleQuery(form);
}

void StopPolling(Form& form) {
    form.controls.Timer2().SetEnabled(false);
}

void ActiveUploadMode(Form& form) {
    // No continue-on-error here: a step that the component refuses ends the operation, so
    // data replies are only awaited once the receiver is armed for them.
    SerialPort& port = form.MSComm1;
    if (!port.SetInBufferCount(0) || !port.SetInputLen(0) ||
        !port.SetInputMode(SerialPort::kInputModeBinary) || !port.SetRThreshold(kUploadThreshold)) {
        return;
    }
    form.state.pendingOp = kAwaitData;
}

}  // namespace kt7604
