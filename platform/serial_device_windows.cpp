/*
 * Drives a COM port through overlapped I/O. Read and Write each start an operation, wait on its
 * event up to the timeout, cancel it if it has not finished, and then collect how many bytes it
 * moved. Interrupt sets an event that Read checks before it starts and waits on beside its own.
 * Open finds out whether the handle is a serial port, then sets framing, timeouts and buffers in
 * turn, closing again if one of the first three fails. The port handle and the events live in
 * State; the events last as long as the object, the handle from Open to Close.
 */
#include <windows.h>

#include <algorithm>
#include <cctype>

#include "platform/serial_device.h"

namespace kt7604::platform {
namespace {

// Windows error numbers belong to system_category, which gives them their messages; the generic
// category would read them as errno values.
std::error_code Code(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

std::error_code LastError() {
    return Code(::GetLastError());
}

// An event for one overlapped operation, manual reset as GetOverlappedResult expects.
class Event {
public:
    Event() : handle_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() {
        if (handle_ != nullptr) {
            ::CloseHandle(handle_);
        }
    }
    // A copy would close the same handle a second time.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// None, and a value outside the enumeration, both end as NOPARITY after the switch.
BYTE ToDcb(SerialParity parity) {
    switch (parity) {
        case SerialParity::Even:
            return EVENPARITY;
        case SerialParity::Odd:
            return ODDPARITY;
        case SerialParity::Mark:
            return MARKPARITY;
        case SerialParity::Space:
            return SPACEPARITY;
        case SerialParity::None:
            break;
    }
    return NOPARITY;
}

BYTE ToDcb(SerialStopBits stopBits) {
    switch (stopBits) {
        case SerialStopBits::OneAndHalf:
            return ONE5STOPBITS;
        case SerialStopBits::Two:
            return TWOSTOPBITS;
        case SerialStopBits::One:
            break;
    }
    return ONESTOPBIT;
}

}  // namespace

struct SerialDevice::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Set by Interrupt; a waiting read waits on it beside its own completion.
    Event interrupt;
    // Reading and writing have an event each, because one thread may wait in Read while another
    // waits in Write: with a shared event the end of one operation would wake the other.
    Event reading;
    Event writing;
    // The system keeps a COM port to one holder and names nobody (line_claim.h).
    LineHolder holder;
};

bool OneAndHalfStopBitsSupported() {
    return true;
}

std::string SystemDeviceName(const std::string& device) {
    // Takes COM and one to four digits, in any case and with the case kept: "com10" becomes
    // "\\.\com10", while "COM" alone, "COM12345" and names already prefixed pass through
    // unchanged.
    if (device.size() > 3 && device.size() <= 7 &&
        std::equal(
            device.begin(), device.begin() + 3, "COM",
            [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }) &&
        std::all_of(device.begin() + 3, device.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return "\\\\.\\" + device;
    }
    return device;
}

SerialDevice::SerialDevice() : state_(std::make_unique<State>()) {}

SerialDevice::~SerialDevice() {
    Close();
}

const LineHolder& SerialDevice::Holder() const {
    return state_->holder;
}

bool SerialDevice::IsOpen() const {
    return state_->handle != INVALID_HANDLE_VALUE;
}

void SerialDevice::Close() {
    // Cancelling with no OVERLAPPED named covers every operation still open on the handle. The
    // event is reset even when nothing was open, so that an old interruption does not end the
    // first Read of the next opening.
    if (state_->handle != INVALID_HANDLE_VALUE) {
        ::CancelIoEx(state_->handle, nullptr);
        ::CloseHandle(state_->handle);
        state_->handle = INVALID_HANDLE_VALUE;
    }
    ::ResetEvent(state_->interrupt.get());
}

std::error_code SerialDevice::Open(const std::string& device, const SerialFraming& framing,
                                   SerialOpenFault& fault) {
    Close();
    const std::string name = SystemDeviceName(device);
    // The length of -1 makes the count include the closing zero: "\\.\COM3" has 8 characters and
    // gives 9. A failed conversion gives 0, and max then leaves a path holding just a zero, which
    // reads as an empty name.
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, nullptr, 0);
    std::wstring path(static_cast<std::size_t>(std::max(wide, 1)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, path.data(), wide);
    // The share mode of 0 keeps the port to this handle: a second open fails until it is closed.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Read before another call can replace it.
        const DWORD code = ::GetLastError();
        switch (code) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_BAD_NETPATH:
                fault = SerialOpenFault::Missing;
                break;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
                fault = SerialOpenFault::Refused;
                break;
            default:
                fault = SerialOpenFault::Other;
                break;
        }
        return Code(code);
    }
    // Stored before the checks, so that Close can undo a failure in them.
    state_->handle = handle;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Only a communications device has a DCB: another kind of file that opened is found out here.
    if (!::GetCommState(handle, &dcb)) {
        const std::error_code error = LastError();
        Close();
        fault = SerialOpenFault::NotSerial;
        return error;
    }
    if (const std::error_code error = Configure(framing)) {
        Close();
        fault = SerialOpenFault::Other;
        return error;
    }
    // A read waits for its first byte however long it takes (its caller's deadline ends it),
    // then returns at the first silence of a millisecond: a reply comes back in one piece, a
    // millisecond after its last byte.
    COMMTIMEOUTS timeouts{};
    // The other fields stay 0, which sets no total limit on reads or on writes, so the waits in
    // Read and Write are what bounds them.
    timeouts.ReadIntervalTimeout = 1;
    if (!::SetCommTimeouts(handle, &timeouts)) {
        const std::error_code error = LastError();
        Close();
        fault = SerialOpenFault::Other;
        return error;
    }
    ::SetupComm(handle, 4096, 4096);
    // Last, so that bytes received under the previous framing are dropped as well.
    Discard(true, true);
    return {};
}

std::error_code SerialDevice::Configure(const SerialFraming& framing) {
    // Filled from the device first, so that the fields not set below keep their values.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(state_->handle, &dcb)) {
        return LastError();
    }
    // Kept for putting back, since dcb is overwritten from here on.
    const DCB before = dcb;
    dcb.BaudRate = static_cast<DWORD>(framing.baud);
    dcb.ByteSize = static_cast<BYTE>(framing.dataBits);
    dcb.Parity = ToDcb(framing.parity);
    dcb.StopBits = ToDcb(framing.stopBits);
    dcb.fBinary = TRUE;
    // Parity checking is switched on only when there is a parity bit to check.
    dcb.fParity = framing.parity != SerialParity::None;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    // DTR and, below, RTS are held on all the time instead of following a handshake.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    // When set, an error on the line would stop all reads and writes until ClearCommError is
    // called, which nothing here does.
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(state_->handle, &dcb)) {
        // Taken before the restoring call, which would replace the error with its own.
        const std::error_code error = LastError();
        DCB restore = before;
        ::SetCommState(state_->handle, &restore);
        return error;
    }
    return {};
}

