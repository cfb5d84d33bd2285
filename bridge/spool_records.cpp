#include "bridge/spool_records.h"

#include <zlib.h>

namespace kt7604::bridge::spool_format {
namespace {

constexpr char kMagic[kHeaderBytes] = {'K', 'T', '7', '6', '0', '4', 'S', '1'};
// No reading comes near this; a length beyond it is damage or a torn tail.
constexpr std::uint32_t kMaxBody = 16u << 20;
constexpr std::size_t kReadingHead = 13;  // kind, sequence number, topic length
constexpr std::size_t kDoneBody = 9;      // kind, sequence number

enum Kind : std::uint8_t { kReading = 1, kDone = 2 };

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

std::uint64_t GetLE(const char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    }
    return v;
}

std::uint32_t Crc(const char* data, std::size_t size) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// The frame and body around the body's bytes already in `out` from `start` on.
void Frame(std::string& out, std::size_t start) {
    const std::size_t length = out.size() - start;
    std::string frame;
    PutU32(frame, static_cast<std::uint32_t>(length));
    PutU32(frame, Crc(out.data() + start, length));
    out.insert(start, frame);
}

// The body's length when a whole, well-formed record starts at `at`; 0 otherwise. The cheap
// checks come first, so that looking for the next record through damage costs little.
std::uint32_t WholeRecordAt(std::string_view file, std::size_t at) {
    if (file.size() - at < kFrameBytes) {
        return 0;
    }
    const char* frame = file.data() + at;
    const auto length = static_cast<std::uint32_t>(GetLE(frame, 4));
    if (length < kDoneBody || length > kMaxBody || file.size() - at - kFrameBytes < length) {
        return 0;
    }
    const char* body = frame + kFrameBytes;
    const auto kind = static_cast<std::uint8_t>(body[0]);
    if (kind == kDone) {
        if (length != kDoneBody) {
            return 0;
        }
    } else if (kind == kReading) {
        if (length < kReadingHead || GetLE(body + 9, 4) > length - kReadingHead) {
            return 0;
        }
    } else {
        return 0;
    }
    return Crc(body, length) == static_cast<std::uint32_t>(GetLE(frame + 4, 4)) ? length : 0;
}

}  // namespace

std::string_view Header() {
    return {kMagic, sizeof kMagic};
}

void PutReading(std::string& out, std::uint64_t seq, const std::string& topic,
                const std::string& payload) {
    const std::size_t start = out.size();
    out.reserve(start + ReadingBytes(topic, payload));
    out.push_back(static_cast<char>(kReading));
    PutU64(out, seq);
    PutU32(out, static_cast<std::uint32_t>(topic.size()));
    out += topic;
    out += payload;
    Frame(out, start);
}

void PutDone(std::string& out, std::uint64_t seq) {
    const std::size_t start = out.size();
    out.push_back(static_cast<char>(kDone));
    PutU64(out, seq);
    Frame(out, start);
}

std::size_t ReadingBytes(const std::string& topic, const std::string& payload) {
    return kFrameBytes + kReadingHead + topic.size() + payload.size();
}

Scan ScanRecords(std::string_view file) {
    Scan scan;
    std::size_t at = kHeaderBytes;
    while (at < file.size()) {
        std::uint32_t length = WholeRecordAt(file, at);
        if (length == 0) {
            // Damage, or the torn end: the next whole record, if there is one, says which.
            std::size_t next = at + 1;
            while (next < file.size() && (length = WholeRecordAt(file, next)) == 0) {
                ++next;
            }
            if (length == 0) {
                break;  // nothing whole after it: a tail the last run did not finish
            }
            ++scan.damagedRecords;
            at = next;
        }
        const char* body = file.data() + at + kFrameBytes;
        const std::uint64_t seq = GetLE(body + 1, 8);
        if (static_cast<std::uint8_t>(body[0]) == kReading) {
            const auto topicBytes = static_cast<std::size_t>(GetLE(body + 9, 4));
            scan.live[seq] = SpooledReading{
                seq, std::string(body + kReadingHead, topicBytes),
                std::string(body + kReadingHead + topicBytes, length - kReadingHead - topicBytes)};
        } else {
            scan.live.erase(seq);
        }
        at += kFrameBytes + length;
        scan.validBytes = at;
    }
    return scan;
}

}  // namespace kt7604::bridge::spool_format
