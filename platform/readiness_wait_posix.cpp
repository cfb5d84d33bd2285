/*
 * Translates the items into pollfd entries, makes one ppoll call and writes the results back by
 * index. The flags of the items are cleared before the call, so after a timeout, an interruption
 * or a failure none is left over from an earlier wait.
 */
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/readiness_wait.h"

namespace kt7604::platform {

WaitOutcome WaitForReady(std::span<WaitItem> items, std::optional<std::chrono::nanoseconds> timeout,
                         std::string& error) {
    // The loop waits a few handles at a time: kept on the stack when they fit.
    constexpr std::size_t kOnStack = 16;
    pollfd onStack[kOnStack];
    std::vector<pollfd> onHeap;
    pollfd* fds = onStack;
    if (items.size() > kOnStack) {
        onHeap.resize(items.size());
        fds = onHeap.data();
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        WaitItem& item = items[i];
        // kNoHandle becomes descriptor -1, which ppoll skips: such an item reports nothing.
        fds[i].fd = static_cast<int>(item.handle);
        fds[i].events = static_cast<short>((item.read ? POLLIN : 0) | (item.write ? POLLOUT : 0));
        fds[i].revents = 0;
        item.readable = item.writable = item.failed = false;
    }
    timespec limit{};
    timespec* limitPtr = nullptr;
    if (timeout) {
        // A negative time would be refused by ppoll, so it counts as zero. 1,500,000,000 ns
        // becomes 1 s and 500,000,000 ns.
        const long long ns = timeout->count() > 0 ? timeout->count() : 0;
        limit.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        limit.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        limitPtr = &limit;
    }
    const int n = ::ppoll(fds, items.size(), limitPtr, nullptr);
    if (n < 0) {
        if (errno == EINTR) {
            return WaitOutcome::Ready;
        }
        error = std::string("poll failed: ") + std::strerror(errno);
        return WaitOutcome::Failed;
    }
    if (n == 0) {
        return WaitOutcome::TimedOut;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const short r = fds[i].revents;
        items[i].readable = (r & POLLIN) != 0;
        items[i].writable = (r & POLLOUT) != 0;
        // The system reports these three without being asked, so an item with neither read nor
        // write set can still fail.
        items[i].failed = (r & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    return WaitOutcome::Ready;
}

}  // namespace kt7604::platform
