/*
 * Serves the bus to network clients on one thread, driven by readiness callbacks and a single wake
 * timer. Bytes read from a client become jobs, either whole ADUs or RTU frames. Pass takes the
 * jobs in order, has the responder answer them and queues the shaped writes in output_, each with
 * a due time. FlushDue sends what has come due, and the next job waits until output_ is empty.
 * Callbacks, jobs and writes name a client by its id, because a read or a write may close it and
 * remove its entry.
 */
#include "sim/network_serve_loop.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "modbus/functions.h"
#include "network/modbus_tcp.h"
#include "sim/loop_wait.h"

namespace kt7604::sim {
namespace {

// A gateway takes a handful of connections; more are accepted and closed at once.
constexpr std::size_t kMaxClients = 32;
// Modbus exception 0x0B: the gateway's target device did not respond.
constexpr std::uint8_t kGatewayTargetFailed = 0x0B;
// Where a Modbus TCP request holds its protocol id.
constexpr std::size_t kMbapProtocol = 2;

}  // namespace

NetworkServeLoop::NetworkServeLoop(const NetworkServeSetup& setup, Bus& bus, WireLog& log)
    : setup_(setup),
      bus_(bus),
      log_(log),
      responder_(
          bus, log, setup.faults,
          setup.mode == network::NetworkMode::ModbusTcp ? ReplyFraming::Mbap : ReplyFraming::Rtu,
          setup.statePath),
      uploads_(bus.size()),
      start_(SteadyClock::now()) {}

std::chrono::milliseconds NetworkServeLoop::SinceStart(SteadyClock::time_point now) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
}

// A push may start only when nothing is queued, waiting or half received, so that it does not cut
// into an exchange.
bool NetworkServeLoop::Idle() const {
    return output_.empty() && jobs_.empty() &&
           std::none_of(clients_.begin(), clients_.end(),
                        [](const Client& c) { return c.framer.Receiving(); });
}

void NetworkServeLoop::Accept() {
    // One readiness call may stand for several waiting connections, so this accepts until none is
    // left.
    for (;;) {
        std::string peer;
        std::unique_ptr<platform::TcpSocket> socket = setup_.listener->Accept(peer);
        if (!socket) {
            return;  // none waiting (or the client gave up before it was taken)
        }
        if (clients_.size() >= kMaxClients) {
            log_.Note("connection from " + peer + " refused: " + std::to_string(kMaxClients) +
                      " clients already");
            // The socket is destroyed as it leaves scope here, which ends the refused connection.
            continue;
        }
        // Ids start at 1, which leaves 0 free to mean every client in a PendingWrite.
        const std::uint64_t id = nextId_++;
        log_.Note("client " + std::to_string(id) + " connected from " + peer);
        const toolkit::EventLoop::WatchId watch = setup_.loop->Watch(
            socket->Handle(), true, false, [this, id](const toolkit::Readiness&) { OnClient(id); });
        clients_.push_back(
            Client{std::move(socket), id, watch, RtuFramer(InterFrameSilence(setup_.baud)), {}});
    }
}

void NetworkServeLoop::Close(std::uint64_t id, const std::string& why) {
    log_.Note("client " + std::to_string(id) + " " + why);
    // The watch goes first, while the socket it refers to still exists; remove_if then destroys
    // the client with its socket. Its unanswered jobs are dropped, but writes already queued stay
    // and find no target in FlushDue. References to this client are invalid after the call.
    for (const Client& c : clients_) {
        if (c.id == id) {
            setup_.loop->Unwatch(c.watch);
        }
    }
    clients_.remove_if([id](const Client& c) { return c.id == id; });
    std::erase_if(jobs_, [id](const Job& j) { return j.client == id; });
}

bool NetworkServeLoop::TakeAdus(Client& client) {
    for (;;) {
        const std::optional<std::size_t> length = network::MbapAduLength(client.inbound);
        if (!length) {
            return true;
        }
        // The MBAP length field counts the unit id, the last byte of the header, so it is the ADU
        // length less the six bytes before that: a 12-byte ADU has a field of 6. Field and
        // protocol id are checked before the whole ADU is here, so that a wrong header is rejected
        // at once instead of waiting for bytes that may not come.
        const std::size_t field = *length - (network::kMbapHeaderLength - 1);
        if (client.inbound[kMbapProtocol] != 0 || client.inbound[kMbapProtocol + 1] != 0 ||
            field < network::kMinMbapLength || field > network::kMaxMbapLength) {
            return false;
        }
        if (client.inbound.size() < *length) {
            return true;
        }
        const auto end = client.inbound.begin() + static_cast<std::ptrdiff_t>(*length);
        jobs_.push_back(Job{client.id, Frame(client.inbound.begin(), end)});
        // What follows this ADU stays in `inbound`: another request sent along with it is taken in
        // the next round, and a partial one waits for more bytes.
        client.inbound.erase(client.inbound.begin(), end);
    }
}

