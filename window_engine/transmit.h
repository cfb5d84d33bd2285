#pragma once
// The steps every request runs: the receiver reset and the two transmit sequences.
//
// pendingOp is written in three places only, and never reset after a reply:
//
//   code  PendingOp        set by                        for
//   ----  ---------------  ----------------------------  ------------------------------------
//   0     kAwaitNothing    ExchangeState's start value   until the first request
//   1     kAwaitData       SendPoll                      SingleQuery (each poll of cyclic
//                                                        polling goes through it)
//   1     kAwaitData       ActiveUploadMode, directly    frames the sensor pushes on its own
//   2     kAwaitParameter  SendPoll                      ReadParameter
//   3     kAwaitWriteAck   SendCommand                   WriteParameter
//   5     kAwaitAddress    SendCommand                   ReadAddress, ChangeAddress

#include <array>
#include <cstdint>
#include <optional>

#include "window_engine/form.h"
#include "window_engine/messages.h"

namespace kt7604 {

// A value for one frame byte as the operation converted it; nullopt when the conversion failed.
using PayloadValue = std::optional<double>;
using PollPayload = std::array<PayloadValue, 6>;
using CommandPayload = std::array<std::uint8_t, 6>;

// InBufferCount = 0, InputLen = 0, InputMode = binary, RThreshold = 0, in this order.
// A refused write is skipped.
void ResetReceiver(SerialPort& port);

// Transmits a data-reading request (kind kAwaitData or kAwaitParameter). Tests the port first:
// closed, it shows msg::kPortError, the red lamp and clears linkActive, and changes nothing else.
// Runs continue-on-error: a payload value that failed to convert or does not fit a byte
// (0..255, whole) goes out as 0, and a refused port step is skipped.
void SendPoll(Form& form, const PollPayload& payload, PendingOp kind);

// Transmits a command (kind kAwaitWriteAck or kAwaitAddress). Prepares, records and shows the
// request first and tests the port last: closed, it shows the red lamp and sends nothing.
void SendCommand(Form& form, const CommandPayload& payload, PendingOp kind,
                 std::int16_t replyLength, std::int16_t receiveThreshold);

}  // namespace kt7604
