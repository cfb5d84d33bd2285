#include "network/modbus_tcp.h"

#include "modbus/check_code.h"
#include "modbus/words.h"

namespace kt7604::network {
namespace {

// An RTU frame holds a station byte and two check-code bytes where an ADU holds its 7-byte
// header: the same PDU is 4 bytes longer as an ADU.
constexpr std::size_t kAduOverRtu = kMbapHeaderLength - 3;

}  // namespace

std::optional<MbapHeader> ReadMbapHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMbapHeaderLength) {
        return std::nullopt;
    }
    return MbapHeader{WordAt(bytes, 0), WordAt(bytes, 2), WordAt(bytes, 4), bytes[6]};
}

std::optional<std::size_t> MbapAduLength(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMbapHeaderLength - 1) {
        return std::nullopt;
    }
    return kMbapHeaderLength - 1 + WordAt(bytes, 4);
}

std::vector<std::uint8_t> MbapFromRtu(std::uint16_t transaction,
                                      std::span<const std::uint8_t> rtu) {
    if (rtu.size() < 4) {
        return {};
    }
    std::vector<std::uint8_t> adu;
    adu.reserve(rtu.size() + kAduOverRtu);
    AppendWord(adu, transaction);
    AppendWord(adu, 0);
    AppendWord(adu, static_cast<std::uint16_t>(rtu.size() - 2));
    adu.insert(adu.end(), rtu.begin(), rtu.end() - 2);
    return adu;
}

std::vector<std::uint8_t> RtuFromMbap(std::span<const std::uint8_t> adu) {
    if (adu.size() < kMbapHeaderLength + 1) {
        return {};
    }
    std::vector<std::uint8_t> rtu(adu.begin() + kMbapHeaderLength - 1, adu.end());
    AppendCheckCode(rtu);
    return rtu;
}

}  // namespace kt7604::network
