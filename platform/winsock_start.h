#pragma once
// What the Windows sides of the sockets share: Winsock started once for the process, and the
// system's words for an error code. Included by *_windows.cpp files only.

#include <string>

namespace kt7604::platform {

void StartWinsock();
// The system's message for `code`, without its closing full stop and line end.
std::string WinsockWords(int code);

}  // namespace kt7604::platform
