/*
 * Carries received bytes from the serial port into the window's boxes. OnComm counts the event,
 * reads the input and passes it to DecodeReply, which picks a decoder by pendingOp. The decoders
 * also use expectedReplyLength and paramRow, so the request side must set this shared state before
 * the reply arrives. An observer, if set, sees the raw bytes first and the decoded result
 * afterwards.
 */
#include "window_engine/reply_handler.h"

#include <limits>
#include <string>
#include <vector>

#include "exchange_events/exchange_observer.h"
#include "modbus/hex_text.h"
#include "sensor/measurement.h"
#include "sensor/parameters.h"

namespace kt7604 {

namespace {

// Values whose bytes did not arrive (a reply cut short, a notification raised before the
// whole reply was in) leave their boxes unchanged and are not counted; decoding stops at the
// first pair that is not complete, since every later pair lies further out.
void DecodeData(Form& form, std::span<const std::uint8_t> bytes) {
    // Integer division drops the odd byte: a length of 11 gives 7 / 2 = 3 registers, and a length
    // below 6 gives none.
    const int values = (form.state.expectedReplyLength - 4) / 2;
    sensor::Measurement decoded;
    bool anyArrived = false;
    for (int k = 0; k < values; ++k) {
        const std::optional<std::uint16_t> arrived = sensor::ReplyRegister(bytes, k);
        if (!arrived) {
            break;
        }
        const unsigned value = *arrived;
        anyArrived = true;
        if (k < sensor::kMeasurementCount) {
            decoded.values[static_cast<std::size_t>(k)] = sensor::QuantityValue(k, *arrived);
        }
        const bool hasBox = k < WindowControls::kValueBoxes;
        // Register 0 is shown as it came, even when it equals kNoValue, and adds nothing to the
        // counter.
        if (k == 0) {
            form.controls.txtValue(0).SetText(std::to_string(value));
        } else if (value != sensor::kNoValue) {
            if (hasBox) {
                form.controls.txtValue(k).SetText(std::to_string(value));
            }
            // Shares the counter that OnComm already raised, so a reply with three real values
            // adds 1 + 2 = 3.
            CountRxEvent(form);
        } else if (hasBox) {
            form.controls.txtValue(k).SetText("0");
        }
        // Black replaces the red set by SingleQuery; a box whose value did not arrive stays red.
        if (hasBox) {
            form.controls.txtValue(k).SetForeColor(kBlack);
        }
    }
    form.MSComm1.SetInBufferCount(0);
    form.MSComm1.SetInputLen(0);
    form.MSComm1.SetInputMode(SerialPort::kInputModeBinary);
    if (anyArrived && form.state.observer != nullptr) {
        form.state.observer->MeasurementDecoded(bytes[0], decoded);
    }
}

// A reply without both value bytes leaves the row's box as it was.
void DecodeParameter(Form& form, std::span<const std::uint8_t> bytes) {
    const int row = form.state.paramRow;
    // Five bytes reach to the end of the first register, which is why value is dereferenced below
    // without a test.
    if (bytes.size() < 5 || row < 0 || row >= WindowControls::kParameterRows) {
        return;
    }
    const std::optional<std::uint16_t> value = sensor::ReplyRegister(bytes, 0);
    form.controls.txtsetValue(row).SetText(sensor::FormatParameter(row, *value));
    if (form.state.observer != nullptr) {
        form.state.observer->ParameterDecoded(row, *value);
    }
}

// A reply without byte 3 leaves both address boxes as they were.
void DecodeAddress(Form& form, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) {
        return;
    }
    const std::string address = std::to_string(bytes[3]);
    form.controls.txtSetID(0).SetText(address);
    // Later polls and parameter writes take their station from this box, so they follow the
    // reported address.
    form.controls.txtStationID().SetText(address);
    if (form.state.observer != nullptr) {
        form.state.observer->AddressDecoded(bytes[3]);
    }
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
        // A write acknowledgement lands here: its text is shown and the lamp changes, but no value
        // box does.
        default:
            break;
    }
    form.controls.ShowLamp(Lamp::imgConnected);
}

void OnComm(Form& form) {
    CountRxEvent(form);
    // Other events are counted, but their input is not read.
    if (form.MSComm1.CommEvent() != SerialPort::kEvReceive) {
        return;
    }
    const std::vector<std::uint8_t> bytes = form.MSComm1.Input();
    form.MSComm1.SetInBufferCount(0);
    if (form.state.observer != nullptr) {
        form.state.observer->BytesReceived(bytes);
    }
    DecodeReply(form, bytes);
}

}  // namespace kt7604
