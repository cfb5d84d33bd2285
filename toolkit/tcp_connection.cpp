/*
 * Drives one socket through a single loop watch whose interest follows the state: writable while a
 * connect is pending, readable once open, both while bytes wait in unsent_. Connect posts the
 * lookup, TryNext walks the addresses, and OnReady either settles the pending connect, going back
 * to TryNext on a fault, or moves bytes on the open socket. Posted steps carry a weak reference to
 * alive_ and the ticket_ of their time, so one outlived by a later Connect or Close, or by the
 * object, does nothing.
 */
#include "toolkit/tcp_connection.h"

namespace kt7604::toolkit {

TcpConnection::TcpConnection(EventLoop& loop)
    : loop_(loop), deadline_(loop, [this] {
          // One deadline covers all the addresses together, so its expiry ends the whole connect
          // instead of moving on to the next address.
          Unwatch();
          socket_.Close();
          Finish({platform::ConnectFault::Unreachable, {}, timeout_});
      }) {}

TcpConnection::~TcpConnection() {
    *alive_ = false;
    Unwatch();
}

void TcpConnection::Unwatch() {
    if (watch_ != 0) {
        loop_.Unwatch(watch_);
        watch_ = 0;
    }
}

void TcpConnection::Rewatch(bool read, bool write) {
    // The socket's handle is taken only when a watch is made; an existing watch merely changes its
    // interest. That is why OnReady calls Unwatch before the next address is tried.
    if (watch_ == 0) {
        watch_ =
            loop_.Watch(socket_.Handle(), read, write, [this](const Readiness& r) { OnReady(r); });
    } else {
        loop_.SetInterest(watch_, read, write);
    }
}

void TcpConnection::Connect(const std::string& host, int port, std::chrono::milliseconds timeout,
                            Done done) {
    // Ends whatever was under way: the done of an earlier connect is discarded without being
    // called.
    Close();
    done_ = std::move(done);
    timeout_ = timeout;
    const std::uint64_t ticket = ++ticket_;
    std::weak_ptr<bool> alive = alive_;
    // From the loop, as every outcome: the lookup and the first step too.
    loop_.Post([this, alive, ticket, host, port] {
        if (alive.expired() || ticket != ticket_) {
            return;
        }
        platform::ConnectStep fault;
        addresses_ = platform::ResolveHost(host, port, fault);
        if (addresses_.empty()) {
            Finish({fault.fault, fault.message, {}});
            return;
        }
        next_ = 0;
        lastFault_ = {platform::ConnectFault::Unreachable, {}, {}};
        // Armed only now, so the time the lookup took does not count against the timeout.
        deadline_.ArmAt(SteadyClock::now() + timeout_);
        TryNext();
    });
}

void TcpConnection::TryNext() {
    while (next_ < addresses_.size()) {
        // next_ moves on before the result is known, so when a pending connect fails later,
        // TryNext resumes at the following address.
        const platform::ConnectStep step = socket_.BeginConnect(addresses_[next_++]);
        if (step.pending) {
            Rewatch(false, true);
            return;
        }
        if (step.fault == platform::ConnectFault::None) {
            open_ = true;
            Rewatch(true, false);
            Finish({});
            return;
        }
        lastFault_ = {step.fault, step.message, {}};
    }
    Finish(lastFault_);
}

void TcpConnection::Finish(ConnectOutcome outcome) {
    deadline_.Cancel();
    // Moved out and cleared before the call, so that done may start another Connect without its
    // new done_ being wiped here. The callers touch no member after Finish, as done may also
    // destroy the object.
    Done done = std::move(done_);
    done_ = {};
    if (done) {
        done(outcome);
    }
}

void TcpConnection::OnReady(const Readiness& r) {
    if (!open_) {
        // A connect under way has finished, one way or the other.
        const platform::ConnectStep step = socket_.FinishConnect();
        if (step.fault != platform::ConnectFault::None) {
            Unwatch();
            lastFault_ = {step.fault, step.message, {}};
            TryNext();
            return;
        }
        open_ = true;
        Rewatch(true, false);
        Finish({});
        return;
    }
    if (r.writable && !unsent_.empty()) {
        const platform::IoResult sent = socket_.Write(unsent_);
        if (sent.closed) {
            Drop(sent.error.empty() ? "the far end closed the connection" : sent.error);
            return;
        }
        unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<long>(sent.bytes));
        if (unsent_.empty()) {
            Rewatch(true, false);
        }
    }
    if (r.readable || r.failed) {
        std::uint8_t buffer[4096];
        const platform::IoResult got = socket_.Read(buffer);
        if (got.bytes > 0 && events_.received) {
            // The handler may close or destroy the connection, and then a close seen in the same
            // read must not be reported.
            std::weak_ptr<bool> alive = alive_;
            events_.received(std::span<const std::uint8_t>(buffer, got.bytes));
            if (alive.expired() || !open_) {
                return;
            }
        }
        if (got.closed) {
            Drop(got.error.empty() ? "the far end closed the connection" : got.error);
        }
    }
}

void TcpConnection::Drop(const std::string& why) {
    // The state is reset before the event, so its handler can Connect again at once.
    open_ = false;
    Unwatch();
    socket_.Close();
    unsent_.clear();
    if (events_.closed) {
        events_.closed(why);
    }
}

void TcpConnection::Close() {
    ++ticket_;
    done_ = {};
    deadline_.Cancel();
    open_ = false;
    Unwatch();
    socket_.Close();
    unsent_.clear();
}

bool TcpConnection::Write(std::span<const std::uint8_t> bytes) {
    if (!open_) {
        return false;
    }
    // Sent directly only when nothing is queued, or these bytes would overtake older ones. If the
    // system takes 4 of 10 bytes, the other 6 are queued and writable interest is turned on.
    if (unsent_.empty()) {
        const platform::IoResult sent = socket_.Write(bytes);
        if (sent.closed) {
            // Said from the loop, as a loss always is.
            std::weak_ptr<bool> alive = alive_;
            const std::uint64_t ticket = ticket_;
            const std::string why = sent.error;
            open_ = false;
            loop_.Post([this, alive, ticket, why] {
                if (!alive.expired() && ticket == ticket_) {
                    Unwatch();
                    socket_.Close();
                    if (events_.closed) {
                        events_.closed(why);
                    }
                }
            });
            return true;
        }
        bytes = bytes.subspan(sent.bytes);
        if (bytes.empty()) {
            return true;
        }
    }
    unsent_.insert(unsent_.end(), bytes.begin(), bytes.end());
    Rewatch(true, true);
    return true;
}

}  // namespace kt7604::toolkit
