#pragma once
// The traffic log: every request sent and every receive notification's bytes, with the time
// and, for what was received, the check the window never makes. Keeps the newest kCapacity
// entries; each entry has a sequence number that counts from 0 over the whole run, so a view
// can tell what is new and what has fallen out since it last looked.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modbus/reply_check.h"
#include "sensor/reading.h"

namespace kt7604::records {

struct LogEntry {
    enum class Direction { Sent, Received };

    sensor::Clock::time_point time;
    Direction direction = Direction::Sent;
    std::vector<std::uint8_t> bytes;
    // Received only: the bytes held against the request they answer (for a frame the sensor
    // pushed unasked, against the read of registers 0..4 that it stands for).
    std::optional<ReplyCheck> check;
    bool pushed = false;  // received while no reply was awaited

    // A received notification that is not a good answer (a fault or an exception reply).
    bool IsError() const { return check && !check->Good(); }
};

// One line of text: time, direction, hex bytes and, for a reply, the verdict.
// "2026-12-31T10:15:02.140+01:00  接收  01 03 0A 01 F4 … 3E 91  正常"
std::string FormatLogLine(const LogEntry& e);

// The verdict words of a received entry: "正常", "异常应答 02（非法数据地址）", or the faults.
std::string Verdict(const LogEntry& e);

class TrafficLog {
public:
    static constexpr std::size_t kCapacity = 10000;

    void Add(LogEntry entry);

    // Sequence numbers held: [firstSeq(), endSeq()).
    std::uint64_t firstSeq() const { return end_ - entries_.size(); }
    std::uint64_t endSeq() const { return end_; }
    const LogEntry& At(std::uint64_t seq) const;

private:
    std::vector<LogEntry> entries_;  // ring once full
    std::size_t head_ = 0;           // oldest entry once full
    std::uint64_t end_ = 0;
};

}  // namespace kt7604::records
