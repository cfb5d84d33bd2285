#pragma once
// The tool's real serial port: SerialPort over QSerialPort, on the event loop's thread.
//
// - CommPort names the device through DeviceNameForPort (device_names.h); it can change only
//   while the port is closed. Paths such as /dev/pts/N that no port listing shows open as well.
// - Settings take the text of line_settings.h. On a closed port they are kept for the next
//   open; on an open port they take effect at once, as a serial control applies them, and a
//   set that the device refuses leaves the previous settings in force. 1.5 stop bits are
//   refused where the system has no such setting (everywhere but Windows).
// - The device itself is a SerialChannel (serial/serial_channel.h), the system's own unless
//   another is given: opening, reading, writing and noticing its loss are its part; this class
//   adds the control's model over it.
// - Only binary input (InputMode 1) is offered, and no transmit notification (SThreshold 0).
//   InBufferCount and OutBufferCount take only 0, the discard. Inside the receive handler the
//   driver's discard is made at the next call on this port or when the handler returns, so
//   that several discards with nothing between them cost one.
// - The receive notification (CommEvent 2) is raised when bytes arrive and at least
//   RThreshold (> 0) bytes are waiting, at once from the event loop's report of the arrival
//   (or of reading resuming after an empty read), so never from inside a call on this
//   interface, and at most once per arrival. Nothing can run between the check and the
//   notification, so it never announces bytes that were discarded or taken in between.
// - Opening discards whatever the driver still holds from before the open, so a stale reply
//   is never taken for a new one.
// - A port whose device is a network port (KT7604_COM4=rtu+tcp://10.0.0.7:4001) opens a TCP
//   connection to that serial device server instead (qt_tcp_stream.h), waiting for it as an
//   open does, and carries the same RTU frames; the settings are then those of the server's
//   line, set on the server. Modbus TCP is refused: the window shows the frames as they go.
// - A lost device (USB adapter pulled, far side of a pseudo-terminal closed) closes the port:
//   PortOpen reads false from then on and nothing keeps polling the dead device. The lost
//   handler (SetOnLost) then runs, from the event loop.
// - Why the last open failed is kept (LastOpenError) for callers that tell the operator more
//   than SerialPort's false: the device missing, held by another program, not permitted or no
//   serial device, classified by open_failure.h from what QSerialPort reported.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/qt_tcp_stream.h"
#include "serial/line_settings.h"
#include "serial/serial_channel.h"
#include "window_port/serial_port.h"

namespace kt7604 {

class QtSerialPort : public QObject, public SerialPort {
    Q_OBJECT

public:
    // Over the system's serial device (serial/system_serial_device.h).
    explicit QtSerialPort(QObject* parent = nullptr);
    // Over `device`.
    explicit QtSerialPort(std::unique_ptr<SerialChannel> device, QObject* parent = nullptr);
    ~QtSerialPort() override;

    bool SetCommPort(std::int16_t number) override;
    // Names the device by its path instead (empty: by the port number again). Only while the
    // port is closed. For programs that take a device path from their user.
    bool SetDevicePath(std::string path);
    std::int16_t CommPort() const override { return commPort_; }
    bool SetSettings(std::string_view settings) override;
    bool SetPortOpen(bool open) override;
    bool PortOpen() const override { return device_->IsOpen() || tcp_.Connected(); }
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

    // Received bytes that Input would return now (with InputLen 0).
    int InBufferCount() const;
    // The line settings in force, or used by the next open.
    const LineSettings& Settings() const { return settings_; }
    // Why the last SetPortOpen(true) failed; fault None once an open succeeded.
    const LinkFailure& LastOpenError() const { return openError_; }
    // Runs when the port closed itself because its device went away.
    void SetOnLost(std::function<void()> handler) { onLost_ = std::move(handler); }

private:
    void OnReadyRead();
    // Moves what the device or the stream has read into received_; asking the device for more
    // also re-arms its read notifier if an empty read had switched it off.
    void TakeArrivedBytes();
    bool ReceiveDue() const;
    // Raises OnComm with the receive event; only ever called from the event loop.
    void Notify();
    // Carries out a driver discard that SetInBufferCount(0) left for the next call.
    void DiscardDue() { device_->FinishDiscard(); }
    bool Open();
    // Opens a port mapped to a network port (rtu+tcp:// only).
    bool OpenNetwork(const std::string& device);
    void OnTcpArrived();
    void Close();
    void CloseLost();

    std::unique_ptr<SerialChannel> device_;  // a child: it belongs to this object's tree and thread
    // The port mapped to rtu+tcp://: the same bytes over a TCP connection.
    QtTcpStream tcp_{[this] { OnTcpArrived(); }, [this] { CloseLost(); }};
    std::int16_t commPort_ = 1;
    std::string devicePath_;
    LineSettings settings_;
    int inputLen_ = 0;
    std::int16_t rThreshold_ = 0;
    std::int16_t commEvent_ = 0;
    std::vector<std::uint8_t> received_;
    int notifying_ = 0;  // receive handlers running
    std::function<void()> onComm_;
    LinkFailure openError_;
    std::function<void()> onLost_;
};

}  // namespace kt7604
