#pragma once
// The Modbus TCP frame (ADU) as plain values: a 7-byte MBAP header (transaction id, protocol
// id 0, length of what follows it counting the unit id, unit id) and the PDU, without a check
// code. The sensor's requests are built as RTU frames; over Modbus TCP the same station and
// PDU travel in an ADU (modbus_tcp_stream.h holds a reply to its request). No I/O.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kt7604::network {

inline constexpr std::size_t kMbapHeaderLength = 7;
// The length field counts the unit id and the PDU: at least a function code, at most the 253
// bytes of a PDU.
inline constexpr std::uint16_t kMinMbapLength = 2;
inline constexpr std::uint16_t kMaxMbapLength = 254;

struct MbapHeader {
    std::uint16_t transaction = 0;
    std::uint16_t protocol = 0;
    std::uint16_t length = 0;
    std::uint8_t unit = 0;
};

// The header at the start of `bytes`; nullopt when fewer than 7 bytes are there.
std::optional<MbapHeader> ReadMbapHeader(std::span<const std::uint8_t> bytes);

// The bytes a whole ADU takes, known from its first 6 (6 + the length field); nullopt before.
std::optional<std::size_t> MbapAduLength(std::span<const std::uint8_t> bytes);

// The ADU that carries an RTU frame (station, PDU, two check-code bytes): the station as unit
// id, the check code left off. An RTU frame shorter than 4 bytes carries no PDU: empty.
std::vector<std::uint8_t> MbapFromRtu(std::uint16_t transaction, std::span<const std::uint8_t> rtu);

// The RTU frame of an ADU's unit id and PDU, with its check code; empty for fewer than 8 bytes.
std::vector<std::uint8_t> RtuFromMbap(std::span<const std::uint8_t> adu);

}  // namespace kt7604::network
