#pragma once
// Reading a line's far end the plainest way, for the benchmarks' raw clients and peers.

#include <cstddef>
#include <optional>

namespace kt7604::bench {

// Reads from `fd` until at least `count` bytes came, each wait for more bytes at most
// `timeout_ms`; how many came in all (the last read may bring more), nothing on a timeout.
std::optional<std::size_t> ReadAtLeast(int fd, std::size_t count, int timeout_ms);

}  // namespace kt7604::bench
