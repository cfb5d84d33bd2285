#pragma once
// The spool file's format: an 8-byte header, then records, each its body's length and CRC-32
// (little-endian, 4 bytes each) and the body: a reading (kind 1, its sequence number, its
// topic's length, the topic, the payload) or the note that a reading is done with (kind 2,
// its sequence number). The reader takes every whole record: a damaged one costs itself
// only, as the next whole record is found by its length and check code.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kt7604::bridge {

struct SpooledReading {
    std::uint64_t seq = 0;
    std::string topic;
    std::string payload;
};

namespace spool_format {

inline constexpr std::uint64_t kHeaderBytes = 8;
// Length and CRC-32 before each record's body.
inline constexpr std::size_t kFrameBytes = 8;

// The header every spool file begins with.
std::string_view Header();

// One framed reading, and one framed note that the reading `seq` is done with, appended to
// `out`.
void PutReading(std::string& out, std::uint64_t seq, const std::string& topic,
                const std::string& payload);
void PutDone(std::string& out, std::uint64_t seq);

// The bytes PutReading adds for this topic and payload.
std::size_t ReadingBytes(const std::string& topic, const std::string& payload);

struct Scan {
    // The readings not done with, by sequence number.
    std::map<std::uint64_t, SpooledReading> live;
    // Where the last whole record ends: what follows is a record cut short.
    std::uint64_t validBytes = kHeaderBytes;
    // Runs of bytes before the last whole record that were no record: each a record lost.
    std::uint64_t damagedRecords = 0;
};

// Reads the records of a whole file (its header included, already checked).
Scan ScanRecords(std::string_view file);

}  // namespace spool_format
}  // namespace kt7604::bridge
