#include "network/modbus_tcp_stream.h"

#include <algorithm>

#include "modbus/check_code.h"
#include "modbus/functions.h"
#include "modbus/reply_check.h"
#include "network/modbus_tcp.h"

namespace kt7604::network {
namespace {

// How many earlier requests a late reply is recognised for.
constexpr std::size_t kEarlierKept = 16;
// The length field of an exception reply: unit, function and code.
constexpr std::uint16_t kExceptionLengthField = 3;

}  // namespace

std::vector<std::uint8_t> ModbusTcpStream::Request(std::span<const std::uint8_t> rtu) {
    Retire();
    if (state_ == State::Passing) {
        // The rest of a reply that was given up: skipped when it comes, never handed on as
        // part of the next one.
        state_ = State::Skipping;
    }
    const std::uint16_t id = nextTransaction_++;
    if (nextTransaction_ == 0) {
        nextTransaction_ = 1;
    }
    awaited_ = id;
    expectedRtu_ = ExpectedReplyLength(rtu, device_);
    return MbapFromRtu(id, rtu);
}

void ModbusTcpStream::Reset() {
    nextTransaction_ = 1;
    awaited_.reset();
    earlier_.clear();
    buffer_.clear();
    passed_.clear();
    state_ = State::Header;
    left_ = 0;
}

void ModbusTcpStream::Retire() {
    if (!awaited_) {
        return;
    }
    earlier_.push_back(*awaited_);
    if (earlier_.size() > kEarlierKept) {
        earlier_.pop_front();
    }
    awaited_.reset();
}

bool ModbusTcpStream::Stale(std::uint16_t transaction) const {
    return std::find(earlier_.begin(), earlier_.end(), transaction) != earlier_.end();
}

ModbusTcpStream::Taken ModbusTcpStream::Take(std::span<const std::uint8_t> bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    Taken out;
    for (;;) {
        const std::size_t before = buffer_.size();
        const State was = state_;
        switch (state_) {
            case State::Header:
                StepHeader(out);
                break;
            case State::Passing:
                StepPassing(out);
                break;
            case State::Skipping:
                StepSkipping();
                break;
        }
        if (buffer_.empty() || (buffer_.size() == before && state_ == was)) {
            return out;
        }
    }
}

void ModbusTcpStream::StepHeader(Taken& out) {
    // Header and function code: enough to tell a normal reply's length from an exception's.
    if (buffer_.size() < kMbapHeaderLength + 1) {
        return;
    }
    const MbapHeader h = *ReadMbapHeader(buffer_);
    const std::uint8_t function = buffer_[kMbapHeaderLength];
    const std::size_t whole = kMbapHeaderLength - 1 + h.length;
    const auto fault = [&](bool ReplyCheck::*failed) {
        ReplyCheck check;
        check.crcOk = check.stationOk = check.functionOk = true;
        check.*failed = false;
        out.fault = check;
        out.faulty.assign(buffer_.begin(), buffer_.begin() + kMbapHeaderLength + 1);
    };
    if (h.protocol != 0 || h.length < kMinMbapLength || h.length > kMaxMbapLength) {
        // Not a frame of Modbus TCP: where the next one would start cannot be known.
        fault(h.protocol != 0 ? &ReplyCheck::protocolOk : &ReplyCheck::lengthFieldOk);
        buffer_.clear();
        return;
    }
    state_ = State::Skipping;
    left_ = whole;
    if (Stale(h.transaction)) {
        return;  // the answer to an earlier request, come late
    }
    if (!awaited_ || h.transaction != *awaited_) {
        fault(&ReplyCheck::transactionOk);
        return;
    }
    const bool exception = (function & kExceptionFlag) != 0;
    const std::size_t expected = exception           ? kExceptionLengthField
                                 : expectedRtu_ != 0 ? expectedRtu_ - 2
                                                     : h.length;
    if (h.length != expected) {
        fault(&ReplyCheck::lengthFieldOk);
        return;
    }
    state_ = State::Passing;
    left_ = h.length;
    passed_.clear();
    buffer_.erase(buffer_.begin(), buffer_.begin() + kMbapHeaderLength - 1);
}

void ModbusTcpStream::StepPassing(Taken& out) {
    const std::size_t n = std::min(left_, buffer_.size());
    const auto end = buffer_.begin() + static_cast<std::ptrdiff_t>(n);
    passed_.insert(passed_.end(), buffer_.begin(), end);
    out.rtu.insert(out.rtu.end(), buffer_.begin(), end);
    buffer_.erase(buffer_.begin(), end);
    left_ -= n;
    if (left_ == 0) {
        const std::uint16_t crc = Crc16Value(passed_);
        out.rtu.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        out.rtu.push_back(static_cast<std::uint8_t>(crc >> 8));
        Retire();
        state_ = State::Header;
    }
}

void ModbusTcpStream::StepSkipping() {
    const std::size_t n = std::min(left_, buffer_.size());
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
    left_ -= n;
    if (left_ == 0) {
        state_ = State::Header;
    }
}

}  // namespace kt7604::network
