#pragma once
// What a read or a write on a device or a connection came to, the same on every system.

#include <cstddef>
#include <string>

namespace kt7604::platform {

struct IoResult {
    std::size_t bytes = 0;  // moved; zero when nothing was there (or nothing could go) yet
    bool closed = false;    // the far end is gone: hung up, closed or reset; nothing more comes
    std::string error;      // the system's words when closed by a failure; empty otherwise
};

}  // namespace kt7604::platform
