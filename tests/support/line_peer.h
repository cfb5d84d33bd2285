#pragma once
// The far end of a serial line in a test: opens a device (the tool's side of the simulator's
// pseudo-terminal) raw at 9600 8N1, or another rate, and reads with deadlines.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kt7604::testing {

// A TCP connection to a program that listens on loopback.
struct TcpEndpoint {
    std::string host;  // a numeric address: 127.0.0.1 or ::1
    int port = 0;
};

class LinePeer {
public:
    explicit LinePeer(const std::string& path, int baud = 9600);
    // The same over a TCP connection (ok() once it is connected).
    explicit LinePeer(const TcpEndpoint& endpoint);
    LinePeer(const LinePeer&) = delete;
    LinePeer& operator=(const LinePeer&) = delete;
    ~LinePeer();

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool Write(std::span<const std::uint8_t> bytes);

    // Sets the line to `baud` (a rate with a termios speed code), as a tool changing its rate
    // does.
    bool SetRate(int baud);

    // What arrives until `count` bytes are in or `timeout` has passed.
    std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds timeout);

    // What arrives until the line has been quiet for `quiet` (or `limit` has passed).
    std::vector<std::uint8_t> ReadUntilQuiet(std::chrono::milliseconds quiet,
                                             std::chrono::milliseconds limit);

    // Throws away what has arrived and not been read.
    void DiscardInput();

    // Whether the far side closed the connection (or the line) within `timeout`, what
    // arrived before that thrown away.
    bool ClosedByPeer(std::chrono::milliseconds timeout);

private:
    int fd_ = -1;
};

}  // namespace kt7604::testing
