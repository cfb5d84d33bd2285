#pragma once
// The one wait of an event loop: until one of a set of handles is ready as asked, or a time
// runs out. On POSIX systems ppoll() on file descriptors; each system's side in a file of its
// own.

#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "platform/native_handle.h"

namespace kt7604::platform {

struct WaitItem {
    NativeHandle handle = kNoHandle;
    bool read = false;   // wake when there is something to read
    bool write = false;  // wake when a write would not block (a connect has finished)
    // Set by the wait:
    bool readable = false;
    bool writable = false;
    bool failed = false;  // hung up, an error on it, or no such handle: nothing more will come
};

enum class WaitOutcome {
    Ready,     // look at the items (none may be set: the wait was interrupted)
    TimedOut,  // nothing became ready in time
    Failed,    // the wait itself failed; the error says why
};

// Waits until an item is ready as asked or `timeout` has passed (none: for as long as it
// takes; zero: only looks).
WaitOutcome WaitForReady(std::span<WaitItem> items, std::optional<std::chrono::nanoseconds> timeout,
                         std::string& error);

}  // namespace kt7604::platform
