#include "transport/qt_line_client.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "transport/line_timing.h"

namespace kt7604::transport {

namespace {

// Time allowed beyond a reply's own wire time for its bytes to come through: a USB adapter
// holds received bytes up to its latency timer (16 ms by default on the common chips).
constexpr std::chrono::milliseconds kByteAllowance{20};

}  // namespace

QtLineClient::QtLineClient(SerialPort& port, std::string device, int baud, ClientDefaults defaults)
    : port_(port), device_(std::move(device)), baud_(baud), defaults_(defaults), timer_([this] {
          OnTimer();
      }) {
    port_.SetInputMode(SerialPort::kInputModeBinary);
    port_.SetInputLen(0);
    port_.SetRThreshold(1);
    port_.SetOnComm([this] { OnComm(); });
    // The port was flushed as it opened: the first request goes at once, without first waiting
    // out a silence the line has had for as far as anyone can know.
}

QtLineClient::~QtLineClient() {
    *alive_ = false;
    port_.SetOnComm({});
}

std::chrono::milliseconds QtLineClient::TimeoutOf(const Request& r) const {
    return r.timeout.count() > 0 ? r.timeout : defaults_.timeout;
}

int QtLineClient::RetriesOf(const Request& r) const {
    return r.retries >= 0 ? r.retries : defaults_.retries;
}

void QtLineClient::Submit(Request request, ResultHandler done) {
    jobs_.push_back({std::move(request), std::move(done)});
    if (phase_ != Phase::Idle || startPosted_) {
        return;
    }
    // Never from inside Submit: the first step runs from the event loop.
    startPosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive] {
            if (alive.expired()) {
                return;
            }
            startPosted_ = false;
            if (phase_ == Phase::Idle) {
                StartNext();
            }
        },
        Qt::QueuedConnection);
}

void QtLineClient::StartNext() {
    if (jobs_.empty()) {
        phase_ = Phase::Idle;
        return;
    }
    const SteadyClock::time_point quietFrom =
        lastActivity_ + std::chrono::duration_cast<SteadyClock::duration>(FrameGap(baud_));
    if (SteadyClock::now() < quietFrom) {
        phase_ = Phase::Quiet;
        timer_.ArmAt(quietFrom);
        return;
    }
    Send();
}

void QtLineClient::Send() {
    Job& job = jobs_.front();
    TakeUnsolicited();
    if (!port_.PortOpen()) {
        FailLost();
        return;
    }
    assembler_.emplace(job.request.frame, job.request.replyLength);
    ++job.attempts;
    sentAt_ = SteadyClock::now();
    if (!port_.Output(job.request.frame)) {
        FailLost();
        return;
    }
    lastActivity_ = sentAt_ + std::chrono::duration_cast<SteadyClock::duration>(
                                  WireTime(job.request.frame.size(), baud_));
    firstDeadline_ = lastActivity_ + TimeoutOf(job.request);
    phase_ = Phase::Awaiting;
    timer_.ArmAt(firstDeadline_);
}

void QtLineClient::TakeUnsolicited() {
    const std::vector<std::uint8_t> bytes = port_.Input();
    if (!bytes.empty()) {
        lastActivity_ = SteadyClock::now();
        if (unsolicited_) {
            unsolicited_(bytes, WallClock::now());
        }
    }
}

void QtLineClient::OnComm() {
    if (port_.CommEvent() != SerialPort::kEvReceive) {
        return;
    }
    if (phase_ != Phase::Awaiting) {
        TakeUnsolicited();
        return;
    }
    const std::vector<std::uint8_t> bytes = port_.Input();
    if (bytes.empty()) {
        return;
    }
    lastActivity_ = SteadyClock::now();
    if (assembler_->Add(bytes)) {
        timer_.Cancel();
        EndAttempt(assembler_->Judge());
        return;
    }
    const SteadyClock::time_point rest =
        lastActivity_ +
        std::chrono::duration_cast<SteadyClock::duration>(WireTime(assembler_->Missing(), baud_)) +
        kByteAllowance;
    timer_.ArmAt(std::max(firstDeadline_, rest));
}

void QtLineClient::OnTimer() {
    if (phase_ == Phase::Quiet) {
        // Bytes may have come while waiting; the silence is counted from the last of them.
        StartNext();
        return;
    }
    if (phase_ != Phase::Awaiting) {
        return;
    }
    if (!port_.PortOpen()) {
        FailLost();
        return;
    }
    EndAttempt(assembler_->Judge());
}

void QtLineClient::EndAttempt(Verdict verdict) {
    Job& job = jobs_.front();
    const SteadyClock::time_point now = SteadyClock::now();
    const bool retry =
        (verdict.outcome == Outcome::Timeout || verdict.outcome == Outcome::BadReply) &&
        job.attempts <= RetriesOf(job.request);
    if (retry) {
        assembler_.reset();
        StartNext();
        return;
    }
    Result r;
    r.outcome = verdict.outcome;
    r.reply = std::move(verdict.bytes);
    r.reason = std::move(verdict.reason);
    r.exceptionCode = verdict.exceptionCode;
    r.attempts = job.attempts;
    r.roundTrip = now - sentAt_;
    Finish(std::move(r));
}

void QtLineClient::FailLost() {
    timer_.Cancel();
    Result r;
    r.outcome = Outcome::PortError;
    r.portProblem = PortProblem::Lost;
    r.reason = "串口 " + device_ + " 已断开";
    r.attempts = jobs_.front().attempts;
    Finish(std::move(r));
}

void QtLineClient::Finish(Result result) {
    result.completed = WallClock::now();
    ResultHandler done = std::move(jobs_.front().done);
    jobs_.pop_front();
    assembler_.reset();
    phase_ = Phase::Idle;
    std::weak_ptr<bool> alive = alive_;
    if (done) {
        done(result);
    }
    // The handler may have destroyed the client, or submitted and so started the next one.
    if (!alive.expired() && phase_ == Phase::Idle && !startPosted_) {
        StartNext();
    }
}

}  // namespace kt7604::transport
