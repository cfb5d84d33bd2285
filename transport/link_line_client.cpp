/*
 * Works through a queue of requests on a byte link as a state machine driven by the loop. Submit
 * queues a job and posts a start; StartNext waits out the silence after lastActivity_ in phase
 * Quiet, then Send writes the frame and enters Awaiting. Received bytes, a rejected reply, the
 * timer or a lost link end that wait, and EndAttempt sends again or passes the result to Finish,
 * which calls the handler and starts the next job. The current job stays at the front of jobs_
 * until Finish removes it, and one timer serves both waits.
 */
#include "transport/link_line_client.h"

#include <algorithm>

#include "transport/line_timing.h"

namespace kt7604::transport {

namespace {

// Time allowed beyond a reply's own wire time for its bytes to come through: a USB adapter
// holds received bytes up to its latency timer (16 ms by default on the common chips).
constexpr std::chrono::milliseconds kByteAllowance{20};

}  // namespace

LinkLineClient::LinkLineClient(ByteLink& link, ClientLoop& loop, ClientDefaults defaults)
    : link_(link),
      loop_(loop),
      pacing_(link.Pacing()),
      defaults_(defaults),
      timer_(loop.MakeTimer([this] { OnTimer(); })) {
    link_.SetEvents({[this](std::span<const std::uint8_t> bytes) { OnReceived(bytes); },
                     [this](const LinkFailure& why) { OnLost(why); },
                     [this](const ReplyCheck& check, std::span<const std::uint8_t> bytes) {
                         OnRejected(check, bytes);
                     }});
    // The first request goes at once, without first waiting out a silence the line has had
    // for as far as anyone can know.
}

LinkLineClient::~LinkLineClient() {
    *alive_ = false;
    // The handlers hold this and the link is not owned here, so they are taken off before the
    // client is gone.
    link_.SetEvents({});
}

SteadyClock::duration LinkLineClient::WireTimeOf(std::size_t bytes) const {
    // A link without a baud rate adds no wire time to the deadlines.
    return pacing_.baud > 0
               ? std::chrono::duration_cast<SteadyClock::duration>(WireTime(bytes, pacing_.baud))
               : SteadyClock::duration::zero();
}

std::chrono::milliseconds LinkLineClient::TimeoutOf(const Request& r) const {
    return r.timeout.count() > 0 ? r.timeout : defaults_.timeout;
}

int LinkLineClient::RetriesOf(const Request& r) const {
    return r.retries >= 0 ? r.retries : defaults_.retries;
}

void LinkLineClient::Submit(Request request, ResultHandler done) {
    jobs_.push_back({std::move(request), std::move(done), 0, {}});
    // A job under way or a start already posted will reach this request in its turn; a second
    // start is not needed.
    if (phase_ != Phase::Idle || startPosted_) {
        return;
    }
    // Never from inside Submit: the first step runs from the event loop.
    startPosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    loop_.Post([this, alive] {
        if (alive.expired()) {
            return;
        }
        startPosted_ = false;
        if (phase_ == Phase::Idle) {
            StartNext();
        }
    });
}

void LinkLineClient::StartNext() {
    if (jobs_.empty()) {
        phase_ = Phase::Idle;
        return;
    }
    const SteadyClock::time_point quietFrom =
        lastActivity_ + std::chrono::duration_cast<SteadyClock::duration>(pacing_.frameGap);
    if (SteadyClock::now() < quietFrom) {
        phase_ = Phase::Quiet;
        timer_->ArmAt(quietFrom);
        return;
    }
    Send();
}

void LinkLineClient::Send() {
    Job& job = jobs_.front();
    // Finish goes on to the next job, so while the link stays closed the queued requests fail one
    // after another, each through its own handler.
    if (!link_.IsOpen()) {
        FailLost({LinkFault::Lost, link_.Describe(), {}});
        return;
    }
    // A fresh assembler for each sending, so bytes left from a failed attempt cannot mix with the
    // new reply.
    assembler_.emplace(job.request.frame, job.request.replyLength);
    ++job.attempts;
    sentAt_ = SteadyClock::now();
    if (!link_.Write(job.request.frame)) {
        FailLost({LinkFault::Lost, link_.Describe(), {}});
        return;
    }
    // Set ahead to the estimated end of sending, so that timeout and silence both count from
    // there. At 9600 baud an 8-byte frame takes about 8.3 ms, and a 100 ms timeout then ends 108.3
    // ms after sentAt_.
    lastActivity_ = sentAt_ + WireTimeOf(job.request.frame.size());
    firstDeadline_ = lastActivity_ + TimeoutOf(job.request);
    phase_ = Phase::Awaiting;
    timer_->ArmAt(firstDeadline_);
}

void LinkLineClient::OnReceived(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    // Unsolicited bytes count as activity too and put off the next sending.
    lastActivity_ = SteadyClock::now();
    if (phase_ != Phase::Awaiting) {
        if (unsolicited_) {
            unsolicited_(bytes, WallClock::now());
        }
        return;
    }
    if (assembler_->Add(bytes)) {
        // Cancelled before EndAttempt, which may arm the same timer again for a retry or the next
        // job.
        timer_->Cancel();
        EndAttempt(assembler_->Judge());
        return;
    }
    // A reply that has begun may run past the first deadline but never shortens it. With 5 bytes
    // missing at 9600 baud, rest lies 5.2 + 20 = 25.2 ms after the latest bytes.
    const SteadyClock::time_point rest =
        lastActivity_ + WireTimeOf(assembler_->Missing()) + kByteAllowance;
    timer_->ArmAt(std::max(firstDeadline_, rest));
}

void LinkLineClient::OnLost(const LinkFailure& why) {
    // In the other phases nothing is on its way; Send checks the link itself when a job's turn
    // comes.
    if (phase_ == Phase::Awaiting) {
        FailLost(why);
    }
}

void LinkLineClient::OnRejected(const ReplyCheck& check, std::span<const std::uint8_t> bytes) {
    lastActivity_ = SteadyClock::now();
    if (phase_ != Phase::Awaiting) {
        return;
    }
    timer_->Cancel();
    Verdict verdict;
    verdict.outcome = Outcome::BadReply;
    verdict.bytes.assign(bytes.begin(), bytes.end());
    verdict.check = check;
    EndAttempt(std::move(verdict));
}

void LinkLineClient::OnTimer() {
    if (phase_ == Phase::Quiet) {
        // Bytes may have come while waiting; the silence is counted from the last of them.
        StartNext();
        return;
    }
    if (phase_ != Phase::Awaiting) {
        return;
    }
    // Silence on a closed link ends as PortError, which is final, and not as a Timeout, which
    // could be sent again.
    if (!link_.IsOpen()) {
        FailLost({LinkFault::Lost, link_.Describe(), {}});
        return;
    }
    EndAttempt(assembler_->Judge());
}

void LinkLineClient::EndAttempt(Verdict verdict) {
    Job& job = jobs_.front();
    const SteadyClock::duration roundTrip = SteadyClock::now() - sentAt_;
    job.history.push_back({verdict.outcome, verdict.bytes, verdict.check, roundTrip});
    // attempts already includes the sending just ended: with 2 retries, attempts 1 and 2 may be
    // repeated and the third is the last. An exception is a valid answer and is not retried.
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
    r.check = verdict.check;
    r.exceptionCode = verdict.exceptionCode;
    r.roundTrip = roundTrip;
    Finish(std::move(r));
}

void LinkLineClient::FailLost(LinkFailure why) {
    timer_->Cancel();
    Result r;
    r.outcome = Outcome::PortError;
    r.link = std::move(why);
    Finish(std::move(r));
}

void LinkLineClient::Finish(Result result) {
    Job& job = jobs_.front();
    result.completed = WallClock::now();
    result.station = job.request.frame.empty() ? 0 : job.request.frame.front();
    result.attempts = job.attempts;
    result.history = std::move(job.history);
    // The handler is moved out before pop_front destroys the job. By the time it runs, the queue
    // and phase_ are settled, so it can call Submit, which then posts the next start.
    ResultHandler done = std::move(job.done);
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
