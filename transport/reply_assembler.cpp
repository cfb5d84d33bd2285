#include "transport/reply_assembler.h"

#include <algorithm>

#include "modbus/frame_codec.h"
#include "modbus/reply_check.h"
#include "sensor/registers.h"

namespace kt7604::transport {

namespace {

constexpr std::size_t kExceptionReplyLength = 5;

}  // namespace

ReplyAssembler::ReplyAssembler(std::span<const std::uint8_t> request, std::size_t replyLength)
    : request_(request.begin(), request.end()), replyLength_(replyLength) {}

std::size_t ReplyAssembler::WholeLength() const {
    if (received_.size() >= 2 && request_.size() >= 2 &&
        received_[1] == (request_[1] | sensor::kExceptionFlag)) {
        return kExceptionReplyLength;
    }
    return replyLength_;
}

bool ReplyAssembler::Add(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
        if (Complete()) {
            break;
        }
        received_.push_back(b);
    }
    return Complete();
}

std::size_t ReplyAssembler::Missing() const {
    const std::size_t whole = WholeLength();
    return received_.size() >= whole ? 0 : whole - received_.size();
}

Verdict ReplyAssembler::Judge() const {
    Verdict v;
    v.bytes = received_;
    if (received_.empty()) {
        v.outcome = Outcome::Timeout;
        return v;
    }
    const ReplyCheck check = CheckReply(request_, received_, replyLength_);
    if (check.Good()) {
        v.outcome = Outcome::Reply;
    } else if (check.WellFormed() && check.exceptionCode) {
        v.outcome = Outcome::Exception;
        v.exceptionCode = *check.exceptionCode;
    } else {
        v.outcome = Outcome::BadReply;
        v.reason = DescribeFaults(check) + "（收到" + ReceivedText(received_) + "）";
    }
    return v;
}

}  // namespace kt7604::transport
