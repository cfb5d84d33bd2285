/*
 * Checks the reading and appending of 16-bit words against byte pairs written by hand, each row in
 * both directions.
 */
#include "modbus/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_port.h"

namespace kt7604 {
namespace {

using testing::Bytes;

struct WordCase {
    const char* name;
    std::string hex;  // the two bytes on the line
    std::uint16_t word;
};

void PrintTo(const WordCase& c, std::ostream* os) {
    *os << c.name;
}

class Words : public ::testing::TestWithParam<WordCase> {};

TEST_P(Words, ReadAndWrittenHighOrderByteFirst) {
    const WordCase& c = GetParam();
    // The bytes around the word show an index that is off by one: for 00 05, reading at 0 would
    // give 0x5500 and at 2 0x05AA.
    const std::vector<std::uint8_t> line = Bytes("55 " + c.hex + " AA");
    EXPECT_EQ(WordAt(line, 1), c.word);

    // The byte already in the frame shows that a word goes on at the end and what stood before it
    // stays.
    std::vector<std::uint8_t> frame = Bytes("55");
    AppendWord(frame, c.word);
    EXPECT_EQ(frame, Bytes("55 " + c.hex));
}

INSTANTIATE_TEST_SUITE_P(Values, Words,
                         ::testing::Values(WordCase{"Zero", "00 00", 0x0000},
                                           WordCase{"LowByteOnly", "00 05", 5},
                                           WordCase{"HighByteOnly", "0B 00", 0x0B00},
                                           WordCase{"ParameterValue", "27 10", 10000},
                                           WordCase{"Largest", "FF FF", 0xFFFF}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604
