#pragma once
// The byte link over a serial device on the toolkit's event loop, for programs that load no
// Qt: the platform's serial device (platform/serial_device.h) opened by its path at a baud
// rate (8N1), what the driver held from before discarded, a failed open classified by
// serial/open_failure.h, and the device's going away reported as lost. Its frames are told
// apart by the line's silences, so the client waits FrameGap(baud) before each request.

#include <cstdint>
#include <string>
#include <vector>

#include "link/byte_link.h"
#include "platform/serial_device.h"
#include "toolkit/event_loop.h"

namespace kt7604::transport {

class LoopSerialLink : public ByteLink {
public:
    LoopSerialLink(toolkit::EventLoop& loop, std::string device, int baud);
    ~LoopSerialLink() override;

    void Open(OpenDone done) override;
    void Close() override;
    bool IsOpen() const override { return device_.IsOpen(); }
    bool Write(std::span<const std::uint8_t> bytes) override;
    void SetEvents(LinkEvents events) override { events_ = std::move(events); }
    std::string Describe() const override { return path_; }
    LinkPacing Pacing() const override;

private:
    void OnReady(const toolkit::Readiness& r);
    void Lose();
    void Watch(bool write);

    toolkit::EventLoop& loop_;
    std::string path_;
    int baud_;
    platform::SerialDevice device_;
    LinkEvents events_;
    std::vector<std::uint8_t> unsent_;
    toolkit::EventLoop::WatchId watch_ = 0;
    // Counts opens and closes, so that the outcome of an open closed meanwhile is dropped.
    std::uint64_t ticket_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kt7604::transport
