#pragma once
// LineClient over a byte link (link/byte_link.h: a serial device, a TCP connection) on any
// event loop (client_loop.h: Qt's, the toolkit's). One request at a time, in order:
//  - before a request goes out, the link has been quiet for its frame gap since the last byte
//    sent or received; what arrives while no request waits goes to the unsolicited handler;
//  - the first byte of the reply is due within the request's wire time plus the timeout;
//    once bytes arrive, the rest is due within its own wire time plus a small allowance
//    (bytes delivered late by a USB adapter), never sooner than the first deadline;
//  - a reply is whole by its length alone (never by a silence), then checked
//    (reply_check.h); a link may also reject what came for reasons only it sees (a Modbus TCP
//    header that does not fit: LinkEvents::rejected), which is a bad reply too; a bad one or
//    none is sent again while retries last, and an exception reply is an answer, never
//    retried;
//  - a link that is not open (or is lost meanwhile) fails the request at once.

#include <deque>
#include <optional>
#include <string>

#include "link/byte_link.h"
#include "transport/client_loop.h"
#include "transport/line_client.h"
#include "transport/reply_assembler.h"

namespace kt7604::transport {

struct ClientDefaults {
    std::chrono::milliseconds timeout{500};
    int retries = 1;
};

class LinkLineClient : public LineClient {
public:
    // `link` is opened and closed by its owner and must outlive the client, as must `loop`;
    // the client takes the link's events.
    LinkLineClient(ByteLink& link, ClientLoop& loop, ClientDefaults defaults = {});
    ~LinkLineClient() override;

    void Submit(Request request, ResultHandler done) override;
    void SetUnsolicited(UnsolicitedHandler handler) override { unsolicited_ = std::move(handler); }
    std::size_t Pending() const override { return jobs_.size(); }

private:
    struct Job {
        Request request;
        ResultHandler done;
        int attempts = 0;
        std::vector<Attempt> history;
    };
    enum class Phase { Idle, Quiet, Awaiting };

    void StartNext();
    void Send();
    void OnReceived(std::span<const std::uint8_t> bytes);
    void OnLost(const LinkFailure& why);
    // A link's own verdict on what came (Modbus TCP): a bad reply to the awaited request.
    void OnRejected(const ReplyCheck& check, std::span<const std::uint8_t> bytes);
    void OnTimer();
    void EndAttempt(Verdict verdict);
    void Finish(Result result);
    void FailLost(LinkFailure why);
    SteadyClock::duration WireTimeOf(std::size_t bytes) const;
    std::chrono::milliseconds TimeoutOf(const Request& r) const;
    int RetriesOf(const Request& r) const;

    ByteLink& link_;
    ClientLoop& loop_;
    LinkPacing pacing_;
    ClientDefaults defaults_;
    std::deque<Job> jobs_;
    Phase phase_ = Phase::Idle;
    std::optional<ReplyAssembler> assembler_;
    SteadyClock::time_point sentAt_{};
    SteadyClock::time_point firstDeadline_{};
    SteadyClock::time_point lastActivity_{};
    UnsolicitedHandler unsolicited_;
    std::unique_ptr<ClientTimer> timer_;
    bool startPosted_ = false;
    // Cleared by the destructor, so that a posted start finds the client gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kt7604::transport
