#pragma once
// How an operator's text becomes one byte of a request frame. Shared by the operations that
// build frames from the window's boxes.

#include <optional>
#include <string_view>

#include "window_engine/transmit.h"

namespace kt7604 {

// The integer part of the number in text; nullopt when the text is not a number.
std::optional<double> IntegerPartOf(std::string_view text);

// The number in text rounded half to even; nullopt when the text is not a number.
std::optional<double> RoundedOf(std::string_view text);

// A value for SendPoll: kept when it is a whole number from 0 to 255, otherwise nullopt, which
// SendPoll sends as 0. Makes the skipped conversion of a continue-on-error request explicit.
PayloadValue PollByte(std::optional<double> value);

}  // namespace kt7604
