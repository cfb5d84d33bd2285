/*
 * Drives a serial device with one thread that reads and one that writes, so callers do not wait
 * for the driver to transfer bytes. Received bytes gather in taken_ until ReadInto collects them,
 * and Write only appends to outgoing_; lock_ guards both, together with the flags. The threads
 * report back through queued calls, Arrived for new bytes and CloseLost for a failure, which run
 * in the thread this object belongs to. Open resets the shared state before it starts the threads,
 * and Close joins them before it closes the device.
 */
#include "serial/native_serial_device.h"

#include <QMetaObject>
#include <algorithm>
#include <array>
#include <chrono>

#include "serial/open_failure.h"

namespace kt7604 {
namespace {

platform::SerialFraming Framing(const LineSettings& settings) {
    platform::SerialFraming framing;
    framing.baud = settings.baud;
    framing.dataBits = settings.dataBits;
    switch (settings.parity) {
        case Parity::None:
            framing.parity = platform::SerialParity::None;
            break;
        case Parity::Even:
            framing.parity = platform::SerialParity::Even;
            break;
        case Parity::Odd:
            framing.parity = platform::SerialParity::Odd;
            break;
        case Parity::Mark:
            framing.parity = platform::SerialParity::Mark;
            break;
        case Parity::Space:
            framing.parity = platform::SerialParity::Space;
            break;
    }
    switch (settings.stopBits) {
        case StopBits::One:
            framing.stopBits = platform::SerialStopBits::One;
            break;
        case StopBits::OneAndHalf:
            framing.stopBits = platform::SerialStopBits::OneAndHalf;
            break;
        case StopBits::Two:
            framing.stopBits = platform::SerialStopBits::Two;
            break;
    }
    return framing;
}

// Other leaves the switch for the final return, so a fault without a case of its own is reported
// as Other too.
LinkFault Reported(platform::SerialOpenFault fault) {
    switch (fault) {
        case platform::SerialOpenFault::Missing:
            return LinkFault::Missing;
        case platform::SerialOpenFault::Refused:
            return LinkFault::Permission;
        case platform::SerialOpenFault::Held:
            return LinkFault::Busy;
        case platform::SerialOpenFault::NotSerial:
            return LinkFault::NotSerial;
        case platform::SerialOpenFault::Other:
            break;
    }
    return LinkFault::Other;
}

// How long one wait of the reader lasts before it looks whether the device is closing; closing
// interrupts the wait, so this only bounds a wake-up that was missed.
constexpr std::chrono::milliseconds kReaderWait{1000};
// How long one write waits for the driver before the writer looks whether the output was
// discarded or the device is closing.
constexpr std::chrono::milliseconds kWriteWait{100};
// The most one write hands the driver, so that a discard between two writes leaves at most
// this much of what was queued before it to go out.
constexpr std::size_t kWriteChunk = 4096;

}  // namespace

NativeSerialDevice::NativeSerialDevice(QObject* parent) : SerialChannel(parent) {}

NativeSerialDevice::~NativeSerialDevice() {
    // The threads use this object, and destroying a std::thread that is still joinable ends the
    // program, so both must be joined here.
    Close();
}

void NativeSerialDevice::SetEvents(std::function<void()> arrived, std::function<void()> lost) {
    arrived_ = std::move(arrived);
    lost_ = std::move(lost);
}

bool NativeSerialDevice::Supports(const LineSettings& settings) const {
    return settings.stopBits != StopBits::OneAndHalf || platform::OneAndHalfStopBitsSupported();
}

bool NativeSerialDevice::Apply(const LineSettings& settings) {
    const platform::SerialFraming framing = Framing(settings);
    // An open device takes the new framing at once, and framing_ keeps the old one if that fails.
    // On a closed device the framing is only stored for the next Open.
    if (device_.IsOpen() && device_.Configure(framing)) {
        return false;
    }
    framing_ = framing;
    return true;
}

LinkFailure NativeSerialDevice::Open(const std::string& path) {
    platform::SerialOpenFault fault = platform::SerialOpenFault::Other;
    if (const std::error_code error = device_.Open(path, framing_, fault)) {
        LinkFailure failure = ClassifyOpenFailure(path, Reported(fault), error.message());
        if (failure.fault == LinkFault::Busy) {
            failure.holder = {device_.Holder().program, device_.Holder().process};
        }
        return failure;
    }
    {
        // This must come before the threads start: stopping_ is still true after a Close and would
        // end both at once, and a takePosted_ left true would hold back the report of new bytes.
        const std::lock_guard lock(lock_);
        taken_.clear();
        outgoing_.clear();
        takePosted_ = false;
        lostPosted_ = false;
        stopping_ = false;
    }
    reader_ = std::thread([this] { ReadUntilClosed(); });
    writer_ = std::thread([this] { WriteUntilClosed(); });
    return {};
}

void NativeSerialDevice::Close() {
    // Open starts both threads together, so the reader's state stands for both, and a repeated
    // Close skips the joins.
    if (reader_.joinable()) {
        {
            // Setting the flag under the lock keeps the writer from missing the wake-up between
            // its test and its wait. The lock is released before the joins, since both threads
            // need it to see the flag.
            const std::lock_guard lock(lock_);
            stopping_ = true;
            outgoingQueued_.notify_all();
        }
        // Without this the join could last until the reader's wait of up to 1000 ms runs out.
        device_.Interrupt();
        reader_.join();
        writer_.join();
    }
    device_.Close();
    const std::lock_guard lock(lock_);
    taken_.clear();
    outgoing_.clear();
}

// True means that the bytes were queued, not that they were sent; a later failure to send shows up
// through the lost handler.
bool NativeSerialDevice::Write(std::span<const std::uint8_t> bytes) {
    if (!device_.IsOpen()) {
        return false;
    }
    if (!bytes.empty()) {
        const std::lock_guard lock(lock_);
        outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
        outgoingQueued_.notify_one();
    }
    return true;
}

void NativeSerialDevice::ReadInto(std::vector<std::uint8_t>& into) {
    const std::lock_guard lock(lock_);
    // Received bytes are appended, so what the caller already holds in the vector stays in front.
    into.insert(into.end(), taken_.begin(), taken_.end());
    taken_.clear();
}

std::size_t NativeSerialDevice::HeldByTheReader() const {
    const std::lock_guard lock(lock_);
    return taken_.size();
}

bool NativeSerialDevice::DiscardInput() {
    if (!device_.IsOpen()) {
        return true;
    }
    {
        const std::lock_guard lock(lock_);
        taken_.clear();
    }
    return !device_.Discard(true, false);
}

bool NativeSerialDevice::DiscardOutput() {
    if (!device_.IsOpen()) {
        return true;
    }
    {
        const std::lock_guard lock(lock_);
        outgoing_.clear();
        // The writer may have moved its batch out of outgoing_ already, where clearing does not
        // reach it; the changed count tells it to drop the rest.
        ++outputDiscards_;
    }
    return !device_.Discard(false, true);
}

void NativeSerialDevice::ReadUntilClosed() {
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        std::error_code error;
        const std::size_t got = device_.Read(buffer, kReaderWait, error);
        if (error) {
            PostLost();
            return;
        }
        const std::lock_guard lock(lock_);
        // Tested under the lock before anything is stored, so no bytes are added once Close has
        // set the flag.
        if (stopping_) {
            return;
        }
        if (got == 0) {
            continue;
        }
        taken_.insert(taken_.end(), buffer.begin(), buffer.begin() + got);
        // At most one report is pending: bytes that arrive before Arrived runs join taken_ without
        // posting another.
        if (!takePosted_) {
            takePosted_ = true;
            QMetaObject::invokeMethod(
                this, [this] { Arrived(); }, Qt::QueuedConnection);
        }
    }
}