std::size_t SerialDevice::Read(std::span<std::uint8_t> into, std::chrono::milliseconds timeout,
                               std::error_code& error) {
    error.clear();
    // An interruption that came while no Read was waiting is used up here, before a read is
    // started that would have to be cancelled.
    if (::WaitForSingleObject(state_->interrupt.get(), 0) == WAIT_OBJECT_0) {
        ::ResetEvent(state_->interrupt.get());
        return 0;
    }
    // The system writes into this structure and into the caller's buffer until the operation ends,
    // so the function must not return while it is pending.
    OVERLAPPED overlapped{};
    overlapped.hEvent = state_->reading.get();
    ::ResetEvent(overlapped.hEvent);
    DWORD got = 0;
    // At most 65536 bytes a call; more than that stays in the driver for the next Read.
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(into.size(), 0x10000));
    // Bytes already in the driver can complete the read at once, with no wait at all.
    if (::ReadFile(state_->handle, into.data(), size, &got, &overlapped)) {
        return got;
    }
    if (::GetLastError() != ERROR_IO_PENDING) {
        error = LastError();
        return 0;
    }
    const HANDLE waits[] = {overlapped.hEvent, state_->interrupt.get()};
    // INFINITE itself would mean no deadline, so the longest wait is one less; a negative timeout
    // becomes 0.
    const auto wait = static_cast<DWORD>(
        std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INFINITE - 1));
    // When both events are set the lower index is reported, so a finished read wins and the
    // interruption stays set for the next Read.
    const DWORD woken = ::WaitForMultipleObjects(2, waits, FALSE, wait);
    if (woken != WAIT_OBJECT_0) {
        // The deadline or the interruption: the read is cancelled, and what it took by then
        // is still the caller's.
        ::CancelIoEx(state_->handle, &overlapped);
        if (woken == WAIT_OBJECT_0 + 1) {
            ::ResetEvent(state_->interrupt.get());
        }
    }
    // Waits (TRUE) until the operation has really ended, also after a cancel, which only asks for
    // it. The read may finish before the cancel reaches it, and its bytes are then returned as
    // usual.
    if (!::GetOverlappedResult(state_->handle, &overlapped, &got, TRUE)) {
        const DWORD code = ::GetLastError();
        // The abort is the expected end of a cancelled read, not a fault of the device.
        if (code != ERROR_OPERATION_ABORTED) {
            error = Code(code);
        }
    }
    return got;
}

