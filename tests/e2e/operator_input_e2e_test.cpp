// Hostile texts typed into every box that an operation reads, then the operation's button
// clicked: the result is the operation's message or a frame whose every byte follows the
// conversion rules, never anything else. The simulator, at an address the tool never uses,
// answers nothing, so its log shows exactly what went out and no reply disturbs the window.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/sim_tool_fixture.h"
#include "ui/window_texts.h"
#include "window_engine/messages.h"

namespace kt7604::testing {
namespace {

using Number = std::optional<double>;  // what the tool reads the text as; nothing: no number
using Written = std::optional<std::uint16_t>;  // the value a write carries; nothing: refused

struct HostileRow {
    const char* name;
    QString text;
    Number number;
    // What the parameter write sends for the text in rows 0, 2 and 3, worked out by hand from
    // the conversion rules: single precision, row 0 times 10000, row 3's 1, 2, 4 and 8 made
    // 12 to 15, a negative value plus 65536, rounded half to even.
    Written row0 = std::nullopt;
    Written row2 = std::nullopt;
    Written row3 = std::nullopt;
};

void PrintTo(const HostileRow& row, std::ostream* os) {
    *os << row.name;
}

// The frame byte of a whole number: itself from 0 to 255, else 0.
std::uint8_t Fit(double whole) {
    return whole >= 0 && whole <= 255 ? static_cast<std::uint8_t>(whole) : 0;
}
double RoundHalfEven(double v) {
    return std::nearbyint(v);  // the default rounding mode: to nearest, ties to even
}

class OperatorInputTest : public SimToolTest, public ::testing::WithParamInterface<HostileRow> {
protected:
    // The texts the window opens with (the station box as the start-up leaves it).
    void RestoreDefaults() {
        WindowControls& w = window();
        w.txtStationID().SetText("1");
        w.txtFunID().SetText(texts::kFunID);
        w.txtStartID().SetText(texts::kStartID);
        w.txtDataLength().SetText(texts::kDataLength);
        w.txtTimerSet().SetText(texts::kTimerSet);
        for (int i = 0; i < WindowControls::kParameterRows; ++i) {
            w.txtsetValue(i).SetText(texts::kSetValue[static_cast<std::size_t>(i)]);
        }
        w.txtSetID(0).SetText(texts::kSetID[0]);
        w.txtSetID(1).SetText(texts::kSetID[1]);
    }

    // The next request the simulator received, after the `seen` already looked at.
    std::string NextRequest() {
        if (!WaitFor([&] { return sim->Logged("rx").size() > seen; })) {
            return "<nothing sent>";
        }
        return sim->Logged("rx")[seen++];
    }

    void ExpectFrame(const std::string& frame) {
        EXPECT_EQ(NextRequest(), frame);
        EXPECT_EQ(Text("txtCommand"), frame + " ");
        EXPECT_EQ(messages.size(), shown) << messages.back().text;
        shown = messages.size();
    }

    // Nothing went out: the next request is a parameter read clicked now.
    void ExpectNothingSent() {
        RestoreDefaults();
        Click("cmdREAD(7)");
        EXPECT_EQ(NextRequest(), WithCrc({1, 3, 0, 12, 0, 1})) << "something else went out";
    }

    void ExpectMessage(const char* text) {
        ASSERT_EQ(messages.size(), shown + 1);
        EXPECT_EQ(messages.back().text, text);
        shown = messages.size();
        ExpectNothingSent();
    }

    // The single query with the text in one of its four boxes (the others at their defaults).
    void Query(const QString& box, const Number& x) {
        std::uint8_t station = 1, function = 3, start = 0, count = 5;
        Click("comDoOnce");
        if (!x) {
            ExpectMessage(box == "txtStationID"    ? msg::kStationFormat
                          : box == "txtFunID"      ? msg::kFunctionFormat
                          : box == "txtDataLength" ? msg::kLengthFormat
                                                   : msg::kStartFormat);
            return;
        }
        if (box == "txtStationID") {
            station = Fit(std::floor(*x));
        } else if (box == "txtFunID") {
            function = Fit(RoundHalfEven(*x));
        } else if (box == "txtStartID") {
            start = Fit(std::floor(*x));
        } else {
            const double n = std::floor(*x);
            if (!(n >= 1 && n <= 24)) {
                ExpectMessage(msg::kLengthRange);
                return;
            }
            count = static_cast<std::uint8_t>(n);
        }
        ExpectFrame(WithCrc({station, function, 0, start, 0, count}));
    }

