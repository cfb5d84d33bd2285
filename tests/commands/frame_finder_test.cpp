// Pushed frames found in a byte stream by their check code, whatever surrounds them.

#include "commands/frame_finder.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/modbus_frames.h"
#include "tests/support/scripted_port.h"

namespace kt7604::commands {
namespace {

using testing::Bytes;
using testing::Framed;

// With the three header bytes, ten data bytes and the two check bytes, a frame is 15 bytes long.
// kA and kB differ at bytes 4 and 6, so a test that expects both also proves their order.
const std::vector<std::uint8_t> kA = Framed("01 03 0A 01 F4 02 58 00 16 00 2D 03 F5");
const std::vector<std::uint8_t> kB = Framed("01 03 0A 01 F5 02 59 00 16 00 2D 03 F5");

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// `at` counts from 0 and must lie inside the frame: 14 is the last check byte of a 15-byte frame.
std::vector<std::uint8_t> Flip(std::vector<std::uint8_t> f, std::size_t at) {
    f[at] ^= 0x01;
    return f;
}

// A read reply of 24 registers, the largest the sensor sends.
std::vector<std::uint8_t> LargestFrame() {
    std::string hex = "01 03 30";
    for (int i = 0; i < 48; ++i) {
        hex += " 00";
    }
    return Framed(hex);
}

struct Case {
    std::string name;
    std::vector<std::uint8_t> stream;
    std::vector<std::vector<std::uint8_t>> frames;
    std::uint64_t skipped;
    std::uint64_t corrupt;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Bytes of a corrupt frame count as skipped too, hence 15 skipped for one and 30 for two. The cut
// frame announces 10 data bytes but stops after 8 bytes in all, so its check runs into kB and
// fails; the search must then resume inside those bytes, or kB would be lost. An exception reply
// adds 5 skipped bytes but no corrupt frame.
const std::vector<Case> kCases = {
    {"OneFrame", kA, {kA}, 0, 0},
    {"BackToBack", Join({kA, kB}), {kA, kB}, 0, 0},
    {"StrayBytesBefore", Join({Bytes("00 FF 5A"), kA}), {kA}, 3, 0},
    {"StrayBytesBetween", Join({kA, Bytes("13 37"), kB}), {kA, kB}, 2, 0},
    {"CorruptFrameBetween", Join({kA, Flip(kA, 5), kB}), {kA, kB}, 15, 1},
    {"CorruptCheckCode", Join({Flip(kA, 14), kB}), {kB}, 15, 1},
    {"TwoCorruptFrames", Join({Flip(kA, 4), kB, Flip(kB, 9), kA}), {kB, kA}, 30, 2},
    {"CutFrameThenWhole",
     Join({std::vector<std::uint8_t>(kA.begin(), kA.begin() + 8), kB}),
     {kB},
     8,
     1},
    {"ExceptionReplyIsNoFrame", Join({Framed("01 83 02"), kA}), {kA}, 5, 0},
    {"LargestByteCount", LargestFrame(), {LargestFrame()}, 0, 0},
};

class FrameFinderTest : public ::testing::TestWithParam<Case> {};

TEST_P(FrameFinderTest, WholeAndByteByByte) {
    const Case& c = GetParam();
    const std::vector<std::vector<std::uint8_t>>& expected = c.frames;
    FrameFinder whole;
    EXPECT_EQ(whole.Feed(c.stream), expected);
    FrameFinder single;
    std::vector<std::vector<std::uint8_t>> found;
    for (std::uint8_t b : c.stream) {
        for (auto& f : single.Feed(std::vector<std::uint8_t>{b})) {
            found.push_back(std::move(f));
        }
    }
    EXPECT_EQ(found, expected);
    // Both finders must end with equal counters, so the counts may not depend on how the stream
    // was cut into reads.
    for (const FrameFinder* f : {&whole, &single}) {
        EXPECT_EQ(f->frames(), expected.size());
        EXPECT_EQ(f->skippedBytes(), c.skipped);
        EXPECT_EQ(f->corruptFrames(), c.corrupt);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, FrameFinderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(FrameFinder, GarbageForeverNeverStopsTheNextFrame) {
    FrameFinder f;
    std::vector<std::uint8_t> garbage;
    // The step 37 is odd, so the bytes run through all 256 values before repeating.
    for (int i = 0; i < 5000; ++i) {
        garbage.push_back(static_cast<std::uint8_t>((i * 37 + 11) & 0xFF));
    }
    f.Feed(garbage);
    EXPECT_EQ(f.Feed(Join({kA, kB})).size(), 2U);
}

}  // namespace
}  // namespace kt7604::commands
