#pragma once
// LineClient over the tool's serial port (SerialPort, normally QtSerialPort) on Qt's event
// loop. One request at a time, in order:
//  - before a request goes out, the line has been quiet for FrameGap(baud) since the last
//    byte sent or received, and what arrived unasked is handed to the unsolicited handler;
//  - the first byte of the reply is due within the request's wire time plus the timeout;
//    once bytes arrive, the rest is due within its own wire time plus a small allowance
//    (bytes delivered late by a USB adapter), never sooner than the first deadline;
//  - a whole reply is checked (reply_check.h); a bad one or none is sent again while retries
//    last, and an exception reply is an answer, never retried;
//  - a port that is closed (or closes itself, device lost) fails the request at once.

#include <deque>
#include <optional>
#include <string>

#include "serial/serial_port.h"
#include "transport/deadline_timer.h"
#include "transport/line_client.h"
#include "transport/reply_assembler.h"

namespace kt7604::transport {

struct ClientDefaults {
    std::chrono::milliseconds timeout{500};
    int retries = 1;
};

class QtLineClient : public LineClient {
public:
    // `port` is opened and closed by its owner and must outlive the client; the client takes
    // its receive notification. `device` names it in messages.
    QtLineClient(SerialPort& port, std::string device, int baud, ClientDefaults defaults = {});
    ~QtLineClient() override;

    void Submit(Request request, ResultHandler done) override;
    void SetUnsolicited(UnsolicitedHandler handler) override { unsolicited_ = std::move(handler); }
    std::size_t Pending() const override { return jobs_.size(); }

private:
    struct Job {
        Request request;
        ResultHandler done;
        int attempts = 0;
    };
    enum class Phase { Idle, Quiet, Awaiting };

    void StartNext();
    void Send();
    void OnComm();
    void OnTimer();
    void TakeUnsolicited();
    void EndAttempt(Verdict verdict);
    void Finish(Result result);
    void FailLost();
    std::chrono::milliseconds TimeoutOf(const Request& r) const;
    int RetriesOf(const Request& r) const;

    SerialPort& port_;
    std::string device_;
    int baud_;
    ClientDefaults defaults_;
    std::deque<Job> jobs_;
    Phase phase_ = Phase::Idle;
    std::optional<ReplyAssembler> assembler_;
    SteadyClock::time_point sentAt_{};
    SteadyClock::time_point firstDeadline_{};
    SteadyClock::time_point lastActivity_{};
    UnsolicitedHandler unsolicited_;
    DeadlineTimer timer_;
    bool startPosted_ = false;
    // Cleared by the destructor, so that a posted start finds the client gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kt7604::transport