    // The start of cyclic polling reads only the interval; a start that passes is stopped
    // again before its first tick.
    void PollingStart(const Number& x) {
        Click("cmdOneM");
        if (!x) {
            ExpectMessage(msg::kTimerFormat);
            return;
        }
        const double whole = std::floor(*x);
        if (!(whole >= 50 && whole <= 60000)) {
            ExpectMessage(msg::kTimerRange);
            return;
        }
        EXPECT_TRUE(window().Timer2().Enabled());
        EXPECT_EQ(window().Timer2().Interval(), static_cast<int>(RoundHalfEven(*x)));
        Click("cmdStopOnce");
        ExpectNothingSent();
    }

    // A poll tick reads the data length: a text that is no number becomes "1" before the
    // query; a number out of range shows the query's message on every tick.
    void PollTick(const Number& x) {
        window().txtTimerSet().SetText("50");
        Click("cmdOneM");
        std::optional<double> count;
        if (!x) {
            count = 1;
        } else if (std::floor(*x) >= 1 && std::floor(*x) <= 24) {
            count = std::floor(*x);
        }
        if (!count) {
            ASSERT_TRUE(WaitFor([&] { return messages.size() > shown; }));
            Click("cmdStopOnce");
            for (std::size_t i = shown; i < messages.size(); ++i) {
                EXPECT_EQ(messages[i].text, msg::kLengthRange);
            }
            shown = messages.size();
            ExpectNothingSent();
            return;
        }
        ASSERT_TRUE(WaitFor([&] { return sim->Logged("rx").size() > seen; }));
        Click("cmdStopOnce");
        // Every tick before the stop sent one request, all alike.
        const std::size_t ticks = std::stoul(Caption("lblCounter")) - 1;
        ASSERT_TRUE(WaitFor([&] { return sim->Logged("rx").size() >= seen + ticks; }));
        const std::string wanted = WithCrc({1, 3, 0, 0, 0, static_cast<std::uint8_t>(*count)});
        for (std::size_t i = 0; i < ticks; ++i) {
            EXPECT_EQ(NextRequest(), wanted);
        }
        if (!x) {
            EXPECT_EQ(Text("txtDataLength"), "1");
        }
        EXPECT_EQ(messages.size(), shown);
    }

    // The read of row 2: no checks, and a box that gives no byte sends 0.
    void Read(const QString& box, const Number& x) {
        std::uint8_t station = 1, function = 3, reg = 7;
        if (box == "txtStationID") {
            station = x ? Fit(std::floor(*x)) : 0;
        } else if (box == "txtFunID") {
            function = x ? Fit(RoundHalfEven(*x)) : 0;
        } else {
            reg = x ? Fit(std::floor(*x + 2 + 5)) : 0;
        }
        Click("cmdREAD(2)");
        ExpectFrame(WithCrc({station, function, 0, reg, 0, 1}));
    }

    // The write of a row with the text in its value box or in the station box.
    void Write(int row, const QString& box, const Number& x) {
        const bool valueBox = box.startsWith("txtsetValue");
        const HostileRow& typed = GetParam();
        Written n = 1;  // the row's default text
        if (valueBox) {
            n = row == 0 ? typed.row0 : row == 2 ? typed.row2 : typed.row3;
        }
        Click(QStringLiteral("cmdSet(%1)").arg(row));
        if (!n) {
            ExpectMessage(msg::kValueWrong);
            return;
        }
        std::uint8_t station = 1;
        if (!valueBox) {
            if (!x || !(std::floor(*x) >= 0 && std::floor(*x) <= 255)) {
                ExpectMessage(msg::kStationFormat);
                return;
            }
            station = static_cast<std::uint8_t>(std::floor(*x));
        }
        ExpectFrame(
            WithCrc({station, 6, 0x0A, static_cast<std::uint8_t>(row + 5),
                     static_cast<std::uint8_t>(*n >> 8), static_cast<std::uint8_t>(*n & 0xFF)}));
    }

    void ChangeAddress(const QString& box, const Number& x) {
        Click("cmdChangeID");
        if (!x) {
            ExpectMessage(box == "txtSetID(0)" ? msg::kPresentAddressFormat
                                               : msg::kTargetAddressFormat);
            return;
        }
        double a = 1;
        double b = 1;
        (box == "txtSetID(0)" ? a : b) = std::floor(*x);
        if (!(a >= 1 && a <= 255) || !(b >= 1)) {
            ExpectMessage(msg::kAddressRange);
            return;
        }
        if (b > 35) {
            ExpectMessage(msg::kTargetAddressRange);
            return;
        }
        ExpectFrame(
            WithCrc({static_cast<std::uint8_t>(a), 6, 0x0B, 0, 0, static_cast<std::uint8_t>(b)}));
    }

