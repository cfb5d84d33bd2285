// winsock2.h before windows.h, which would otherwise bring the old sockets header.
#include <winsock2.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/readiness_wait.h"

namespace kt7604::platform {
namespace {

bool IsSocket(NativeHandle handle) {
    int type = 0;
    int size = sizeof type;
    return ::getsockopt(static_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE,
                        reinterpret_cast<char*>(&type), &size) == 0;
}

}  // namespace

// Three kinds of item: a socket, waited on with WSAPoll; a waitable object (an event: the
// signal inbox's), waited on with WaitForMultipleObjects; and a device that gives no handle to
// wait on (kNoHandle: the serial device, read by its owner whenever it is looked at), which
// is reported ready every millisecond. While sockets or such devices are watched the wait
// goes in slices of a millisecond, looking at the events between them.
WaitOutcome WaitForReady(std::span<WaitItem> items, std::optional<std::chrono::nanoseconds> timeout,
                         std::string& error) {
    std::vector<WSAPOLLFD> sockets;
    std::vector<std::size_t> socketIndex;
    std::vector<HANDLE> events;
    std::vector<std::size_t> eventIndex;
    std::vector<std::size_t> polled;
    for (std::size_t i = 0; i < items.size(); ++i) {
        WaitItem& item = items[i];
        item.readable = item.writable = item.failed = false;
        if (!item.read && !item.write) {
            continue;
        }
        if (item.handle == kNoHandle) {
            polled.push_back(i);
        } else if (IsSocket(item.handle)) {
            WSAPOLLFD fd{};
            fd.fd = static_cast<SOCKET>(item.handle);
            fd.events =
                static_cast<SHORT>((item.read ? POLLRDNORM : 0) | (item.write ? POLLWRNORM : 0));
            sockets.push_back(fd);
            socketIndex.push_back(i);
        } else {
            events.push_back(reinterpret_cast<HANDLE>(item.handle));
            eventIndex.push_back(i);
        }
    }
    if (events.size() > MAXIMUM_WAIT_OBJECTS) {
        error = "too many handles to wait on";
        return WaitOutcome::Failed;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool sliced = !sockets.empty() || !polled.empty();
    for (;;) {
        // Rounded up: a timer never fires before its deadline.
        long long left = -1;
        if (timeout) {
            const auto rest = *timeout - (std::chrono::steady_clock::now() - start);
            left = std::max<long long>(0, (rest.count() + 999'999) / 1'000'000);
        }
        const DWORD slice = sliced ? static_cast<DWORD>(left < 0 ? 1 : std::min<long long>(left, 1))
                            : left < 0
                                ? INFINITE
                                : static_cast<DWORD>(std::min<long long>(left, INFINITE - 1));
        bool ready = false;
        if (!sockets.empty()) {
            const int n = ::WSAPoll(sockets.data(), static_cast<ULONG>(sockets.size()),
                                    static_cast<INT>(slice));
            if (n == SOCKET_ERROR) {
                error = "WSAPoll failed (error " + std::to_string(::WSAGetLastError()) + ")";
                return WaitOutcome::Failed;
            }
            for (std::size_t k = 0; k < sockets.size(); ++k) {
                WaitItem& item = items[socketIndex[k]];
                const SHORT r = sockets[k].revents;
                item.readable = item.read && (r & POLLRDNORM) != 0;
                item.writable = item.write && (r & POLLWRNORM) != 0;
                item.failed = (r & (POLLERR | POLLHUP | POLLNVAL)) != 0;
                ready = ready || item.readable || item.writable || item.failed;
            }
        }
        if (!events.empty()) {
            const DWORD wait = sockets.empty() ? slice : 0;
            const DWORD got = ::WaitForMultipleObjects(static_cast<DWORD>(events.size()),
                                                       events.data(), FALSE, wait);
            if (got == WAIT_FAILED) {
                error = "WaitForMultipleObjects failed (error " + std::to_string(::GetLastError()) +
                        ")";
                return WaitOutcome::Failed;
            }
            if (got != WAIT_TIMEOUT) {
                for (std::size_t k = 0; k < events.size(); ++k) {
                    if (::WaitForSingleObject(events[k], 0) == WAIT_OBJECT_0) {
                        WaitItem& item = items[eventIndex[k]];
                        item.readable = item.read;
                        item.writable = item.write;
                        ready = true;
                    }
                }
            }
        } else if (sockets.empty()) {
            ::Sleep(slice);
        }
        for (std::size_t i : polled) {
            items[i].readable = items[i].read;
            items[i].writable = items[i].write;
            ready = true;
        }
        if (ready) {
            return WaitOutcome::Ready;
        }
        if (timeout && std::chrono::steady_clock::now() - start >= *timeout) {
            return WaitOutcome::TimedOut;
        }
    }
}

}  // namespace kt7604::platform
