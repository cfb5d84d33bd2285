#pragma once
// A SerialPort fake for tests: records every call in order, keeps the bytes sent, and hands
// out bytes that the test "receives". Each kind of call can be told to refuse.

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "window_port/serial_port.h"

namespace kt7604::testing {

class ScriptedPort : public SerialPort {
public:
    // Calls that can be refused, named as in the log.
    std::set<std::string> refuse;
    // Port numbers that exist; SetPortOpen(true) fails for any other.
    std::set<int> existingPorts{1, 2, 3, 4};
    // Every call as "Name=value", in order ("Output" calls log their hex).
    std::vector<std::string> log;
    // Every frame passed to Output, in order.
    std::vector<std::vector<std::uint8_t>> sent;

    bool SetCommPort(std::int16_t number) override;
    std::int16_t CommPort() const override { return commPort_; }
    bool SetSettings(std::string_view settings) override;
    bool SetPortOpen(bool open) override;
    bool PortOpen() const override { return open_; }
    bool SetInputMode(int mode) override;
    bool SetInputLen(int length) override;
    bool SetInBufferCount(int count) override;
    bool SetOutBufferCount(int count) override;
    bool SetSThreshold(int threshold) override;
    bool SetRThreshold(std::int16_t threshold) override;
    std::int16_t RThreshold() const override { return rThreshold_; }
    bool Output(std::span<const std::uint8_t> bytes) override;
    std::vector<std::uint8_t> Input() override;
    std::int16_t CommEvent() const override { return commEvent_; }
    void SetOnComm(std::function<void()> handler) override { onComm_ = std::move(handler); }

    // Test side: bytes arrive; the notification is raised (synchronously here) when a handler
    // is set and the threshold is reached.
    void Receive(std::vector<std::uint8_t> bytes);
    // Test side: raise a notification with any event code.
    void RaiseEvent(std::int16_t commEvent);
    // Test side: the device goes away.
    void LoseDevice() { open_ = false; }
    // Test side: open the port behind the tool's back (or as another program would hold it).
    void ForceOpen(bool open) { open_ = open; }

    const std::string& settings() const { return settings_; }
    const std::vector<std::uint8_t>& waiting() const { return waiting_; }
    // Log entries that start with the given prefix.
    std::vector<std::string> LogOf(const std::string& prefix) const;

private:
    bool Refused(const std::string& name) const { return refuse.count(name) != 0; }

    std::int16_t commPort_ = 1;
    std::string settings_ = "9600,N,8,1";
    bool open_ = false;
    std::int16_t rThreshold_ = 0;
    std::int16_t commEvent_ = 0;
    std::vector<std::uint8_t> waiting_;
    std::function<void()> onComm_;
};

std::string Hex(const std::vector<std::uint8_t>& bytes);  // "01 03 00 ..." (no trailing blank)
std::vector<std::uint8_t> Bytes(const std::string& hex);  // "01 03 00" -> bytes

}  // namespace kt7604::testing
