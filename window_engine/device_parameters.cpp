#include "window_engine/device_parameters.h"

#include <cstdint>
#include <optional>

#include "modbus/functions.h"
#include "sensor/number_input.h"
#include "sensor/parameters.h"
#include "sensor/registers.h"
#include "window_engine/frame_bytes.h"
#include "window_engine/messages.h"
#include "window_engine/transmit.h"

namespace kt7604 {

namespace {

constexpr std::int16_t kWriteReplyLength = 6;

bool IsRow(int row) {
    return row >= 0 && row < WindowControls::kParameterRows;
}

// The 16-bit number that the write sends for the text of row `row`, or nullopt when the value
// is refused.
std::optional<std::uint16_t> WrittenValue(const std::string& text, int row) {
    const std::optional<double> typed = ParseNumber(text);
    if (!typed) {
        return std::nullopt;
    }
    return sensor::ParameterWireValue(row, *typed);
}

}  // namespace

void ReadParameter(Form& form, int row) {
    if (!IsRow(row)) {
        return;
    }
    WindowControls& w = form.controls;
    form.state.commandText.clear();
    w.txtState().SetText("");
    // Continue-on-error from here: nothing is checked, and a text that is not a number or a
    // value that does not fit a byte goes out as 0.
    form.state.paramRow = static_cast<std::int16_t>(row);

    const std::optional<double> start = ParseNumber(w.txtStartID().Text());
    std::optional<double> reg;
    if (start) {
        reg = IntegerPart(*start + row + sensor::kFirstParameterRegister);
    }
    const PollPayload payload = {
        PollByte(IntegerPartOf(w.txtStationID().Text())),
        PollByte(RoundedOf(w.txtFunID().Text())),
        0,
        PollByte(reg),
        0,
        1,
    };
    SendPoll(form, payload, kAwaitParameter);
}

void WriteParameter(Form& form, int row) {
    if (!IsRow(row)) {
        return;
    }
    WindowControls& w = form.controls;
    const std::optional<std::uint16_t> n = WrittenValue(w.txtsetValue(row).Text(), row);
    if (!n) {
        w.MsgBox(msg::kValueWrong);
        return;
    }
    const std::optional<double> station = IntegerPartOf(w.txtStationID().Text());
    if (!station || !InRange(*station, 0.0, 255.0)) {
        w.MsgBox(msg::kStationFormat);
        return;
    }
    const CommandPayload payload = {
        static_cast<std::uint8_t>(*station),
        kWriteSingleRegister,
        sensor::kParameterWriteBlock,
        static_cast<std::uint8_t>(sensor::ParameterWriteRegister(row) & 0xFF),
        static_cast<std::uint8_t>(*n / 256U),
        static_cast<std::uint8_t>(*n % 256U),
    };
    SendCommand(form, payload, kAwaitWriteAck, kWriteReplyLength, kWriteReplyLength);
}

}  // namespace kt7604
