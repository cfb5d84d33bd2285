// Every box that an operation reads, filled with text an operator (or a paste) could put there:
// each operation must answer with one of its messages or a well-formed frame in which the
// hostile text contributed nothing but a neutral byte. Run under the sanitizers, this is also
// the proof that no conversion of such text is undefined.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modbus/check_code.h"
#include "tests/window_engine/operation_fixture.h"
#include "window_engine/data_acquisition.h"
#include "window_engine/device_address.h"
#include "window_engine/device_parameters.h"
#include "window_engine/messages.h"

namespace kt7604 {
namespace {

using ::testing::Contains;
using testing::OperationFixture;
using testing::PlainWindow;
using testing::RowName;

// Prints as its name alone, which keeps samples of 10000 characters or invalid UTF-8 out of the
// test output.
struct HostileText {
    std::string name;
    // A std::string rather than a C string, since one sample carries a NUL in its middle.
    std::string text;
    friend void PrintTo(const HostileText& t, std::ostream* os) { *os << t.name; }
};

// Number texts at and beyond the limits of double, int32 and uint64, forms that some parsers
// accept (hexadecimal, "nan", "inf"), digits from other scripts, and very long input. The names
// become part of the test names, so they must still differ after RowName has turned punctuation
// into "_".
std::vector<HostileText> HostileSamples() {
    // In the embedded NUL sample the literal is split because "\02" would be read as one octal
    // escape, and the length 3 is given because construction from a plain C string would stop at
    // the NUL.
    return {
        {"empty", ""},
        {"blanks", "   "},
        {"tabs", "\t\t"},
        {"overflowing", "1e999"},
        {"overflowing_negative", "-1e999"},
        {"just_past_double", "1.8e308"},
        {"largest_double", "1.7976931348623157e308"},
        {"huge_negative", "-1e308"},
        {"underflowing", "1e-400"},
        {"denormal", "4.9e-324"},
        {"tiny_negative", "-0.0000000000000001"},
        {"nan", "nan"},
        {"NaN_upper", "NaN"},
        {"inf", "inf"},
        {"minus_infinity", "-infinity"},
        {"hexadecimal", "0x10"},
        {"basic_hexadecimal", "&H10"},
        {"minus_zero", "-0"},
        {"sign_only", "-"},
        {"point_only", "."},
        {"exponent_only", "e5"},
        {"exponent_without_digits", "1e+"},
        {"exponent_past_int", "1e2147483648"},
        {"negative_exponent_past_int", "1e-2147483649"},
        {"rounds_up_past_65535", "65535.99999999999999999"},
        {"int32_past_max", "2147483648"},
        {"int32_past_min", "-2147483649"},
        {"uint64_past_max", "18446744073709551616"},
        {"digits_300", std::string(300, '9')},
        {"digits_10000", std::string(10000, '9')},
        {"one_and_10000_zeros", "1" + std::string(10000, '0')},
        {"long_fraction", "0." + std::string(10000, '0') + "1"},
        {"letters_10000", std::string(10000, 'x')},
        {"blanks_10000", std::string(10000, ' ')},
        {"full_width_digits", "１２"},
        {"arabic_indic_digits", "١٢"},
        {"devanagari_digits", "१२"},
        {"chinese_numerals", "十二"},
        {"invalid_utf8", "\xff\xfe\xfd"},
        {"embedded_nul", std::string("1\0"
                                     "2",
                                     3)},
        {"trailing_newline", "12\n"},
        {"thousands_separator", "1,000"},
    };
}

// One box read by one operation, and what the operation may answer.
struct Field {
    std::string name;
    // Writes the text into one box only; the other boxes keep what the fixture put there, so a
    // refusal or an odd byte can be traced to this box.
    std::function<void(PlainWindow&, const std::string&)> fill;
    std::function<void(Form&)> run;
    // An empty set means that the operation may not show a message at all, because the test looks
    // up the shown text in this set.
    std::set<std::string> messages;              // messages it may show
    // Indexes count from 0 in the sent frame: 0 is the station, 1 the function, 3 the low byte of
    // the start register, 4 and 5 the last two bytes before the check code. Bytes not listed here
    // are not compared.
    std::map<std::size_t, std::set<int>> bytes;  // frame byte -> values the text may give it
    bool sends = true;                           // false: it may only refuse
    bool setsTimer = false;
    friend void PrintTo(const Field& f, std::ostream* os) { *os << f.name; }
};

// The entries are positional aggregates, so a new member of Field belongs at the end, or the
// values here shift. The same box appears under several operations because they answer
// differently: bad text in the length box must make SingleQuery refuse, while PollTick may either
// show the range message or send a frame with 1 in byte 5.
std::vector<Field> Fields() {
    std::vector<Field> fields = {
        {"query_station",
         [](PlainWindow& w, const std::string& t) { w.stationID.text = t; },
         SingleQuery,
         {msg::kStationFormat},
         {{0, {0}}}},
        {"query_function",
         [](PlainWindow& w, const std::string& t) { w.funID.text = t; },
         SingleQuery,
         {msg::kFunctionFormat},
         {{1, {0}}}},
        {"query_start",
         [](PlainWindow& w, const std::string& t) { w.startID.text = t; },
         SingleQuery,
         {msg::kStartFormat},
         {{3, {0}}}},
        {"query_length",
         [](PlainWindow& w, const std::string& t) { w.dataLength.text = t; },
         SingleQuery,
         {msg::kLengthFormat, msg::kLengthRange},
         {},
         false},
        {"tick_length",
         [](PlainWindow& w, const std::string& t) { w.dataLength.text = t; },
         PollTick,
         {msg::kLengthRange},
         {{5, {1}}}},
        {"timer_interval",
         [](PlainWindow& w, const std::string& t) { w.timerSet.text = t; },
         StartCyclicPolling,
         {msg::kTimerFormat, msg::kTimerRange},
         {},
         false,
         true},
        {"read_station",
         [](PlainWindow& w, const std::string& t) { w.stationID.text = t; },
         [](Form& f) { ReadParameter(f, 7); },
         {},
         {{0, {0}}}},
        {"read_function",
         [](PlainWindow& w, const std::string& t) { w.funID.text = t; },
         [](Form& f) { ReadParameter(f, 7); },
         {},
         {{1, {0}}}},
        {"read_start",
         [](PlainWindow& w, const std::string& t) { w.startID.text = t; },
         [](Form& f) { ReadParameter(f, 0); },
         {},
         {{3, {0, 5}}}},
        {"write_station",
         [](PlainWindow& w, const std::string& t) { w.stationID.text = t; },
         [](Form& f) { WriteParameter(f, 2); },
         {msg::kStationFormat},
         {{0, {0}}}},
        {"change_present",
         [](PlainWindow& w, const std::string& t) { w.setID[0].text = t; },
         ChangeAddress,
         {msg::kPresentAddressFormat, msg::kAddressRange},
         {},
         false},
        {"change_target",
         [](PlainWindow& w, const std::string& t) { w.setID[1].text = t; },
         ChangeAddress,
         {msg::kTargetAddressFormat, msg::kAddressRange, msg::kTargetAddressRange},
         {},
         false},
    };
    // One entry for each parameter row, so that the conversion is tried for every row number. Text
    // that is not refused has to be written as register value 0, hence 0 in both byte 4 and byte
    // 5.
    for (int row = 0; row < WindowControls::kParameterRows; ++row) {
        // The lambdas capture row by value because they run long after this loop has ended.
        fields.push_back({"write_value_row_" + std::to_string(row),
                          [row](PlainWindow& w, const std::string& t) {
                              w.setValue[static_cast<std::size_t>(row)].text = t;
                          },
                          [row](Form& f) { WriteParameter(f, row); },
                          {msg::kValueWrong},
                          {{4, {0}}, {5, {0}}}});
    }
    return fields;
}

// Each parameter pairs one box with one text, and each pair gets a new window and port, so no text
// can influence the result of another.
class HostileTexts : public OperationFixture,
                     public ::testing::WithParamInterface<std::tuple<Field, HostileText>> {};

// Fills the box, runs the operation and then follows what came out. A message ends the test early,
// after checking that it is the only one, that it is allowed for this box and that nothing was
// sent. Without a message, the operation must be one that may send, and its single frame is
// checked in full form before the bytes the text could affect.
TEST_P(HostileTexts, GiveAMessageOrAWellFormedFrame) {
    const auto& [field, hostile] = GetParam();
    field.fill(window, hostile.text);
    field.run(form);

    const std::vector<std::string> shown = window.MessageTexts();
    // Refusing and sending exclude each other: a message together with a frame on the port is a
    // failure.
    if (!shown.empty()) {
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_THAT(field.messages, Contains(shown[0]));
        EXPECT_TRUE(port.sent.empty());
        return;
    }
    // Reached only when no message was shown, so an operation that may only refuse fails here.
    ASSERT_TRUE(field.sends) << "neither refused nor sent";
    if (field.setsTimer) {
        EXPECT_TRUE(window.timer2.Ticking());
        EXPECT_GE(window.timer2.interval, 50);
        EXPECT_LE(window.timer2.interval, 60001);
        return;
    }
    ASSERT_EQ(port.sent.size(), 1U);
    const std::vector<std::uint8_t>& frame = port.sent[0];
    // Six request bytes and two check bytes. The size must hold before the indexing below, which
    // is why it is an ASSERT.
    ASSERT_EQ(frame.size(), 8U);
    const std::uint16_t crc = Crc16Value(std::span(frame).first(6));
    // The check code goes out low byte first, as Modbus RTU orders it, and covers the six bytes
    // before it.
    EXPECT_EQ(frame[6], crc & 0xFFU);
    EXPECT_EQ(frame[7], crc >> 8U);
    // For example, a parameter write that accepted "1e-400" must carry 0 in bytes 4 and 5; a stray
    // digit taken from the text would show up here.
    for (const auto& [index, allowed] : field.bytes) {
        EXPECT_THAT(allowed, Contains(frame[index])) << "byte " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, HostileTexts,
                         ::testing::Combine(::testing::ValuesIn(Fields()),
                                            ::testing::ValuesIn(HostileSamples())),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the joined name goes through RowName.
                             return RowName(std::get<0>(info.param).name + "__" +
                                            std::get<1>(info.param).name);
                         });

// The poll counter is a label, so only the tool writes it; whatever it holds, a tick leaves a
// decimal count there.
TEST_F(OperationFixture, PollCounterAlwaysEndsAsACount) {
    // One window serves all samples, so the caption and linkActive are set anew in each round;
    // otherwise the "1" left by the round before would be counted on.
    for (const HostileText& hostile : HostileSamples()) {
        window.counter.caption = hostile.text;
        state.linkActive = false;
        PollTick(form);
        // Without the link the tick only resets what it cannot count on ("-0" it can).
        EXPECT_TRUE(window.counter.caption == "0" || window.counter.caption == hostile.text)
            << hostile.name;
        // The same caption now meets an active link. Whether the first tick reset it to "0" or
        // left a text that counts as zero, this tick must bring it to exactly "1".
        state.linkActive = true;
        PollTick(form);
        EXPECT_EQ(window.counter.caption, "1") << hostile.name;
    }
    // Checked once after the loop, which covers both ticks of every sample: a bad counter text is
    // replaced without telling the operator.
    EXPECT_TRUE(window.messages.empty());
}

}  // namespace
}  // namespace kt7604