bool NetworkServeLoop::Read(Client& client, SteadyClock::time_point now) {
    std::uint8_t buffer[512];
    for (;;) {
        const platform::IoResult got = client.socket->Read(buffer);
        if (got.bytes > 0) {
            const std::span<const std::uint8_t> bytes(buffer, got.bytes);
            if (ModbusTcp()) {
                client.inbound.insert(client.inbound.end(), bytes.begin(), bytes.end());
                // Close also drops any jobs taken from this client before the bad header was met.
                if (!TakeAdus(client)) {
                    log_.Bytes("rx", client.inbound);
                    Close(client.id, "closed: not a Modbus TCP request");
                    return false;
                }
            } else {
                for (Frame& frame : client.framer.Feed(bytes, now)) {
                    jobs_.push_back(Job{client.id, std::move(frame)});
                }
            }
            continue;
        }
        // No bytes and not closed means that the socket has nothing more for now.
        if (!got.closed) {
            return true;
        }
        Close(client.id, got.error.empty() ? std::string("disconnected") : "lost: " + got.error);
        return false;
    }
}

void NetworkServeLoop::Answer(const Job& job, SteadyClock::time_point now) {
    log_.Bytes("rx", job.request);
    if (!ModbusTcp()) {
        if (std::optional<Frame> reply = responder_.Reply(job.request, SinceStart(now))) {
            Queue(responder_.Shape(std::move(*reply), "reply"), job.client, now, "tx");
        }
        return;
    }
    // The responder works on RTU frames only, so the ADU is turned into one here and the reply is
    // wrapped again below with the request's transaction id.
    const Frame rtu = network::RtuFromMbap(job.request);
    std::optional<Frame> reply = responder_.Reply(rtu, SinceStart(now));
    if (!reply && setup_.absentUnitException && !rtu.empty()) {
        // For unit 7 and function 03 this gives 07 83 0B; the check code then puts it in the same
        // form as a station's own reply.
        reply =
            Frame{rtu[0], static_cast<std::uint8_t>(rtu[1] | kExceptionFlag), kGatewayTargetFailed};
        AppendCheckCode(*reply);
        log_.Note("answered as a gateway: exception 0B, target device failed to respond");
    }
    if (!reply) {
        return;
    }
    const std::optional<network::MbapHeader> header = network::ReadMbapHeader(job.request);
    Queue(responder_.Shape(network::MbapFromRtu(header->transaction, *reply), "reply"), job.client,
          now, "tx");
}

void NetworkServeLoop::Queue(std::vector<TimedWrite> writes, std::uint64_t client,
                             SteadyClock::time_point now, const char* tag) {
    // Each delay counts from the write before it, so delays of 0, 20 and 20 ms fall due at 0, 20
    // and 40 ms. Answer and Push queue only while output_ is empty, which keeps it ordered by due
    // time, as FlushDue and NextWake expect of its front.
    SteadyClock::time_point due = now;
    for (TimedWrite& write : writes) {
        due += write.after;
        output_.push_back(PendingWrite{due, client, std::move(write.bytes), tag});
    }
}

void NetworkServeLoop::Write(Client& client, const PendingWrite& write) {
    std::span<const std::uint8_t> rest = write.bytes;
    while (!rest.empty()) {
        const platform::IoResult sent = client.socket->Write(rest);
        if (sent.bytes > 0) {
            // The socket may take only part of the bytes; the rest is offered again until it is
            // all sent or nothing more is taken.
            rest = rest.subspan(sent.bytes);
        } else if (!sent.closed) {
            // A client that reads nothing: what it does not take is lost, as on a wire.
            log_.Note("client " + std::to_string(client.id) +
                      " not reading: " + std::to_string(rest.size()) + " bytes not sent");
            return;
        } else {
            // Close destroys `client`, so nothing may touch it after this.
            Close(client.id, "lost: " + (sent.error.empty() ? std::string("closed") : sent.error));
            return;
        }
    }
}

void NetworkServeLoop::FlushDue(SteadyClock::time_point now) {
    while (!output_.empty() && output_.front().due <= now) {
        const PendingWrite write = std::move(output_.front());
        output_.pop_front();
        log_.Bytes(write.tag, write.bytes);
        std::vector<std::uint64_t> targets;
        // The ids are collected first because Write may close a client and remove it from
        // clients_, which would upset a loop running over that list. Each id is then looked up
        // afresh.
        for (const Client& c : clients_) {
            if (write.client == 0 || c.id == write.client) {
                targets.push_back(c.id);
            }
        }
        for (std::uint64_t id : targets) {
            const auto it = std::find_if(clients_.begin(), clients_.end(),
                                         [id](const Client& c) { return c.id == id; });
            if (it != clients_.end()) {
                Write(*it, write);
            }
        }
    }
}

