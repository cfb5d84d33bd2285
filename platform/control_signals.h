#pragma once
// The signals by which a program is told to stop or to reload, heard as an event instead of
// ending the process: SIGINT (Ctrl+C), SIGTERM and SIGHUP on POSIX systems; the console's
// control events on Windows (Ctrl+C, Ctrl+Break, the console closed, log-off or shut-down).
// The inbox's handle becomes ready when a signal waits and stays so until Take() takes it, so a
// loop of any kind (the toolkit's, Qt's) can watch it.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/native_handle.h"

namespace kt7604::platform {

enum class ControlSignal : std::uint8_t {
    Interrupt,  // SIGINT; Ctrl+C, Ctrl+Break
    Terminate,  // SIGTERM; log-off, shut-down
    Hangup,     // SIGHUP; the console closed
};

// The system's own words for the signal ("Interrupt", "Terminated", "Hangup" on Linux).
std::string DescribeSignal(ControlSignal signal);

class SignalInbox {
public:
    // From now until destroyed, each of `watched` that comes is held for Take() instead of
    // taking its usual effect. Signals that come before the inbox exists act as they always
    // did, so a program opens it before anything it must clean up.
    explicit SignalInbox(std::span<const ControlSignal> watched);
    // Gives the signals back their usual effect; any not taken are dropped.
    ~SignalInbox();
    SignalInbox(const SignalInbox&) = delete;
    SignalInbox& operator=(const SignalInbox&) = delete;

    // False when the system would not hand the signals over; Error() says why.
    bool ok() const;
    const std::string& Error() const;

    // Ready to read while a signal waits.
    NativeHandle Handle() const;
    // The signals that came since the last call, each kind once however often it came; never
    // blocks.
    std::vector<ControlSignal> Take();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A write to a connection whose far end has gone fails with an error instead of ending the
// process (SIGPIPE ignored on POSIX; nothing to do on Windows).
void IgnoreBrokenPipes();

}  // namespace kt7604::platform
