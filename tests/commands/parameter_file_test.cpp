// The parameter file of `param save` / `param load`: what the reader accepts, what it refuses
// and where, and that what is written reads back the same.

#include "commands/parameter_file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace kt7604::commands {
namespace {

// A file as a commissioning engineer's editor would leave it, with `rows` put in.
std::string FileWith(const std::string& rows,
                     const std::string& head =
                         R"("format":"kt7604-parameters","version":1,)"
                         R"("station":3,"time":"2026-12-31T11:12:00.218+00:00",)") {
    // `rows` goes in unchecked, so a case can pass broken text. A `head` of its own must end with
    // a comma, because the rows key follows directly.
    return "{" + head + R"("rows":[)" + rows + "]}";
}

// The file lists rows 3, 0, 7, 2 and the result is sorted by row. A name is optional and is not
// compared with the row's real one: "x" passes for row 2.
TEST(ParameterFileReader, TakesEachRowAsTheRegisterValueItsWriteSendsInRowOrder) {
    const auto read = ReadParameterFile(
        FileWith(R"({"row":3,"name":"光照度误差校正","value":4},{"row":0,"value":1.2345},)"
                 R"({"row":7,"value":1000},{"row":2,"name":"x","value":50000})"));
    ASSERT_TRUE(std::holds_alternative<ParameterFile>(read));
    const ParameterFile& f = std::get<ParameterFile>(read);
    EXPECT_EQ(f.station, 3);
    EXPECT_EQ(f.time, "2026-12-31T11:12:00.218+00:00");
    // Row 3's 4 is sent as 14, as `param set 3 4` sends it; row 0 x 10000.
    const std::vector<SavedRow> expected{{0, 12345}, {2, 50000}, {3, 14}, {7, 1000}};
    EXPECT_EQ(f.rows, expected);
}

// `where` is the path of the offending key, with list positions counted from 0. `row` stays -1
// unless the refusal names a row of the sensor.
struct BadFile {
    std::string name;
    std::string text;
    FileFault fault;
    std::string where;
    int row = -1;
    Refusal refusal = Refusal::NotANumber;
    friend void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }
};

const std::string kOne = R"({"row":1,"value":1})";
const std::string kHead =
    R"("format":"kt7604-parameters","version":1,"station":3,"time":"2026-12-31T11:12:00.218+00:00",)";

