#include "operations/device_address.h"

#include <cstdint>
#include <optional>

#include "operations/number_input.h"
#include "protocol/messages.h"
#include "protocol/transmit.h"

namespace kt7604 {

namespace {

// The address read goes to a fixed station with a function of the sensor's own.
constexpr CommandPayload kReadAddressRequest = {0xFA, 0x25, 0x02, 0x00, 0x00, 0x01};
constexpr std::int16_t kReadAddressReplyLength = 7;
constexpr std::int16_t kChangeAddressReplyLength = 6;
constexpr std::int16_t kAddressThreshold = 6;

constexpr std::uint8_t kWriteSingleRegister = 6;
constexpr std::uint8_t kAddressRegisterHigh = 0x0B;
constexpr double kMaxPresentAddress = 255;
constexpr double kMaxNewAddress = 35;

}  // namespace

void ReadAddress(Form& form) {
    SendCommand(form, kReadAddressRequest, kAwaitAddress, kReadAddressReplyLength,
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