void NetworkServeLoop::Push(SteadyClock::time_point now) {
    // Pushed frames go where the line's bytes go: to every client of a transparent server. A
    // Modbus TCP gateway has no way to pass them on.
    bool pushed = false;
    for (std::size_t i = 0; i < bus_.size(); ++i) {
        const BusStation& s = bus_.at(i);
        UploadSchedule& upload = uploads_[i];
        // Each schedule is brought up to date on every pass, even when no push can go out now, so
        // that a station's changed settings take effect.
        upload.Follow(!ModbusTcp() && !s.silent && s.station.UploadActive(),
                      s.station.UploadInterval(), now);
        // At most one push starts per pass. The flag is needed besides Idle(), because a push
        // dropped by the faults leaves output_ empty and the line would still look idle.
        if (!pushed && Idle() && upload.Due() && *upload.Due() <= now) {
            Frame frame = s.station.UploadFrame(SinceStart(now));
            std::vector<TimedWrite> writes =
                setup_.faults.pushes ? responder_.Shape(std::move(frame), "push")
                                     : std::vector<TimedWrite>{TimedWrite{{}, std::move(frame)}};
            Queue(std::move(writes), 0, now, "push");
            // The schedule moves on even when the faults dropped the frame, so the push counts as
            // made.
            upload.Pushed(now);
            pushed = true;
        }
    }
}

std::optional<SteadyClock::time_point> NetworkServeLoop::NextWake() const {
    std::optional<SteadyClock::time_point> framing;
    for (const Client& c : clients_) {
        framing = Earlier(framing, c.framer.Deadline());
    }
    // Only the front write matters, as output_ is in order of due time.
    return EarliestWake(framing,
                        output_.empty() ? std::nullopt : std::optional(output_.front().due),
                        uploads_, Idle());
}

void NetworkServeLoop::Pass() {
    const SteadyClock::time_point now = SteadyClock::now();
    // The last bytes of an RTU frame may be followed by silence alone, so a frame can be completed
    // by the timer with no new data from the client.
    for (Client& c : clients_) {
        if (std::optional<Frame> frame = c.framer.Expire(now)) {
            jobs_.push_back(Job{c.id, std::move(*frame)});
        }
    }
    FlushDue(now);
    // One request at a time: the next is answered once the last reply is out.
    while (output_.empty() && !jobs_.empty()) {
        const Job job = std::move(jobs_.front());
        jobs_.pop_front();
        Answer(job, now);
        // A reply without delay leaves here at once and lets the loop take the next job. A delayed
        // one stays in output_ and ends the loop until a later pass has sent it.
        FlushDue(now);
    }
    Push(now);
    FlushDue(now);
    // The wake is set last, when everything due has been handled, so that it reflects what is
    // still open.
    if (const std::optional<SteadyClock::time_point> wake = NextWake()) {
        wake_->ArmAt(*wake);
    } else {
        wake_->Cancel();
    }
}

void NetworkServeLoop::OnClient(std::uint64_t id) {
    const auto it = std::find_if(clients_.begin(), clients_.end(),
                                 [id](const Client& c) { return c.id == id; });
    // The client may have been closed before this callback ran, in which case only the pass is
    // made.
    if (it != clients_.end()) {
        Read(*it, SteadyClock::now());
    }
    Pass();
}

int NetworkServeLoop::Run() {
    toolkit::EventLoop& loop = *setup_.loop;
    toolkit::LoopTimer wake(loop, [this] { Pass(); });
    // Pass uses wake_ unchecked, so it must be set before the loop runs; the timer itself lives
    // only as long as this call.
    wake_ = &wake;
    const toolkit::EventLoop::WatchId listening = loop.Watch(
        setup_.listener->Handle(), true, false, [this, &loop](const toolkit::Readiness& r) {
            if (r.failed) {
                std::cerr << "kt7604-sim: the listening socket failed" << std::endl;
                loop.Quit(1);
                return;
            }
            Accept();
            Pass();
        });
    // The first pass starts the upload schedules and sets the timer without waiting for a client.
    loop.Post([this] { Pass(); });
    const int code = loop.Run();
    // The callbacks refer to this object and to locals of Run, so the watches must not outlast it.
    loop.Unwatch(listening);
    for (const Client& c : clients_) {
        loop.Unwatch(c.watch);
    }
    wake_ = nullptr;
    return LoopStatus(loop, code);
}

}  // namespace kt7604::sim
