#include "network/modbus_tcp.h"

#include "modbus/check_code.h"

namespace kt7604::network {
namespace {

// An RTU frame holds a station byte and two check-code bytes where an ADU holds its 7-byte
// header: the same PDU is 4 bytes longer as an ADU.
constexpr std::size_t kAduOverRtu = kMbapHeaderLength - 3;

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

void AppendWord(std::vector<std::uint8_t>& out, std::uint16_t word) {
    out.push_back(static_cast<std::uint8_t>(word >> 8));
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

}  // namespace

std::optional<MbapHeader> ReadMbapHeader(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMbapHeaderLength) {
        return std::nullopt;
    }
    return MbapHeader{Word(bytes, 0), Word(bytes, 2), Word(bytes, 4), bytes[6]};
}

std::optional<std::size_t> MbapAduLength(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMbapHeaderLength - 1) {
        return std::nullopt;
    }
    return kMbapHeaderLength - 1 + Word(bytes, 4);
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

std::size_t MbapLengthOfRtu(std::size_t rtuLength) {
    return rtuLength == 0 ? 0 : rtuLength + kAduOverRtu;
}

MbapReplyCheck CheckMbapReply(std::span<const std::uint8_t> request,
                              std::span<const std::uint8_t> reply, std::size_t rtuReplyLength) {
    MbapReplyCheck check;
    const std::optional<MbapHeader> asked = ReadMbapHeader(request);
    const std::optional<MbapHeader> got = ReadMbapHeader(reply);
    check.headerComplete = got.has_value();
    if (asked && got) {
        check.transactionOk = got->transaction == asked->transaction;
        check.protocolOk = got->protocol == 0;
        check.lengthFieldOk = got->length + kMbapHeaderLength - 1 == reply.size();
    }
    // The PDU checks of the line, on the RTU frames the two ADUs stand for. A reply too short
    // to carry a PDU is still held to the request's station and length.
    const std::vector<std::uint8_t> rtuRequest = RtuFromMbap(request);
    std::vector<std::uint8_t> rtuReply = RtuFromMbap(reply);
    if (rtuReply.empty() && reply.size() >= kMbapHeaderLength) {
        rtuReply.assign(1, reply[kMbapHeaderLength - 1]);
    }
    check.pdu = CheckReply(rtuRequest, rtuReply, rtuReplyLength);
    check.pdu.length = reply.size();
    if (check.pdu.expectedLength != 0) {
        check.pdu.expectedLength += kAduOverRtu;
    }
    check.pdu.crcOk = true;
    return check;
}

std::string DescribeMbapFaults(const MbapReplyCheck& check) {
    std::string out;
    auto add = [&out](const std::string& fault) {
        if (!fault.empty()) {
            out += (out.empty() ? "" : "；") + fault;
        }
    };
    if (!check.headerComplete) {
        add("报文头不全");
    } else {
        if (!check.transactionOk) {
            add("事务号不符");
        }
        if (!check.protocolOk) {
            add("协议号不为 0");
        }
        if (!check.lengthFieldOk) {
            add("长度字段不符");
        }
    }
    add(DescribeFaults(check.pdu));
    return out;
}

}  // namespace kt7604::network