std::error_code SerialDevice::Write(std::span<const std::uint8_t> bytes,
                                    std::chrono::milliseconds timeout, std::size_t& written) {
    written = 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = state_->writing.get();
    ::ResetEvent(overlapped.hEvent);
    DWORD took = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 0x10000));
    // May finish at once when the driver has room; otherwise it goes on in the background and is
    // waited for below.
    if (::WriteFile(state_->handle, bytes.data(), size, &took, &overlapped)) {
        written = took;
        return {};
    }
    if (::GetLastError() != ERROR_IO_PENDING) {
        return LastError();
    }
    const auto wait = static_cast<DWORD>(
        std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INFINITE - 1));
    // Waits on the write's own event only: Interrupt has no effect on a Write.
    if (::WaitForSingleObject(overlapped.hEvent, wait) != WAIT_OBJECT_0) {
        // The line is slower than the timeout: what the driver took so far counts.
        ::CancelIoEx(state_->handle, &overlapped);
    }
    // As in Read, waits for the real end, so that the count is final and the system is done with
    // `overlapped` and `bytes`. An abort counts as a timeout, with no error.
    if (!::GetOverlappedResult(state_->handle, &overlapped, &took, TRUE) &&
        ::GetLastError() != ERROR_OPERATION_ABORTED) {
        return LastError();
    }
    written = took;
    return {};
}

std::error_code SerialDevice::Discard(bool input, bool output) {
    // These flags empty the driver's buffers but leave operations in progress running, so a Read
    // waiting in another thread goes on waiting.
    const DWORD flags = (input ? PURGE_RXCLEAR : 0u) | (output ? PURGE_TXCLEAR : 0u);
    if (flags == 0 || ::PurgeComm(state_->handle, flags)) {
        return {};
    }
    return LastError();
}

// The event stays set until a Read or Close resets it, so several calls before that count as one.
void SerialDevice::Interrupt() {
    ::SetEvent(state_->interrupt.get());
}

NativeHandle SerialDevice::Handle() const {
    return kNoHandle;
}

std::size_t SerialDevice::ReadReady(std::span<std::uint8_t> into, std::error_code& error) {
    // Going through Read means that a pending interruption is used up here and gives 0.
    return Read(into, std::chrono::milliseconds(0), error);
}

}  // namespace kt7604::platform
