#pragma once
// What the system hands out for a thing the event loop can wait on: a file descriptor on
// POSIX systems, a HANDLE or a SOCKET on Windows, held the same way so that the interfaces
// above stay alike on both.

#include <cstdint>

namespace kt7604::platform {

using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

}  // namespace kt7604::platform
