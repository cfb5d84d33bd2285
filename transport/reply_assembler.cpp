#include "transport/reply_assembler.h"

#include <algorithm>

#include "modbus/frame_length.h"
#include "modbus/functions.h"
#include "modbus/reply_check.h"
#include "sensor/registers.h"

namespace kt7604::transport {

ReplyAssembler::ReplyAssembler(std::span<const std::uint8_t> request, std::size_t replyLength)
    : request_(request.begin(), request.end()), replyLength_(replyLength) {}

// A reply of the request's function, or its exception, is as long as its first bytes say, so
// a longer reply than asked for is taken whole and leaves nothing on the line; until they
// tell, and for a reply of another function, the length the request expects.
std::size_t ReplyAssembler::WholeLength() const {
    if (received_.size() >= 2 && request_.size() >= 2 &&
        (received_[1] == request_[1] || received_[1] == (request_[1] | kExceptionFlag))) {
        const FrameLength told = FrameLengthOf(received_, FrameDirection::Reply, sensor::kFrames);
        if (told.Known()) {
            return told.bytes;
        }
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
    v.check = CheckReply(request_, received_, replyLength_, sensor::kFrames);
    const ReplyCheck& check = v.check;
    if (check.Good()) {
        v.outcome = Outcome::Reply;
    } else if (check.WellFormed() && check.exceptionCode) {
        v.outcome = Outcome::Exception;
        v.exceptionCode = *check.exceptionCode;
    } else {
        v.outcome = Outcome::BadReply;
    }
    return v;
}

}  // namespace kt7604::transport
