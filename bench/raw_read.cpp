/*
 * Counts bytes as they come and discards their content. A failed or interrupted poll also ends in
 * nothing, and a count of 0 returns 0 without waiting.
 */
#include "bench/raw_read.h"

#include <poll.h>
#include <unistd.h>

#include <cstdint>

namespace kt7604::bench {

std::optional<std::size_t> ReadAtLeast(int fd, std::size_t count, int timeout_ms) {
    std::size_t got = 0;
    while (got < count) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, timeout_ms) <= 0) {
            return std::nullopt;
        }
        std::uint8_t buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        }
    }
    return got;
}

}  // namespace kt7604::bench
