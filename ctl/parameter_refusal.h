#pragma once
// Why kt7604ctl refuses a parameter value before sending, in the words of its messages: the
// row's caption and range, or what the value is not.

#include <string>

#include "commands/parameter_commands.h"

namespace kt7604::ctl {

std::string RefusalText(commands::Refusal refusal, int row);

}  // namespace kt7604::ctl