// Text that goes on after a NUL must not pass as a file that ended there, which is why those
// strings are built with an explicit length. 1e400 does not fit a double and fails as JSON, while
// 1e300 does fit and is refused later by the row's range. A row number that does not exist is
// reported at `.row` with `row` left at -1; a bad value is reported at `.value` with the row's
// number. A row given twice is reported where it appears the second time, rows[1].
const std::vector<BadFile> kBadFiles = {
    {"Empty", "", FileFault::NotJson, ""},
    {"NotJson", "row0=10000\n", FileFault::NotJson, ""},
    {"CutShort", FileWith(kOne).substr(0, 60), FileFault::NotJson, ""},
    {"AnArray", "[1,2]", FileFault::NotAnObject, ""},
    {"ANulAfterAWholeFile", FileWith(kOne) + std::string(1, '\0') + "{\"row\":", FileFault::NotJson,
     ""},
    {"ANulAfterANumber", std::string("1\0]{\"", 5), FileFault::NotJson, ""},
    {"ANumberBeyondAnyValue", FileWith(R"({"row":2,"value":1e400})"), FileFault::NotJson, ""},
    {"AnotherFormat", FileWith(kOne, R"("format":"csv","version":1,"station":3,"time":"",)"),
     FileFault::WrongFormat, "format"},
    {"NewerVersion",
     FileWith(kOne, R"("format":"kt7604-parameters","version":3,"station":3,"time":"",)"),
     FileFault::UnsupportedVersion, "version"},
    {"VersionAsText",
     FileWith(kOne, R"("format":"kt7604-parameters","version":"1","station":3,"time":"",)"),
     FileFault::WrongType, "version"},
    {"NoStation", FileWith(kOne, R"("format":"kt7604-parameters","version":1,"time":"",)"),
     FileFault::MissingKey, "station"},
    {"StationOutOfRange",
     FileWith(kOne, R"("format":"kt7604-parameters","version":1,"station":300,"time":"",)"),
     FileFault::WrongType, "station"},
    {"AMisspelledKey", FileWith(kOne, kHead + R"("colour":1,)"), FileFault::UnknownKey, "colour"},
    {"NoRows", FileWith(""), FileFault::NoRows, "rows"},
    {"RowsNotAList", "{" + kHead + R"("rows":{"row":1}})", FileFault::WrongType, "rows"},
    {"RowNotAnObject", FileWith("1"), FileFault::WrongType, "rows[0]"},
    {"RowWithoutValue", FileWith(R"({"row":1})"), FileFault::MissingKey, "rows[0].value"},
    {"RowWithAMisspelledKey", FileWith(R"({"row":1,"valeu":1})"), FileFault::UnknownKey,
     "rows[0].valeu"},
    {"RowNumberAsText", FileWith(R"({"row":"1","value":1})"), FileFault::WrongType, "rows[0].row"},
    {"RowNumberFraction", FileWith(R"({"row":1.5,"value":1})"), FileFault::WrongType,
     "rows[0].row"},
    {"RowEight", FileWith(kOne + R"(,{"row":8,"value":1})"), FileFault::ValueRefused, "rows[1].row",
     -1, Refusal::NoSuchRow},
    {"RowNegative", FileWith(R"({"row":-1,"value":1})"), FileFault::ValueRefused, "rows[0].row", -1,
     Refusal::NoSuchRow},
    {"RowTwice", FileWith(kOne + "," + kOne), FileFault::RowTwice, "rows[1].row", 1},
    {"ValueAsText", FileWith(R"({"row":4,"value":"5"})"), FileFault::WrongType, "rows[0].value", 4},
    {"ValueOutOfRange", FileWith(R"({"row":0,"value":9})"), FileFault::ValueRefused,
     "rows[0].value", 0, Refusal::OutOfRange},
    {"ValueWithAFifthDecimal", FileWith(R"({"row":0,"value":1.23456})"), FileFault::ValueRefused,
     "rows[0].value", 0, Refusal::TooFine},
    {"ValueFractionForAWholeRow", FileWith(R"({"row":4,"value":1.5})"), FileFault::ValueRefused,
     "rows[0].value", 4, Refusal::NotWhole},
    {"NameNotText", FileWith(R"({"row":4,"name":4,"value":5})"), FileFault::WrongType,
     "rows[0].name"},
    {"HugeValue", FileWith(R"({"row":2,"value":1e300})"), FileFault::ValueRefused, "rows[0].value",
     2, Refusal::OutOfRange},
};

class ParameterFileRefusal : public ::testing::TestWithParam<BadFile> {};

