#include "window_engine/device_address.h"

#include <cstdint>
#include <optional>

#include "modbus/functions.h"
#include "sensor/number_input.h"
#include "sensor/registers.h"
#include "window_engine/messages.h"
#include "window_engine/transmit.h"

namespace kt7604 {

namespace {

constexpr std::int16_t kReadAddressReplyLength = sensor::kAddressReadReplyLength;
// The window awaits six bytes of the change's reply, one less than the sensor sends, and
// handles both address replies from their sixth byte on; byte 3 carries the address.
constexpr std::int16_t kChangeAddressReplyLength = 6;
constexpr std::int16_t kAddressThreshold = 6;
constexpr std::uint8_t kAddressRegisterHigh = sensor::kAddressRegister >> 8;
constexpr double kMaxPresentAddress = 255;
constexpr double kMaxNewAddress = 35;

}  // namespace

void ReadAddress(Form& form) {
    SendCommand(form, sensor::kAddressReadRequest, kAwaitAddress, kReadAddressReplyLength,
                kAddressThreshold);
}

void ChangeAddress(Form& form) {
    WindowControls& w = form.controls;
    // Both texts are tested for being numbers before either is tested for its range.
    const std::optional<double> present = ParseNumber(w.txtSetID(0).Text());
    if (!present) {
        w.MsgBox(msg::kPresentAddressFormat);
        return;
    }
    const std::optional<double> target = ParseNumber(w.txtSetID(1).Text());
    if (!target) {
        w.MsgBox(msg::kTargetAddressFormat);
        return;
    }
    form.state.commandText.clear();

    const double a = IntegerPart(*present);
    const double b = IntegerPart(*target);
    if (!InRange(a, 1, kMaxPresentAddress) || b < 1) {
        w.MsgBox(msg::kAddressRange);
        return;
    }
    if (b > kMaxNewAddress) {
        w.MsgBox(msg::kTargetAddressRange);
        return;
    }
    const CommandPayload payload = {
        static_cast<std::uint8_t>(a), kWriteSingleRegister, kAddressRegisterHigh, 0, 0,
        static_cast<std::uint8_t>(b),
    };
    SendCommand(form, payload, kAwaitAddress, kChangeAddressReplyLength, kAddressThreshold);
}

}  // namespace kt7604
