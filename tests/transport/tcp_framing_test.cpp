// A TCP link's bytes by its port's mode: RTU frames pass as they are with the line's silence
// asked for; Modbus TCP goes out as ADUs and comes back as RTU frames, a late answer skipped
// and a header that is no answer rejected with what was judged.

#include "transport/tcp_framing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604::transport {
namespace {

using network::NetworkMode;
using testing::Bytes;
using testing::Framed;
using testing::Hex;

// A read of five registers from address 0 at station 1: function 03, start 00 00, count 00 05.
// Framed adds the check code; an ADU carries these six bytes without it.
const std::string kRead = "01 03 00 00 00 05";
// Thirteen bytes: station, function, byte count 0A and ten data bytes, so an ADU around them
// states a length of 00 0D. The first register, 01 F4, is 500.
const std::string kReplyPdu = "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5";

struct Case {
    std::string name;
    NetworkMode mode;
    std::vector<std::string> requests;  // RTU frames without their check code, in order
    std::string lastOut;                // what carries the last request, as hex
    std::vector<std::string> arrivals;  // chunks as the connection delivers them
    std::string received;               // everything handed on as received, as hex
    std::string rejected;               // the bytes judged by the last rejection, "" for none
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class TcpFramingCase : public ::testing::TestWithParam<Case> {};

// Runs one conversation through a single TcpFraming: first the requests, which use up transaction
// ids, then the arrivals. The order matters, since an answer is matched to a request already
// passed to Outgoing.
TEST_P(TcpFramingCase, SendsAndHandsOnByTheMode) {
    const Case& c = GetParam();
    TcpFraming framing(c.mode);
    std::vector<std::uint8_t> out;
    for (const std::string& r : c.requests) {
        const std::vector<std::uint8_t> request = Framed(r);
        // Outgoing returns a view, and request dies with the iteration, so the bytes are copied at
        // once. assign leaves the last request's bytes alone in out.
        const std::span<const std::uint8_t> sent = framing.Outgoing(request);
        out.assign(sent.begin(), sent.end());
    }
    EXPECT_EQ(Hex(out), c.lastOut);

    std::vector<std::uint8_t> received;
    std::string rejected;
    std::size_t chunks = 0;
    const LinkEvents events{[&](std::span<const std::uint8_t> bytes) {
                                ++chunks;
                                received.insert(received.end(), bytes.begin(), bytes.end());
                            },
                            {},
                            [&](const ReplyCheck& check, std::span<const std::uint8_t> bytes) {
                                EXPECT_FALSE(check.WellFormed());
                                // Assigned, not appended: after several rejections the last one
                                // stays, and an empty string means none came.
                                rejected = Hex({bytes.begin(), bytes.end()});
                            }};
    for (const std::string& chunk : c.arrivals) {
        framing.Incoming(Bytes(chunk), events);
    }
    EXPECT_EQ(Hex(received), c.received);
    EXPECT_EQ(rejected, c.rejected);
    // The chunk count is held to the arrivals in RTU mode alone. Modbus TCP gathers pieces first:
    // the 3, 6 and 10 bytes of TcpWrapsAndUnwraps become one RTU frame of 15.
    if (c.mode == NetworkMode::RtuOverTcp) {
        EXPECT_EQ(chunks, c.arrivals.size()) << "each piece handed on as it came";
    }
}

const std::string kReply1 = "00 01 00 00 00 0D " + kReplyPdu;
// Same data as kReply1 under id 2, so in TcpLateAnswerSkipped a framing that handed on both would
// show the frame twice.
const std::string kReply2 = "00 02 00 00 00 0D " + kReplyPdu;

// The rejected case has protocol 00 01 in its third and fourth bytes. Eight bytes are judged, the
// six of the header plus unit and function, and nothing is handed on as received.
INSTANTIATE_TEST_SUITE_P(Modes, TcpFramingCase,
                         ::testing::Values(Case{"RtuPassesAsItIs",
                                                NetworkMode::RtuOverTcp,
                                                {kRead},
                                                Hex(Framed(kRead)),
                                                {"01 03 0A 01 F4", "02 58 00 16 00 2D 03 F5 AB CD"},
                                                "01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 AB CD",
                                                ""},
                                           Case{"TcpWrapsAndUnwraps",
                                                NetworkMode::ModbusTcp,
                                                {kRead},
                                                "00 01 00 00 00 06 01 03 00 00 00 05",
                                                {"00 01 00", "00 00 0D 01 03 0A",
                                                 "01 F4 02 58 00 16 00 2D 03 F5"},
                                                Hex(Framed(kReplyPdu)),
                                                ""},
                                           Case{"TcpLateAnswerSkipped",
                                                NetworkMode::ModbusTcp,
                                                {kRead, kRead},
                                                "00 02 00 00 00 06 01 03 00 00 00 05",
                                                {kReply1 + " " + kReply2},
                                                Hex(Framed(kReplyPdu)),
                                                ""},
                                           Case{"TcpProtocolNotModbusRejected",
                                                NetworkMode::ModbusTcp,
                                                {kRead},
                                                "00 01 00 00 00 06 01 03 00 00 00 05",
                                                {"00 01 00 01 00 0D " + kReplyPdu},
                                                "",
                                                "00 01 00 01 00 0D 01 03"}),
                         [](const auto& info) { return info.param.name; });

struct PacingCase {
    NetworkMode mode;
    int baud;
    // At 9600 baud, 38.5 bits take 4010.4 microseconds, cut to 4010 by the cast below. At 115200
    // the same sum would give about 334, so the fixed 1750 applies. Modbus TCP asks for no gap,
    // hence 0.
    long gapMicroseconds;  // 3.5 characters of 11 bits; 1.75 ms above 19200 baud
};

TEST(TcpFraming, OnlyTheDeviceServersLineAsksForSilence) {
    for (const PacingCase& c : {PacingCase{NetworkMode::RtuOverTcp, 9600, 4010},
                                PacingCase{NetworkMode::RtuOverTcp, 115200, 1750},
                                PacingCase{NetworkMode::ModbusTcp, 9600, 0}}) {
        const LinkPacing pacing = TcpFraming(c.mode).Pacing(c.baud);
        EXPECT_EQ(pacing.baud, c.baud);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(pacing.frameGap).count(),
                  c.gapMicroseconds)
            << c.baud;
    }
}

TEST(TcpFraming, ANewConnectionStartsTheIdsOverAndDropsWhatCameHalf) {
    TcpFraming framing(NetworkMode::ModbusTcp);
    framing.Outgoing(Framed(kRead));
    std::vector<std::uint8_t> received;
    const LinkEvents events{[&](std::span<const std::uint8_t> bytes) {
                                received.insert(received.end(), bytes.begin(), bytes.end());
                            },
                            {},
                            {}};
    // Four bytes of a six-byte header stay in the framing. Kept past the Reset, they would join
    // the next arrival, and 00 01 00 00 00 01 would be read as a header with length 1.
    framing.Incoming(Bytes("00 01 00 00"), events);
    framing.Reset();
    const std::vector<std::uint8_t> request = Framed(kRead);
    const std::span<const std::uint8_t> sent = framing.Outgoing(request);
    // The id is 1 again although a request went out before the Reset; that is why kReply1, under
    // id 1, can answer this one.
    EXPECT_EQ(Hex({sent.begin(), sent.end()}), "00 01 00 00 00 06 01 03 00 00 00 05");
    framing.Incoming(Bytes(kReply1), events);
    EXPECT_EQ(Hex(received), Hex(Framed(kReplyPdu)));
}

}  // namespace
}  // namespace kt7604::transport
