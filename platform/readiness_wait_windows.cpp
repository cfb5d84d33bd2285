#include <windows.h>

#include <vector>

#include "platform/readiness_wait.h"

namespace kt7604::platform {

// Every handle the loop waits on is a waitable object: an event (the signal inbox's, or one a
// socket was tied to by WSAEventSelect, or an overlapped read's), signalled when there is
// something to do. Signalled counts as readable and writable alike; the owner of the handle
// finds out which by asking its object.
WaitOutcome WaitForReady(std::span<WaitItem> items, std::optional<std::chrono::nanoseconds> timeout,
                         std::string& error) {
    std::vector<HANDLE> handles;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].readable = items[i].writable = items[i].failed = false;
        if (items[i].read || items[i].write) {
            handles.push_back(reinterpret_cast<HANDLE>(items[i].handle));
            index.push_back(i);
        }
    }
    DWORD wait = INFINITE;
    if (timeout) {
        // Rounded up: a timer never fires before its deadline.
        const long long ms = (std::max<long long>(timeout->count(), 0) + 999'999) / 1'000'000;
        wait = static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
    }
    if (handles.size() > MAXIMUM_WAIT_OBJECTS) {
        error = "too many handles to wait on";
        return WaitOutcome::Failed;
    }
    if (handles.empty()) {
        Sleep(wait);
        return WaitOutcome::TimedOut;
    }
    const DWORD got =
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, wait);
    if (got == WAIT_TIMEOUT) {
        return WaitOutcome::TimedOut;
    }
    if (got >= WAIT_OBJECT_0 && got < WAIT_OBJECT_0 + handles.size()) {
        // The first signalled one, and every other that is signalled too.
        for (std::size_t k = got - WAIT_OBJECT_0; k < handles.size(); ++k) {
            if (k == got - WAIT_OBJECT_0 || WaitForSingleObject(handles[k], 0) == WAIT_OBJECT_0) {
                WaitItem& item = items[index[k]];
                item.readable = item.read;
                item.writable = item.write;
            }
        }
        return WaitOutcome::Ready;
    }
    if (got >= WAIT_ABANDONED_0 && got < WAIT_ABANDONED_0 + handles.size()) {
        items[index[got - WAIT_ABANDONED_0]].failed = true;
        return WaitOutcome::Ready;
    }
    error = "WaitForMultipleObjects failed (error " + std::to_string(GetLastError()) + ")";
    return WaitOutcome::Failed;
}

}  // namespace kt7604::platform
