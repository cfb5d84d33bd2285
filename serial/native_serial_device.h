#pragma once
// One serial device over the system's own calls (platform/serial_device.h), on the event
// loop's thread (serial_channel.h): the device of the Windows build, where the line's timing
// must stay the tool's and Qt's serial module cannot be relied on (under wine it never
// receives from a pseudo-terminal).
//
// Two threads of its own wait on the device: one in its read, handing what arrived to the
// event loop's thread, where `arrived` runs (at most once per hand-over); the other in its
// write, so that Write queues and returns at once. A read or write that fails means the device
// went away: the event loop's thread closes it and `lost` runs.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_device.h"
#include "serial/serial_channel.h"

namespace kt7604 {

class NativeSerialDevice : public SerialChannel {
public:
    explicit NativeSerialDevice(QObject* parent = nullptr);
    ~NativeSerialDevice() override;

    void SetEvents(std::function<void()> arrived, std::function<void()> lost) override;
    bool Supports(const LineSettings& settings) const override;
    bool Apply(const LineSettings& settings) override;
    void ClearError() override {}
    LinkFailure Open(const std::string& path) override;
    void Close() override;
    bool IsOpen() const override { return device_.IsOpen(); }
    bool Write(std::span<const std::uint8_t> bytes) override;
    void ReadInto(std::vector<std::uint8_t>& into) override;
    // Nothing: what the reader holds is taken in by the event loop with its report, and counts
    // from then on (as the emulation's own).
    std::size_t Waiting() const override { return 0; }
    // Bytes the reader took from the device that the event loop has not taken in yet.
    std::size_t HeldByTheReader() const;
    bool DiscardInput() override;
    // The reader keeps taking from the driver meanwhile: the discard is made at once.
    void DiscardInputSoon() override { DiscardInput(); }
    void FinishDiscard() override {}
    bool DiscardOutput() override;

private:
    // The reader thread's loop, until the device closes or fails.
    void ReadUntilClosed();
    // The writer thread's loop: what Write queued, to the device, until it closes.
    void WriteUntilClosed();
    // From either thread: the device failed; the event loop's thread closes it.
    void PostLost();
    // On the event loop's thread: what the reader handed over is there to take.
    void Arrived();
    void CloseLost();

    platform::SerialDevice device_;
    platform::SerialFraming framing_;
    std::function<void()> arrived_;
    std::function<void()> lost_;
    std::thread reader_;
    std::thread writer_;
    // Shared with the two threads.
    mutable std::mutex lock_;
    std::condition_variable outgoingQueued_;
    std::vector<std::uint8_t> taken_;  // read by the reader, not yet taken by ReadInto
    std::vector<std::uint8_t> outgoing_;
    // Counts the discards of the output, so that the writer drops the rest of what it took.
    std::uint64_t outputDiscards_ = 0;
    bool takePosted_ = false;
    bool lostPosted_ = false;
    bool stopping_ = false;
};

}  // namespace kt7604
