/*
 * Tests how bytes are written as hex text, one at a time and as whole command and received lines,
 * which differ in the side their blank stands on.
 */
#include "modbus/hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/scripted_port.h"

namespace kt7604 {
namespace {

using testing::Bytes;

TEST(FormatHex, AlwaysTwoUpperCaseDigits) {
    const std::vector<std::pair<int, std::string>> cases = {{0, "00"},  {10, "0A"},  {15, "0F"},
                                                            {16, "10"}, {160, "A0"}, {255, "FF"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FormatHex(static_cast<std::uint8_t>(value)), text) << value;
    }
    // Covers all byte values by reading each text back. The counter is an int because a
    // std::uint8_t would wrap at 255 and never end the loop.
    for (int v = 0; v < 256; ++v) {
        const std::string text = FormatHex(static_cast<std::uint8_t>(v));
        ASSERT_EQ(text.size(), 2U);
        EXPECT_EQ(std::stoi(text, nullptr, 16), v);
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    }
}

TEST(HexTexts, CommandTextEndsWithABlankReceivedTextStartsWithOne) {
    EXPECT_EQ(CommandText(Bytes("02 03 00 00 00 05 85 FA")), "02 03 00 00 00 05 85 FA ");
    EXPECT_EQ(ReceivedText(Bytes("00")), " 00");
    EXPECT_EQ(ReceivedText(Bytes("01 0A FF")), " 01 0A FF");
    // No bytes give no text at all, not a lone blank.
    EXPECT_EQ(ReceivedText({}), "");
    EXPECT_EQ(CommandText({}), "");
}

}  // namespace
}  // namespace kt7604
