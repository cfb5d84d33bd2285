// Modbus TCP on a stream as the line client sees it: RTU frames in, ADUs out, and each reply
// handed back as its RTU frame, late ones skipped and wrong ones named.

#include "network/modbus_tcp_stream.h"
#include "fault_texts/fault_words.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"
#include "tests/support/test_device.h"

namespace kt7604::network {
namespace {

using testing::Bytes;
using testing::Framed;
using testing::Hex;

// Ids begin at 1, and one count serves all stations: station 02 gets 2, then station 01 gets 3.
// The length field 00 06 covers the station, the function and four data bytes, as the RTU check
// code is dropped.
TEST(ModbusTcpStream, TransactionIdsGoUpPerRequestAndStartOverOnReset) {
    ModbusTcpStream stream{testing::kDevice};
    EXPECT_EQ(Hex(stream.Request(Framed("01 03 00 00 00 05"))),
              "00 01 00 00 00 06 01 03 00 00 00 05");
    EXPECT_EQ(Hex(stream.Request(Framed("02 03 00 00 00 05"))),
              "00 02 00 00 00 06 02 03 00 00 00 05");
    EXPECT_EQ(Hex(stream.Request(Framed("01 06 0A 05 30 39"))),
              "00 03 00 00 00 06 01 06 0A 05 30 39");
    stream.Reset();
    EXPECT_EQ(Hex(stream.Request(Framed("01 03 00 00 00 05"))),
              "00 01 00 00 00 06 01 03 00 00 00 05");
}

// All requests are made before the first arrival, so the nth has transaction id n and the last one
// is still awaited. The ids in the arrivals are written by hand to fit that count.
struct Case {
    std::string name;
    std::vector<std::string> requests;  // RTU frames without their check code, in order
    std::vector<std::string> arrivals;  // chunks of bytes as the stream delivers them
    std::string rtu;                    // everything handed on, as hex
    std::string fault;                  // the last fault said, "" for none
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ReplyStream : public ::testing::TestWithParam<Case> {};

TEST_P(ReplyStream, HandsOnTheRtuFrameOrNamesTheFault) {
    const Case& c = GetParam();
    ModbusTcpStream stream{testing::kDevice};
    for (const std::string& r : c.requests) {
        // The ADU is dropped here: the call is made for what the stream remembers of it, the id
        // given out and the answer now due.
        stream.Request(Framed(r));
    }
    std::vector<std::uint8_t> rtu;
    std::string fault;
    for (const std::string& chunk : c.arrivals) {
        const ModbusTcpStream::Taken taken = stream.Take(Bytes(chunk));
        // Pieces are joined across calls, so a row holds whether the stream hands a frame on at
        // once or bit by bit.
        rtu.insert(rtu.end(), taken.rtu.begin(), taken.rtu.end());
        if (taken.fault) {
            fault = DescribeFaults(*taken.fault, Language::Chinese);
            EXPECT_FALSE(taken.fault->WellFormed());
            // Eight bytes reach from the transaction id to the function code. LengthFieldZero
            // therefore sends 01 03 after its length field, just enough to fill them.
            EXPECT_EQ(taken.faulty.size(), 8U);
        }
    }
    EXPECT_EQ(Hex(rtu), c.rtu);
    EXPECT_EQ(fault, c.fault);
}

// Five registers are asked for, so a reply carries 0A = 10 data bytes, and its length field is 0D
// = 13: station, function, byte count and the ten.
const std::string kRead = "01 03 00 00 00 05";
const std::string kReply2 = "00 02 00 00 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5";
const std::string kReply1 = "00 01 00 00 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5";
const std::string kReplyRtu = Hex(Framed("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5"));

// Gives one chunk per byte, so kReply1 takes 19 calls of Take and is cut at every place a reply
// can be cut.
std::vector<std::string> OneByOne(const std::string& hex) {
    std::vector<std::string> out;
    for (std::uint8_t b : Bytes(hex)) {
        out.push_back(Hex({b}));
    }
    return out;
}

TEST(ModbusTcpStream, TheRestOfAReplyGivenUpIsNeverPartOfTheNext) {
    ModbusTcpStream stream{testing::kDevice};
    stream.Request(Framed(kRead));
    // What has come of the frame is handed on before the reply is whole, without a check code,
    // which is still to be worked out.
    EXPECT_EQ(Hex(stream.Take(Bytes("00 01 00 00 00 0D 01 03 0A 01")).rtu), "01 03 0A 01");
    // This request gets id 2 while nine bytes of reply 1 are still to come. The stream must keep
    // that count across the request: read as a new header, F4 02 would be taken for a transaction
    // id.
    stream.Request(Framed(kRead));  // sent again after the timeout
    const ModbusTcpStream::Taken taken =
        stream.Take(Bytes("F4 02 58 00 16 00 2D 03 F5 " + kReply2));
    EXPECT_EQ(Hex(taken.rtu), kReplyRtu);
    EXPECT_FALSE(taken.fault);
}

// An id that was given out but is no longer awaited is late and passed over without a word; one
// never given out, such as 9, or 1 when nothing was asked, is a fault. After a wrong id the length
// field still leads to the next ADU, so kReply2 is found behind it. The length is checked against
// the function and byte count: 0A data bytes need 0D, so 0C and 0E are both refused. The address
// change answers function 06 with five bytes instead of the usual six, and must pass.
INSTANTIATE_TEST_SUITE_P(
    Stream, ReplyStream,
    ::testing::Values(
        Case{"WholeReply", {kRead}, {kReply1}, kReplyRtu, ""},
        Case{"ByteByByte", {kRead}, OneByOne(kReply1), kReplyRtu, ""},
        Case{"HeaderThenRest",
             {kRead},
             {"00 01 00 00 00", "0D 01 03 0A 01 F4 02", "58 00 16 00 2D 03 F5"},
             kReplyRtu,
             ""},
        Case{"WriteEcho",
             {"01 06 0A 05 30 39"},
             {"00 01 00 00 00 06 01 06 0A 05 30 39"},
             Hex(Framed("01 06 0A 05 30 39")),
             ""},
        Case{"AddressChangeReplyOfSeven",
             {"01 06 0B 00 00 07"},
             {"00 01 00 00 00 05 01 06 02 07 00"},
             Hex(Framed("01 06 02 07 00")),
             ""},
        Case{"Exception", {kRead}, {"00 01 00 00 00 03 01 83 02"}, Hex(Framed("01 83 02")), ""},
        Case{"OtherUnitIsTheClientsToJudge",
             {kRead},
             {"00 01 00 00 00 0D 05 03 0A 01 F4 02 58 00 16 00 2D 03 F5"},
             Hex(Framed("05 03 0A 01 F4 02 58 00 16 00 2D 03 F5")),
             ""},
        Case{"LateReplySkippedThenTheAnswer",
             {kRead, kRead},
             {kReply1 + " " + kReply2},
             kReplyRtu,
             ""},
        Case{"LateReplyAloneGivesNothing", {kRead, kRead}, {kReply1}, "", ""},
        Case{"SecondCopyOfAnAnswerIsLate", {kRead}, {kReply1, kReply1}, kReplyRtu, ""},
        Case{"OtherTransaction",
             {kRead},
             {"00 09 00 00 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5"},
             "",
             "事务号不符"},
        Case{"InStepAfterAWrongTransaction",
             {kRead, kRead},
             {"00 09 00 00 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 " + kReply2},
             kReplyRtu,
             "事务号不符"},
        Case{"ProtocolNotModbus",
             {kRead},
             {"00 01 00 01 00 0D 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5"},
             "",
             "协议号不为 0"},
        Case{"LengthFieldShort",
             {kRead},
             {"00 01 00 00 00 0C 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5"},
             "",
             "长度字段不符"},
        Case{"LengthFieldLong",
             {kRead},
             {"00 01 00 00 00 0E 01 03 0A 01 F4 02 58 00 16 00 2D 03 F5 00"},
             "",
             "长度字段不符"},
        Case{"LengthFieldZero", {kRead}, {"00 01 00 00 00 00 01 03"}, "", "长度字段不符"},
        Case{"CutReplyIsHandedOnAsFarAsItCame",
             {kRead},
             {"00 01 00 00 00 0D 01 03 0A 01 F4"},
             "01 03 0A 01 F4",
             ""},
        Case{"NothingAskedNothingHandedOn", {}, {kReply1}, "", "事务号不符"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604::network