void NativeSerialDevice::WriteUntilClosed() {
    std::unique_lock lock(lock_);
    for (;;) {
        outgoingQueued_.wait(lock, [this] { return stopping_ || !outgoing_.empty(); });
        if (stopping_) {
            return;
        }
        std::vector<std::uint8_t> sending;
        // Taking the whole queue lets Write go on filling outgoing_ during the sending. Order is
        // kept, because the next batch is taken only when this one is finished or dropped.
        sending.swap(outgoing_);
        const std::uint64_t discards = outputDiscards_;
        std::size_t sent = 0;
        // If the driver takes full chunks, 10000 bytes go out as 4096, 4096 and 1808. After a
        // partial write the next turn continues at the first unsent byte.
        while (sent < sending.size()) {
            // The lock is open during the driver call, so the other methods are not held up. Flags
            // and count may change meanwhile and are tested again after relocking.
            lock.unlock();
            std::size_t written = 0;
            const std::error_code error = device_.Write(
                std::span(sending).subspan(sent, std::min(kWriteChunk, sending.size() - sent)),
                kWriteWait, written);
            lock.lock();
            if (stopping_) {
                return;
            }
            if (error) {
                // PostLost takes the lock itself, so it must be free here.
                lock.unlock();
                PostLost();
                return;
            }
            if (outputDiscards_ != discards) {
                break;
            }
            sent += written;
        }
    }
}

// Runs in the reader or writer thread, which cannot call Close itself because Close would then
// join the calling thread.
void NativeSerialDevice::PostLost() {
    {
        const std::lock_guard lock(lock_);
        // Both threads may fail over the same device, but only the first posts. An error while
        // stopping_ is set belongs to the closing and is not reported as a loss.
        if (lostPosted_ || stopping_) {
            return;
        }
        lostPosted_ = true;
    }
    // The device went away: the event loop's thread closes it and says so.
    QMetaObject::invokeMethod(
        this, [this] { CloseLost(); }, Qt::QueuedConnection);
}

void NativeSerialDevice::Arrived() {
    bool held = false;
    {
        const std::lock_guard lock(lock_);
        // Cleared before the handler runs, so bytes that arrive during it post a new report. The
        // lock is released before the handler, which may call ReadInto.
        takePosted_ = false;
        held = !taken_.empty();
    }
    // Bytes that a call took meanwhile (ReadInto) were no arrival for this report.
    if (device_.IsOpen() && held && arrived_) {
        arrived_();
    }
}

void NativeSerialDevice::CloseLost() {
    // Close may have run while this call was queued; then there is no loss left to report.
    if (!device_.IsOpen()) {
        return;
    }
    Close();
    if (lost_) {
        // The copy keeps the running function alive if the handler replaces lost_ through
        // SetEvents. Since Close has already run, the handler may also call Open again.
        const std::function<void()> handler = lost_;
        handler();
    }
}

}  // namespace kt7604
