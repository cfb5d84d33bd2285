#pragma once
// A pseudo-terminal pair for tests that need a real serial link: the tool opens the device
// path, the test plays the far side (the sensor, or a cable that is pulled). The far side is
// raw (cfmakeraw), so bytes pass unchanged both ways. Each test makes its own pair.

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kt7604::testing {

class PtyPair {
public:
    // Throws std::system_error when the system has no pseudo-terminal to give.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The tool's side, for example /dev/pts/3.
    const std::string& DevicePath() const { return devicePath_; }
    // The far side's descriptor (non-blocking), -1 once closed.
    int FarFd() const { return far_; }

    // Writes every byte to the far side; false on an error or once the far side is closed.
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view bytes);
    // What has reached the far side so far, without waiting.
    std::vector<std::uint8_t> ReadAvailable();
    // Waits until `count` bytes have reached the far side or the timeout passes; returns what
    // came (fewer than `count` on timeout).
    std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds timeout);
    // The line settings the tool's side has set (the far side shares them).
    termios ToolSideTermios() const;

    // Closes the far side: for the tool, the device is gone.
    void CloseFar();

private:
    int far_ = -1;
    std::string devicePath_;
};

}  // namespace kt7604::testing