    std::size_t seen = 0;   // requests in the simulator's log already checked
    std::size_t shown = 0;  // messages already checked
};

TEST_P(OperatorInputTest, EveryOperationGivesItsMessageOrAWellFormedFrame) {
    StartWithSim({"--address", "247"});
    const HostileRow& row = GetParam();
    const Number& x = row.number;

    struct Step {
        const char* name;
        QString box;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"query station", "txtStationID", [&] { Query("txtStationID", x); }},
        {"query function", "txtFunID", [&] { Query("txtFunID", x); }},
        {"query start", "txtStartID", [&] { Query("txtStartID", x); }},
        {"query length", "txtDataLength", [&] { Query("txtDataLength", x); }},
        {"poll tick length", "txtDataLength", [&] { PollTick(x); }},
        {"polling interval", "txtTimerSet", [&] { PollingStart(x); }},
        {"read station", "txtStationID", [&] { Read("txtStationID", x); }},
        {"read function", "txtFunID", [&] { Read("txtFunID", x); }},
        {"read start", "txtStartID", [&] { Read("txtStartID", x); }},
        {"write row 0", "txtsetValue(0)", [&] { Write(0, "txtsetValue(0)", x); }},
        {"write row 2", "txtsetValue(2)", [&] { Write(2, "txtsetValue(2)", x); }},
        {"write row 3", "txtsetValue(3)", [&] { Write(3, "txtsetValue(3)", x); }},
        {"write station", "txtStationID", [&] { Write(2, "txtStationID", x); }},
        {"change from", "txtSetID(0)", [&] { ChangeAddress("txtSetID(0)", x); }},
        {"change to", "txtSetID(1)", [&] { ChangeAddress("txtSetID(1)", x); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        RestoreDefaults();
        Type(step.box, row.text);
        step.run();
        if (HasFatalFailure()) {
            return;
        }
    }

    // The lists: a typed text selects no entry and runs no port selection.
    Type("Combo2", row.text);
    Type("Combo1", row.text);
    EXPECT_TRUE(tool().port().PortOpen());
    Click("cmdCom");
    EXPECT_EQ(messages.back().text, msg::kChoosePort);
    Pick("Combo1", kPort - 1);
    ASSERT_TRUE(tool().port().PortOpen());
    Click("cmdCom");
    EXPECT_EQ(messages.back().text, msg::kSaved);
    EXPECT_EQ(ReadFile(SettingsFile()), "4,4800\r\n") << "no baud entry picked: the first one";
    RestoreDefaults();
    Click("cmdREAD(7)");
    EXPECT_EQ(NextRequest(), WithCrc({1, 3, 0, 12, 0, 1}));
}

const QString kTenThousandNines(10000, '9');
const QString kZerosThenSeven = QString(9999, '0') + "7";

INSTANTIATE_TEST_SUITE_P(
    HostileTexts, OperatorInputTest,
    ::testing::Values(
        HostileRow{"Empty", "", std::nullopt}, HostileRow{"Blanks", "   ", std::nullopt},
        HostileRow{"BlanksAroundANumber", "  7  ", 7.0, std::nullopt, 7, 7},
        HostileRow{"HugeNumber", "99999999999999999999999", 99999999999999999999999.0},
        HostileRow{"HugeNegativeNumber", "-99999999999999999999", -99999999999999999999.0},
        HostileRow{"NaN", "nan", std::nullopt},
        HostileRow{"NegativeInfinity", "-inf", std::nullopt},
        HostileRow{"InfinityWord", "Infinity", std::nullopt},
        HostileRow{"Exponent", "2.5e1", 25.0, std::nullopt, 25, 25},
        HostileRow{"ExponentOfAThousand", "1e3", 1000.0, std::nullopt, 1000, 1000},
        HostileRow{"NegativeExponent", "9e-1", 0.9, 9000, 1, 1},
        HostileRow{"ExponentBeyondDouble", "1e999", std::nullopt},
        HostileRow{"TenThousandNines", kTenThousandNines, std::nullopt},
        HostileRow{"TenThousandCharactersWorthSeven", kZerosThenSeven, 7.0, std::nullopt, 7, 7},
        // Row 0: -5000 + 65536; rows 2 and 3: 65535.5, rounded to 65536, too large.
        HostileRow{"MinusOneHalf", "-0.5", -0.5, 0xEC78},
        HostileRow{"MinusOne", "-1", -1.0, 0xD8F0, 0xFFFF, 0xFFFF},
        // 0.20065 in single precision times 10000 is 2006.5001 (07 D7); in double precision
        // it would be 2006.4999 (07 D6).
        HostileRow{"SinglePrecisionProduct", "0.20065", 0.20065, 0x07D7, 0, 0},
        HostileRow{"FourIsFourteenInRow3", "4", 4.0, 40000, 4, 14},
        HostileRow{"FullWidthDigits", QStringLiteral("１２"), std::nullopt},
        HostileRow{"ArabicIndicDigits", QStringLiteral("٣٤"), std::nullopt},
        HostileRow{"Hexadecimal", "0x1F", std::nullopt},
        HostileRow{"ThousandsSeparator", "1,000", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::testing
