#include "protocol/reply_handler.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace kt7604 {

namespace {

constexpr std::uint16_t kNoValue = 65535;

// "#0.0000": at least one digit before the point and exactly four after it.
std::string FormatScaled(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%04u", value / 10000U, value % 10000U);
    return text;
}

// Values whose bytes did not arrive (a reply cut short, a notification raised before the
// whole reply was in) leave their boxes unchanged and are not counted; decoding stops at the
// first pair that is not complete, since every later pair lies further out.
void DecodeData(Form& form, std::span<const std::uint8_t> bytes) {
    const int last = form.state.expectedReplyLength - 3;
    int k = 0;
    for (int i = 3; i <= last; i += 2, ++k) {
        if (static_cast<std::size_t>(i) + 1 >= bytes.size()) {
            break;
        }
        const unsigned value = bytes[i] * 256U + bytes[i + 1];
        const bool hasBox = k < WindowControls::kValueBoxes;
        if (k == 0) {
            form.controls.txtValue(0).SetText(std::to_string(value));
        } else if (value != kNoValue) {
            if (hasBox) {
                form.controls.txtValue(k).SetText(std::to_string(value));
            }
            CountRxEvent(form);
        } else if (hasBox) {
            form.controls.txtValue(k).SetText("0");
        }
        if (hasBox) {
            form.controls.txtValue(k).SetForeColor(kBlack);
        }
    }
    form.MSComm1.SetInBufferCount(0);
    form.MSComm1.SetInputLen(0);
    form.MSComm1.SetInputMode(SerialPort::kInputModeBinary);
}

// A reply without both value bytes leaves the row's box as it was.
void DecodeParameter(Form& form, std::span<const std::uint8_t> bytes) {
    const int row = form.state.paramRow;
    if (bytes.size() < 5 || row < 0 || row >= WindowControls::kParameterRows) {
        return;
    }
    const unsigned value = bytes[3] * 256U + bytes[4];
    form.controls.txtsetValue(row).SetText(row == 0 ? FormatScaled(value)
                                                    : std::to_string(value));
}

// A reply without byte 3 leaves both address boxes as they were.
void DecodeAddress(Form& form, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) {
        return;
    }
    const std::string address = std::to_string(bytes[3]);
    form.controls.txtSetID(0).SetText(address);
    form.controls.txtStationID().SetText(address);
}

}  // namespace

void CountRxEvent(Form& form) {
    std::int32_t& count = form.state.rxEventCount;
    if (count < std::numeric_limits<std::int32_t>::max()) {
        ++count;
    }
    form.controls.lblErrCounter().SetCaption(std::to_string(count));
}

void DecodeReply(Form& form, std::span<const std::uint8_t> bytes) {
    form.controls.txtState().SetText(ReceivedText(bytes));
    switch (form.state.pendingOp) {
        case kAwaitData:
            DecodeData(form, bytes);
            break;
        case kAwaitParameter:
            DecodeParameter(form, bytes);
            break;
        case kAwaitAddress:
            DecodeAddress(form, bytes);
            break;
        default:
            break;
    }
    form.controls.ShowLamp(Lamp::imgConnected);
}

void OnComm(Form& form) {
    CountRxEvent(form);
    if (form.MSComm1.CommEvent() != SerialPort::kEvReceive) {
        return;
    }
    const std::vector<std::uint8_t> bytes = form.MSComm1.Input();
    form.MSComm1.SetInBufferCount(0);
    DecodeReply(form, bytes);
}

}  // namespace kt7604
