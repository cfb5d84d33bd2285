#pragma once
// Which locale the user reads a program's messages in, as the system tells it: on POSIX
// systems the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty (the order in
// which the C library chooses the locale of messages); on Windows the user's interface
// language.

#include <string>

namespace kt7604::platform {

// The locale's name ("zh_CN.UTF-8", "en_US", "C" on POSIX; "zh-CN", "en-US" on Windows), or
// "" when nothing names one.
std::string MessageLocaleName();

}  // namespace kt7604::platform
