#pragma once
// The OnComm handler of the serial-port component: the one place where received bytes are
// read and interpreted.

#include <cstdint>
#include <span>

#include "window_engine/form.h"

namespace kt7604 {

// Handles one notification: counts it, and on a receive notification takes every waiting
// byte, shows it in txtState, decodes it as pendingOp says and shows the green lamp. It never
// sends and never changes what is awaited. It ends normally whatever arrived.
void OnComm(Form& form);

// The decoding half of OnComm for bytes already taken, exposed for fuzzing and benchmarks.
void DecodeReply(Form& form, std::span<const std::uint8_t> bytes);

// rxEventCount + 1, saturating at its largest value, shown in lblErrCounter.
void CountRxEvent(Form& form);

}  // namespace kt7604
