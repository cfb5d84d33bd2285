#include "operations/device_parameters.h"

#include <cstdint>
#include <optional>

#include "operations/frame_bytes.h"
#include "operations/number_input.h"
#include "protocol/messages.h"
#include "protocol/transmit.h"

namespace kt7604 {

namespace {

constexpr std::uint8_t kWriteSingleRegister = 6;
constexpr std::uint8_t kParameterBlock = 0x0A;  // high-order byte of every written register
constexpr int kFirstParameterRegister = 5;      // row r lives at register r + 5
constexpr std::int16_t kWriteReplyLength = 6;
constexpr int kScaledRow = 0;  // travels as value x 10000
constexpr int kMappedRow = 3;  // 1, 2, 4, 8 travel as 12, 13, 14, 15
constexpr float kMaxTyped = 65535.0F;
constexpr float kScale = 10000.0F;
constexpr float kTwoComplementOffset = 65536.0F;

bool IsRow(int row) {
    return row >= 0 && row < WindowControls::kParameterRows;
}

// The 16-bit number that the write sends for the text of row `row`, or nullopt when the value
// is refused. The steps run in single precision as the value travels. A double far outside
// the accepted range is refused before it is narrowed, since narrowing one beyond float's
// range is undefined; as a float it would be refused anyway.
std::optional<std::uint16_t> WrittenValue(const std::string& text, int row) {
    const std::optional<double> typed = ParseNumber(text);
    if (!typed || !InRange(*typed, -2.0 * kMaxTyped, 2.0 * kMaxTyped)) {
        return std::nullopt;
    }
    float v = static_cast<float>(*typed);
    if (v > kMaxTyped || v < -kMaxTyped) {
        return std::nullopt;
    }
    if (row == kScaledRow) {
        v = v * kScale;
    }
    if (row == kMappedRow) {
        if (*typed == 1.0) {
            v = 12.0F;
        } else if (*typed == 2.0) {
            v = 13.0F;
        } else if (*typed == 4.0) {
            v = 14.0F;
        } else if (*typed == 8.0) {
            v = 15.0F;
        }
    }
    if (v < 0.0F) {
        v = v + kTwoComplementOffset;
    }
    const double n = RoundHalfEven(static_cast<double>(v));
    if (!InRange(n, 0.0, 65535.0)) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(n);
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
        reg = IntegerPart(*start + row + kFirstParameterRegister);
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
        kParameterBlock,
        static_cast<std::uint8_t>(row + kFirstParameterRegister),
        static_cast<std::uint8_t>(*n / 256U),
        static_cast<std::uint8_t>(*n % 256U),
    };
    SendCommand(form, payload, kAwaitWriteAck, kWriteReplyLength, kWriteReplyLength);
}

}  // namespace kt7604
