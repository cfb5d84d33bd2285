#pragma once
// A LineClient that the test answers: requests wait in order until the test gives each its
// result, as the event loop would deliver it later.

#include <deque>
#include <utility>

#include "transport/line_client.h"

namespace kt7604::testing {

class FakeLine : public transport::LineClient {
public:
    void Submit(transport::Request request, transport::ResultHandler done) override {
        waiting.emplace_back(std::move(request), std::move(done));
    }
    void SetUnsolicited(transport::UnsolicitedHandler handler) override {
        unsolicited = std::move(handler);
    }
    std::size_t Pending() const override { return waiting.size(); }

    // Ends the oldest request with `result`; returns its request.
    transport::Request Answer(transport::Result result) {
        auto [request, done] = std::move(waiting.front());
        waiting.pop_front();
        done(result);
        return request;
    }
    transport::Request AnswerBytes(std::vector<std::uint8_t> reply) {
        transport::Result r;
        r.outcome = transport::Outcome::Reply;
        r.reply = std::move(reply);
        return Answer(r);
    }
    transport::Request Fail(transport::Outcome outcome) {
        transport::Result r;
        r.outcome = outcome;
        return Answer(r);
    }

    std::deque<std::pair<transport::Request, transport::ResultHandler>> waiting;
    transport::UnsolicitedHandler unsolicited;
};

}  // namespace kt7604::testing
