/*
 * Holds logged exchanges in a ring and turns them into text. Add gives each entry the next
 * sequence number and, when the ring is full, overwrites the oldest; At maps a number back to its
 * slot. FormatLogLine builds the line and takes its closing words from Verdict.
 */
#include "records/traffic_log.h"

#include <stdexcept>

#include "fault_texts/fault_words.h"
#include "modbus/hex_text.h"
#include "toolkit/time_stamp.h"

namespace kt7604::records {

std::string Verdict(const LogEntry& e) {
    if (!e.check) {
        return {};
    }
    const ReplyCheck& c = *e.check;
    std::string text;
    // Faults come first: the exception code is looked at only in a well-formed reply.
    if (!c.WellFormed()) {
        text = DescribeFaults(c, Language::Chinese);
    } else if (c.exceptionCode) {
        text = "异常应答 " + FormatHex(*c.exceptionCode) + "（" +
               std::string(ExceptionMeaning(*c.exceptionCode, Language::Chinese)) + "）";
    } else {
        text = "正常";
    }
    if (e.pushed) {
        text += "（主动上传）";
    }
    return text;
}

std::string FormatLogLine(const LogEntry& e) {
    std::string line = toolkit::FormatTimeStamp(e.time);
    line += e.direction == LogEntry::Direction::Sent ? "  发送  " : "  接收  ";
    // A notification may come without a byte (the port had none waiting by then).
    line += e.bytes.empty() ? std::string("（无数据）") : ReceivedText(e.bytes).substr(1);
    if (e.check) {
        line += "  ";
        line += Verdict(e);
    }
    return line;
}

void TrafficLog::Add(LogEntry entry) {
    if (entries_.size() < kCapacity) {
        entries_.push_back(std::move(entry));
    } else {
        entries_[head_] = std::move(entry);
        head_ = (head_ + 1) % kCapacity;
    }
    ++end_;
}

const LogEntry& TrafficLog::At(std::uint64_t seq) const {
    if (seq < firstSeq() || seq >= end_) {
        throw std::out_of_range("traffic log entry no longer held");
    }
    // After 10003 adds firstSeq() and head_ are both 3, so entry 10002 has offset 9999 and sits in
    // slot 2.
    const std::size_t offset = static_cast<std::size_t>(seq - firstSeq());
    return entries_[(head_ + offset) % entries_.size()];
}

}  // namespace kt7604::records
