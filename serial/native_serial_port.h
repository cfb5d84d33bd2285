#pragma once
// The tool's serial port over the system's own calls (platform/serial_device.h): the port the
// programs use on Windows, where the line's timing must stay the tool's and Qt's serial
// module cannot be relied on (under wine it never receives from a pseudo-terminal).
//
// It keeps every promise of QtSerialPort (qt_serial_port.h) that the window and the line
// client rely on: CommPort names the device through DeviceNameForPort; settings on an open port
// take effect at once and a refused set changes nothing; only binary input and no transmit
// notification; InBufferCount and OutBufferCount take only 0, the discard; opening discards
// what the driver held from before; a port mapped to rtu+tcp:// opens a TCP connection to that
// device server instead; a lost device closes the port and runs the lost handler.
//
// Two threads of the port's own wait on the device: one in its read, handing what arrived to
// the event loop's thread, where the receive notification (CommEvent 2) is raised once at
// least RThreshold bytes are waiting (never from inside a call on this interface, at most
// once per arrival); the other in its write, so that Output queues and returns at once.

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_device.h"
#include "serial/line_settings.h"
#include "serial/open_failure.h"
#include "serial/qt_tcp_stream.h"
#include "serial/serial_port.h"

namespace kt7604 {

class NativeSerialPort : public QObject, public SerialPort {
public:
    explicit NativeSerialPort(QObject* parent = nullptr);
    ~NativeSerialPort() override;

    bool SetCommPort(std::int16_t number) override;
    // Names the device by its path instead (empty: by the port number again). Only while the
    // port is closed.
    bool SetDevicePath(std::string path);
    std::int16_t CommPort() const override { return commPort_; }
    bool SetSettings(std::string_view settings) override;
    bool SetPortOpen(bool open) override;
    bool PortOpen() const override { return device_.IsOpen() || tcp_.Connected(); }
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

    // Received bytes that Input would return now (with InputLen 0): those the event loop has
    // taken in. Bytes the reader holds until the loop takes them count once they are taken,
    // with their receive notification.
    int InBufferCount() const;
    // Bytes the reader took from the device that the event loop has not taken in yet.
    int HeldByTheReader() const;
    const LineSettings& Settings() const { return settings_; }
    // Why the last SetPortOpen(true) failed; fault None once an open succeeded.
    const LinkFailure& LastOpenError() const { return openError_; }
    // Runs when the port closed itself because its device went away.
    void SetOnLost(std::function<void()> handler) { onLost_ = std::move(handler); }

private:
    bool Open();
    bool OpenNetwork(const std::string& device);
    void Close();
    void CloseLost();
    // The reader thread's loop, until the port closes or the device fails.
    void ReadUntilClosed();
    // The writer thread's loop: what Output queued, to the device, until the port closes.
    void WriteUntilClosed();
    // From either thread: the device failed; the event loop's thread closes the port.
    void PostLost();
    // On the event loop's thread: what the reader handed over, then the notification when
    // something new came.
    void TakeArrived();
    // Moves what the reader holds into received_; the number of bytes moved.
    std::size_t MoveArrived();
    void OnTcpArrived();
    bool ReceiveDue() const;
    void Notify();

    platform::SerialDevice device_;
    QtTcpStream tcp_{[this] { OnTcpArrived(); }, [this] { CloseLost(); }};
    std::thread reader_;
    std::thread writer_;
    // Shared with the two threads.
    mutable std::mutex lock_;
    std::condition_variable outgoingQueued_;
    std::vector<std::uint8_t> arrived_;
    std::vector<std::uint8_t> outgoing_;
    // Counts the discards of the output, so that the writer drops the rest of what it took.
    std::uint64_t outputDiscards_ = 0;
    bool takePosted_ = false;
    bool lostPosted_ = false;
    bool stopping_ = false;

    std::int16_t commPort_ = 1;
    std::string devicePath_;
    LineSettings settings_;
    int inputLen_ = 0;
    std::int16_t rThreshold_ = 0;
    std::int16_t commEvent_ = 0;
    std::vector<std::uint8_t> received_;
    std::function<void()> onComm_;
    LinkFailure openError_;
    std::function<void()> onLost_;
};

}  // namespace kt7604