TEST_P(ParameterFileRefusal, SaysWhereAndWhy) {
    const BadFile& c = GetParam();
    const auto read = ReadParameterFile(c.text);
    ASSERT_TRUE(std::holds_alternative<FileRefusal>(read)) << c.text;
    const FileRefusal& r = std::get<FileRefusal>(read);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_EQ(r.where, c.where);
    EXPECT_EQ(r.row, c.row);
    // For other faults `refusal` has no meaning, so it is not compared.
    if (c.fault == FileFault::ValueRefused) {
        EXPECT_EQ(r.refusal, c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ParameterFileRefusal, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return info.param.name; });

// `line` counts from 1 and is where the key appears the second time.
struct TwiceCase {
    std::string name;
    std::string text;
    std::string key;  // empty: no key is given twice
    std::size_t line = 0;
    friend void PrintTo(const TwiceCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<TwiceCase> kTwice = {
    {"TopLevelAtTheEnd", "{\n" + kHead + "\n\"rows\":[" + kOne + "],\n\"station\":4}", "station",
     4},
    {"InsideARow", FileWith("\n" + kOne + ",\n{\"row\":2,\"value\":5,\n\"value\":6}"), "value", 4},
    {"SpeltWithAnEscape", FileWith(R"({"row":2,"value":5,"v\u0061lue":6})"), "value", 1},
    {"TheSameKeyInTwoRowsIsNoRepeat", FileWith(kOne + R"(,{"row":2,"value":5})"), "", 0},
    {"AKeyInsideAStringIsNoKey", FileWith(R"({"row":2,"name":"\"row\":1","value":5})"), "", 0},
};

class DuplicateKeys : public ::testing::TestWithParam<TwiceCase> {};

TEST_P(DuplicateKeys, AreRefusedWithTheKeyAndItsLine) {
    const TwiceCase& c = GetParam();
    const auto read = ReadParameterFile(c.text);
    // These cases guard against refusing too much: the file must be read as a whole, not just
    // escape the KeyTwice fault.
    if (c.key.empty()) {
        EXPECT_TRUE(std::holds_alternative<ParameterFile>(read)) << c.text;
        return;
    }
    ASSERT_TRUE(std::holds_alternative<FileRefusal>(read)) << c.text;
    const FileRefusal& r = std::get<FileRefusal>(read);
    EXPECT_EQ(r.fault, FileFault::KeyTwice);
    EXPECT_EQ(r.where, c.key);
    EXPECT_EQ(r.line, c.line);
}

INSTANTIATE_TEST_SUITE_P(Files, DuplicateKeys, ::testing::ValuesIn(kTwice),
                         [](const auto& info) { return info.param.name; });

// Rows are passed as register values. Row 0 is written divided by 10000, while row 3 keeps 14
// instead of going back to the 4 a user would type; the reader takes 14 as it is, so the file
// still loads to the same value.
TEST(ParameterFileWriter, WritesTheDocumentedFormOneRowALine) {
    const std::string text = FormatParameterFile(5, "2026-12-31T11:12:00.218+00:00",
                                                 {{0, 12345}, {1, 1}, {3, 14}, {7, 500}});
    const auto j = nlohmann::json::parse(text);
    EXPECT_EQ(j["format"], "kt7604-parameters");
    EXPECT_EQ(j["version"], 1);
    EXPECT_EQ(j["station"], 5);
    EXPECT_EQ(j["time"], "2026-12-31T11:12:00.218+00:00");
    ASSERT_EQ(j["rows"].size(), 4U);
    EXPECT_EQ(j["rows"][0]["value"], 1.2345);
    EXPECT_EQ(j["rows"][0]["name"], "量程缩放系数");
    // Whole values must be written without a decimal point, 14 and not 14.0.
    EXPECT_TRUE(j["rows"][2]["value"].is_number_integer());
    EXPECT_EQ(j["rows"][2]["value"], 14);
    // Parsing ignores the layout, so the line break and indent before a row are checked in the raw
    // text.
    EXPECT_NE(text.find("\n    {\"row\":1,"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
}

// Every register value a row accepts survives a save and a load unchanged: row 0's division
// by 10000 and the single-precision conversion back lose nothing anywhere in its range.
TEST(ParameterFileRoundTrip, EveryScaledRegisterValueInRangeReadsBackTheSame) {
    int checked = 0;
    for (int v = 2000; v <= 50000; ++v) {
        const auto value = static_cast<std::uint16_t>(v);
        // The time is just "t": the reader takes it as text and does not ask for a valid date.
        const auto read = ReadParameterFile(FormatParameterFile(1, "t", {{0, value}}));
        ASSERT_TRUE(std::holds_alternative<ParameterFile>(read)) << v;
        ASSERT_EQ(std::get<ParameterFile>(read).rows.front().value, value) << v;
        ++checked;
    }
    // 50000 - 2000 + 1 values, so a loop that ended early or skipped some cannot pass unnoticed.
    EXPECT_EQ(checked, 48001);
}

TEST(ParameterFileRoundTrip, TheWholeRowsReadBackTheSame) {
    // Row 0 is left to the test above. The rows are in ascending order because the reader returns
    // them sorted; another order here would fail the comparison. Row 3 holds 12, which is already
    // a register value and must not be mapped a second time.
    const std::vector<SavedRow> rows{{1, 2},    {2, 50000}, {3, 12}, {4, 1},
                                     {5, 1000}, {6, 77},    {7, 500}};
    const auto read = ReadParameterFile(FormatParameterFile(9, "t", rows));
    ASSERT_TRUE(std::holds_alternative<ParameterFile>(read));
    EXPECT_EQ(std::get<ParameterFile>(read).rows, rows);
}

}  // namespace
}  // namespace kt7604::commands
