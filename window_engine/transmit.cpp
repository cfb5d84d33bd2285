/*
 * Builds eight-byte request frames, six payload bytes followed by their check code, and sends them
 * through the form's serial port. Both send routines empty the receiver with its threshold at 0,
 * then record the expected reply length and set the new threshold before the frame goes out. The
 * pending operation is also stored before sending, because the reply handler decodes by it.
 */
#include "window_engine/transmit.h"

#include <cmath>

#include "exchange_events/exchange_observer.h"
#include "modbus/hex_text.h"

namespace kt7604 {

namespace {

// A payload value goes into its byte only when it is a whole number from 0 to 255; anything
// else leaves the byte 0, as a failed conversion would.
std::uint8_t PayloadByte(const PayloadValue& value) {
    // The empty test comes first because the later ones read the value, and the range test keeps
    // the cast defined: 3.0 gives 3, while 2.5 and 256 give 0.
    if (!value || !std::isfinite(*value) || *value < 0.0 || *value > 255.0 ||
        std::floor(*value) != *value) {
        return 0;
    }
    return static_cast<std::uint8_t>(*value);
}

void TellSent(const ExchangeState& state, const RequestFrame& frame) {
    if (state.observer != nullptr) {
        state.observer->RequestSent(frame, state.expectedReplyLength);
    }
}

void AddCrc(ExchangeState& state, RequestFrame& frame) {
    // Index 5 is the last byte covered, so the two check bytes stay out of their own calculation.
    Crc16(frame, 5, state.crc);
    frame[6] = static_cast<std::uint8_t>(state.crc.HiByte);
    frame[7] = state.crc.LoByte;
}

}  // namespace

void ResetReceiver(SerialPort& port) {
    // Each write is attempted even if an earlier one was refused.
    port.SetInBufferCount(0);
    port.SetInputLen(0);
    port.SetInputMode(SerialPort::kInputModeBinary);
    port.SetRThreshold(0);
}

void SendPoll(Form& form, const PollPayload& payload, PendingOp kind) {
    ExchangeState& state = form.state;
    if (!form.MSComm1.PortOpen()) {
        form.controls.MsgBox(msg::kPortError);
        form.controls.ShowLamp(Lamp::imgNotConnected);
        state.linkActive = false;
        return;
    }
    form.controls.ShowLamp(Lamp::ImgYellow);
    ResetReceiver(form.MSComm1);

    RequestFrame frame{};
    for (std::size_t i = 0; i < payload.size(); ++i) {
        frame[i] = PayloadByte(payload[i]);
    }
    AddCrc(state, frame);
    // The length is two bytes for each unit of frame[5] plus five of framing: 2 gives 4 + 5 = 9.
    // Even 255 gives 515, which fits 16 bits.
    state.expectedReplyLength = static_cast<std::int16_t>(2 * frame[5] + 5);
    form.MSComm1.SetRThreshold(state.expectedReplyLength);
    state.pendingOp = kind;
    form.MSComm1.Output(frame);
    TellSent(state, frame);
    // Polls append to the shown text, whereas SendCommand clears it first.
    state.commandText += CommandText(frame);
    form.controls.txtCommand().SetText(state.commandText);
}

void SendCommand(Form& form, const CommandPayload& payload, PendingOp kind,
                 std::int16_t replyLength, std::int16_t receiveThreshold) {
    ExchangeState& state = form.state;
    state.pendingOp = kind;
    state.commandText.clear();
    form.controls.txtState().SetText("");
    ResetReceiver(form.MSComm1);

    RequestFrame frame{};
    for (std::size_t i = 0; i < payload.size(); ++i) {
        frame[i] = payload[i];
    }
    AddCrc(state, frame);
    state.expectedReplyLength = replyLength;
    state.commandText += CommandText(frame);
    form.MSComm1.SetRThreshold(receiveThreshold);
    form.controls.txtCommand().SetText(state.commandText);
    if (form.MSComm1.PortOpen()) {
        form.controls.ShowLamp(Lamp::imgConnected);
        form.MSComm1.Output(frame);
        TellSent(state, frame);
    } else {
        form.controls.ShowLamp(Lamp::imgNotConnected);
    }
}

}  // namespace kt7604
