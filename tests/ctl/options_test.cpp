// kt7604ctl's command line: what each command line runs with, and what is a usage error.

#include "ctl/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/ctl/speaking.h"
#include "tests/support/language_purity.h"

namespace kt7604::ctl {
namespace {

// Runs tables of command lines through ParseCommandLine and examines the ParseOutcome it returns.
// An accepted line must yield Options, which the row's own check then inspects; a refused line
// must yield none, with the usage status and a message holding given words. Help is a third case,
// with no Options but status 0 and its text in out. The spoken language is shared state: tests
// expect Chinese unless they construct SpeakingIn, which must happen before parsing because the
// messages are built there.
struct Accepted {
    std::string name;
    // The arguments without the program's name, so the first element is already an option or a
    // command.
    std::vector<std::string> args;
    // Called only once the parse has succeeded, so it may read the options without testing for
    // them.
    std::function<void(const Options&)> check;
    friend void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }
};

// Each check looks only at the fields its row is about, so a change to another field goes
// unnoticed by that row. The registerValue rows show the scaling: parameter row 0 is multiplied by
// 10000, so "1.2345" gives 12345 and "0.2001" gives 2001, while rows 2 and 4 are taken as whole
// numbers, so "010" gives 10 and "15.0" gives 15.
const std::vector<Accepted> kAccepted = {
    {"ReadWithDefaults",
     {"read"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::Read);
         EXPECT_EQ(o.station, 1);
         // These are optional and stay empty when not typed, so later code can tell an omitted
         // option from a given one. The station differs: it has the default 1.
         EXPECT_FALSE(o.port);
         EXPECT_FALSE(o.baud);
         EXPECT_FALSE(o.timeoutMs);
         EXPECT_FALSE(o.retries);
         EXPECT_FALSE(o.connectTimeoutMs);
         EXPECT_EQ(o.format, Format::Text);
     }},
    {"GlobalOptions",
     {"--port", "COM4", "--baud", "19200", "--station", "247", "--timeout", "250", "--retries", "3",
      "--format", "json", "read"},
     [](const Options& o) {
         EXPECT_EQ(o.port, "COM4");
         EXPECT_EQ(o.baud, 19200);
         EXPECT_EQ(o.station, 247);
         EXPECT_EQ(o.timeoutMs, 250);
         EXPECT_EQ(o.retries, 3);
         EXPECT_EQ(o.format, Format::Json);
     }},
    {"ConnectTimeout",
     {"--connect-timeout", "250", "-p", "tcp://127.0.0.1", "read"},
     [](const Options& o) {
         EXPECT_EQ(o.connectTimeoutMs, 250);
         EXPECT_EQ(o.command, Command::Read);
     }},
    {"ConnectTimeoutLeast",
     {"--connect-timeout", "10", "read"},
     [](const Options& o) { EXPECT_EQ(o.connectTimeoutMs, 10); }},
    {"ConnectTimeoutMost",
     {"read", "--connect-timeout", "600000"},
     [](const Options& o) { EXPECT_EQ(o.connectTimeoutMs, 600000); }},
    {"ZeroPaddedConnectTimeoutIsDecimal",
     {"--connect-timeout", "0100", "read"},
     [](const Options& o) { EXPECT_EQ(o.connectTimeoutMs, 100); }},
    {"PollDefaults",
     {"poll"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::Poll);
         // The interval has a default, but the count stays empty when omitted; it can't be
         // mistaken for 0, which is itself refused as a count.
         EXPECT_EQ(o.intervalMs, 1000);
         EXPECT_FALSE(o.count);
     }},
    {"PollBackToBack",
     {"-f", "csv", "poll", "--interval", "0", "--count", "5"},
     [](const Options& o) {
         EXPECT_EQ(o.format, Format::Csv);
         // Zero is the lowest interval allowed; a negative one is refused in kRefused.
         EXPECT_EQ(o.intervalMs, 0);
         EXPECT_EQ(o.count, 5);
     }},
    {"Monitor",
     {"monitor", "-n", "2"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::Monitor);
         EXPECT_EQ(o.count, 2);
     }},
    {"ParamGetAll",
     {"param", "get"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::ParamGet);
         // An empty row means that none was named. It must not collapse into 0, which is a valid
         // row.
         EXPECT_FALSE(o.row);
     }},
    {"ParamSetKeepsTheTypedText",
     {"param", "set", "0", " 1.2345e0"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::ParamSet);
         EXPECT_EQ(o.row, 0);
         // The text is kept exactly as typed, with its leading space and exponent, next to the
         // converted number.
         EXPECT_EQ(o.value, " 1.2345e0");
     }},
    {"AddressSet",
     {"address", "set", "35"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::AddressSet);
         // The new address has its own field and does not overwrite the station the command is
         // sent to.
         EXPECT_EQ(o.newAddress, 35);
     }},
    {"ScanDefaults",
     {"scan"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::Scan);
         // With no bounds given, the scan covers the same range that --station accepts, 1 to 247.
         EXPECT_EQ(o.first, 1);
         EXPECT_EQ(o.last, 247);
     }},
    {"ScanOneStation",
     {"scan", "--first", "9", "--last", "9"},
     [](const Options& o) { EXPECT_EQ(o.first, o.last); }},
    // Zero-padded numbers from a commissioning sheet are decimal, never octal.
    {"ZeroPaddedStationIsDecimal",
     {"--station", "010", "read"},
     [](const Options& o) { EXPECT_EQ(o.station, 10); }},
    {"ZeroPaddedNewAddressIsDecimal",
     {"address", "set", "010"},
     [](const Options& o) { EXPECT_EQ(o.newAddress, 10); }},
    {"ZeroPaddedRowIsDecimal",
     {"param", "get", "07"},
     [](const Options& o) { EXPECT_EQ(o.row, 7); }},
    {"ZeroPaddedTimesAndCountsAreDecimal",
     {"-t", "0100", "-r", "010", "-b", "09600", "poll", "-i", "0050", "-n", "010"},
     [](const Options& o) {
         // Read as octal, 0100 would be 64, 010 would be 8 and 0050 would be 40. All of these are
         // within range, so the mistake would pass without an error; 09600 is not an octal number
         // at all.
         EXPECT_EQ(o.timeoutMs, 100);
         EXPECT_EQ(o.retries, 10);
         EXPECT_EQ(o.baud, 9600);
         EXPECT_EQ(o.intervalMs, 50);
         EXPECT_EQ(o.count, 10);
     }},
    {"ZeroPaddedScanRange",
     {"scan", "--first", "010", "--last", "020"},
     [](const Options& o) {
         // As octal this would be 8 to 16, still a valid range, so only these exact values reveal
         // a wrong base.
         EXPECT_EQ(o.first, 10);
         EXPECT_EQ(o.last, 20);
     }},
    {"ParamSetCarriesTheRegisterValue",
     {"param", "set", "0", "1.2345"},
     [](const Options& o) { EXPECT_EQ(o.registerValue, 12345); }},
    {"ParamSetRowZeroKeepsFourDecimals",
     {"param", "set", "0", "0.2001"},
     [](const Options& o) { EXPECT_EQ(o.registerValue, 2001); }},
    {"ParamSetWholeNumberWithPointZero",
     {"param", "set", "4", "15.0"},
     [](const Options& o) { EXPECT_EQ(o.registerValue, 15); }},
    {"ParamSetZeroPaddedValueIsDecimal",
     {"param", "set", "2", "010"},
     [](const Options& o) { EXPECT_EQ(o.registerValue, 10); }},
    {"AddressSetForced",
     {"address", "set", "--force", "12"},
     [](const Options& o) {
         // The flag stands between the subcommand and its number, and the number must still land
         // in newAddress.
         EXPECT_TRUE(o.force);
         EXPECT_EQ(o.newAddress, 12);
     }},
    {"ParamSave",
     {"param", "save", "hall.json"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::ParamSave);
         EXPECT_EQ(o.file, "hall.json");
     }},
    {"ParamLoadDryRun",
     {"-a", "2", "param", "load", "--dry-run", "hall.json"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::ParamLoad);
         // A flag ahead of the file name must not swallow it as a value.
         EXPECT_TRUE(o.dryRun);
         EXPECT_EQ(o.file, "hall.json");
         EXPECT_EQ(o.station, 2);
     }},
    {"ParamLoadWrites",
     {"param", "load", "hall.json"},
     [](const Options& o) { EXPECT_FALSE(o.dryRun); }},
    {"AddressSetChecksByDefault",
     {"address", "set", "12"},
     [](const Options& o) { EXPECT_FALSE(o.force); }},
    {"LanguageOption",
     {"--lang", "en", "param", "get", "3"},
     [](const Options& o) {
         // Only the parse is checked here: --lang has to take "en" as its value, so that "param"
         // is still found as the command.
         EXPECT_EQ(o.command, Command::ParamGet);
         EXPECT_EQ(o.row, 3);
     }},
    {"LanguageOptionJoinedAfterTheCommand",
     {"scan", "--lang=zh"},
     [](const Options& o) { EXPECT_EQ(o.command, Command::Scan); }},
    // Each command with options of its own gets its own, not another's of the same name.
    {"DoctorCountAtItsBound",
     {"-a", "1-8", "doctor", "-n", "100000"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::Doctor);
         EXPECT_EQ(o.count, 100000);
         // A range includes both ends, so 1-8 is eight stations.
         EXPECT_EQ(o.stations.size(), 8U);
     }},
    {"MonitorCountBeyondDoctors",
     {"monitor", "--count", "100001"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::Monitor);
         // One more than doctor allows. The same number is refused for doctor in kRefused, which
         // proves that the two --count options keep separate limits.
         EXPECT_EQ(o.count, 100001);
     }},
    {"FindAll", {"find", "--all"}, [](const Options& o) { EXPECT_TRUE(o.findAll); }},
    {"ParamLoadFrom",
     {"-a", "2-3", "param", "load", "--from=4", "hall.json"},
     [](const Options& o) {
         EXPECT_EQ(o.command, Command::ParamLoad);
         // The source station is held apart from the targets given by -a; here 4 lies outside 2-3
         // and is still accepted.
         EXPECT_EQ(o.from, 4);
         EXPECT_FALSE(o.dryRun);
     }},
    {"JoinedValues",
     {"-t250", "--port=COM4", "-fcsv", "read"},
     [](const Options& o) {
         // A short option may have its value attached without a space, and a long one may be
         // joined by an equals sign.
         EXPECT_EQ(o.timeoutMs, 250);
         EXPECT_EQ(o.port, "COM4");
         EXPECT_EQ(o.format, Format::Csv);
     }},
    {"FileNamedLikeACommand",
     {"param", "save", "read"},
     [](const Options& o) {
         // Once save is waiting for its file, a word that is also a command name is taken as the
         // file. Two commands in a row, as in "read scan", are refused instead.
         EXPECT_EQ(o.command, Command::ParamSave);
         EXPECT_EQ(o.file, "read");
     }},
};

class AcceptedCommandLine : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedCommandLine, Runs) {
    const ParseOutcome p = ParseCommandLine(GetParam().args);
    // ASSERT, not EXPECT: it leaves the test here on failure, so the next line never dereferences
    // an empty optional. The parser's message is printed to show why the line was refused.
    ASSERT_TRUE(p.options) << p.error;
    GetParam().check(*p.options);
}

// Row names become part of the test names, so they must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Options, AcceptedCommandLine, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return info.param.name; });

struct Refused {
    std::string name;
    std::vector<std::string> args;
    // These words are Chinese or language-neutral and are used by the Chinese test alone. A row
    // that leaves them out checks just the refusal, the status and the help hint.
    std::vector<std::string> says = {};  // what the message must hold besides the help hint
    friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }
};

// Values sit right beside the limits accepted above: connect timeouts 9 and 600001 fail where 10
// and 600000 pass. Prefixed numbers are refused, not converted, since 0x10 would be 16 and quietly
// address another valid station. A near miss such as "scna" is answered with the closest command,
// and "frobnicate", close to none, with the full list. OptionTwice mixes -t and --timeout because
// both spellings are one option.
const std::vector<Refused> kRefused = {
    {"NoCommand", {}},
    {"UnknownCommand", {"reed"}},
    {"StationZero", {"-a", "0", "read"}},
    {"StationAboveTheRange", {"-a", "248", "read"}},
    {"StationNotANumber", {"-a", "one", "read"}},
    {"BaudNotStandard", {"-b", "9601", "read"}},
    {"FormatUnknown", {"-f", "xml", "read"}},
    {"TimeoutZero", {"-t", "0", "read"}},
    {"RetriesNegative", {"-r", "-1", "read"}},
    {"ParamRowEight", {"param", "get", "8"}},
    {"ParamSetWithoutValue", {"param", "set", "1"}},
    {"ParamWithoutGetOrSet", {"param"}},
    {"AddressSetZero", {"address", "set", "0"}},
    {"AddressSetAboveTheRange", {"address", "set", "248"}},
    {"ScanFirstAfterLast", {"scan", "--first", "10", "--last", "9"}},
    {"IntervalNegative", {"poll", "-i", "-5"}},
    {"CountZero", {"poll", "-n", "0"}},
    {"TwoCommands", {"read", "scan"}},
    {"ParamLoadWithoutFile", {"param", "load"}},
    {"ParamSaveWithoutFile", {"param", "save"}},
    {"HexStation", {"--station", "0x10", "read"}, {"--station", "0x10", "十进制", "1..247"}},
    {"OctalPrefixAddress", {"address", "set", "0o10"}, {"NEW", "0o10", "十进制", "1..247"}},
    {"HexRow", {"param", "get", "0x1"}, {"ROW", "十进制", "0..7"}},
    {"HexTimeout", {"-t", "0x64", "read"}, {"--timeout", "1..60000"}},
    {"HexConnectTimeout",
     {"--connect-timeout", "0x64", "read"},
     {"--connect-timeout", "十进制", "10..600000"}},
    {"ConnectTimeoutBelowTheRange",
     {"--connect-timeout", "9", "read"},
     {"--connect-timeout", "连接超时应为 10..600000", "“9”"}},
    {"ConnectTimeoutAboveTheRange",
     {"--connect-timeout", "600001", "read"},
     {"--connect-timeout", "10..600000", "600001"}},
    {"FractionalConnectTimeout", {"--connect-timeout", "2.5", "read"}, {"--connect-timeout"}},
    {"ConnectTimeoutWithoutValue", {"read", "--connect-timeout"}},
    {"MisspelledCommandAfterConnectTimeout",
     {"--connect-timeout", "500", "raed"},
     {"未知命令“raed”", "read"}},
    {"HexRetries", {"-r", "0x1", "read"}, {"--retries", "0..100"}},
    {"HexInterval", {"poll", "-i", "0x10"}, {"--interval", "十进制"}},
    {"HexCount", {"poll", "-n", "0x10"}, {"--count", "十进制"}},
    {"BinaryScanFirst", {"scan", "--first", "0b1"}, {"--first", "十进制"}},
    {"HexBaud", {"-b", "0x2580", "read"}, {"--baud", "9600"}},
    {"ZeroPaddedRowOutOfRange", {"param", "get", "010"}, {"ROW", "0..7", "010"}},
    {"FractionalStation", {"--station", "1.5", "read"}, {"--station", "十进制"}},
    {"FractionalTimeout", {"-t", "250.5", "read"}, {"--timeout"}},
    {"AddressOutOfRangeNamesTheRange", {"address", "set", "248"}, {"新地址应为 1..247", "248"}},
    {"StationOutOfRangeNamesTheRange", {"-a", "300", "read"}, {"--station", "站号应为 1..247"}},
    {"FormatOutsideTheSetListsTheSet",
     {"-f", "xml", "read"},
     {"--format", "text、csv 或 json", "xml"}},
    {"BaudOutsideTheSetListsTheSet", {"-b", "9601", "read"}, {"--baud", "4800、9600", "9601"}},
    {"MisspelledCommandNamesTheNearest", {"reed"}, {"未知命令“reed”", "read"}},
    {"MisspelledCommandAfterOptions", {"-p", "COM4", "-a", "3", "scna"}, {"“scna”", "scan"}},
    {"MisspelledSubcommandNamesTheNearest", {"param", "sett", "1", "2"}, {"“sett”", "set"}},
    {"FarFromEveryCommandListsThem",
     {"frobnicate"},
     {"未知命令“frobnicate”", "read、poll、monitor、param、address、scan、find 或 doctor"}},
    {"LanguageUnknown", {"--lang", "fr", "read"}, {"--lang", "zh 或 en", "“fr”"}},
    {"LanguageWithoutValue", {"read", "--lang"}, {"--lang"}},
    {"DoctorCountAboveItsBound", {"doctor", "-n", "100001"}, {"--count", "1..100000"}},
    {"OptionOfAnotherCommand", {"read", "--all"}, {"--all"}},
    {"OptionTwice", {"read", "-t", "100", "--timeout=200"}, {"--timeout"}},
    {"SecondCommandAfterTheFirstsValue", {"address", "set", "5", "get"}, {"get"}},
};

// Looks for each word anywhere in the message, in any order, and goes on after a miss so that one
// run reports all the missing words. An empty list passes.
void ExpectSays(const std::string& message, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        EXPECT_NE(message.find(word), std::string::npos) << word << " in " << message;
    }
}

class RefusedCommandLine : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedCommandLine, IsAUsageErrorInChinese) {
    const ParseOutcome p = ParseCommandLine(GetParam().args);
    // Empty options alone don't mean an error, since help leaves them empty too; the exit status
    // tells the two apart.
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.exitCode, kExitUsage);
    EXPECT_NE(p.error.find("用 --help 查看用法"), std::string::npos) << p.error;
    ExpectSays(p.error, GetParam().says);
}

// The same refusal in English: the same status, and not a character of Chinese in it.
TEST_P(RefusedCommandLine, IsAUsageErrorInEnglishAlike) {
    // Has to come before the parse, which writes the message in the language spoken at that
    // moment.
    const testing::SpeakingIn english(Language::English);
    const ParseOutcome p = ParseCommandLine(GetParam().args);
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.exitCode, kExitUsage);
    EXPECT_NE(p.error.find("; see --help for usage"), std::string::npos) << p.error;
    // The message may quote what was typed, so the arguments in kRefused must stay free of Chinese
    // for this to hold.
    EXPECT_FALSE(testing::language_purity::HoldsChinese(p.error)) << p.error;
}

struct RefusedValue {
    std::string name;
    std::vector<std::string> args;
    // Has no default, unlike the list in Refused, because each of these rows is expected to name
    // what the parameter allows.
    std::vector<std::string> says;
    friend void PrintTo(const RefusedValue& c, std::ostream* os) { *os << c.name; }
};

// A value the row refuses stops at the command line, with the row's range and the promise
// that nothing went out; the program ends there before it opens the port.
class RefusedParameterValue : public ::testing::TestWithParam<RefusedValue> {};

TEST_P(RefusedParameterValue, IsAUsageErrorThatNamesTheRow) {
    const ParseOutcome p = ParseCommandLine(GetParam().args);
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.exitCode, kExitUsage);
    // This promise stands in for the help hint that the other refusals are checked for.
    EXPECT_NE(p.error.find("未发送任何请求"), std::string::npos) << p.error;
    ExpectSays(p.error, GetParam().says);
}

// 1.5 lies within 1..1000 and is refused only for not being whole. Row 0 takes at most four
// decimals, so 1.23456 is refused instead of rounded, although it lies within 0.2..5. The "--"
// makes -1 a value; the refusal must therefore be about the range of row 2, not about an unknown
// option.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedParameterValue,
    ::testing::Values(
        RefusedValue{
            "FractionForACorrection", {"param", "set", "4", "1.5"}, {"第 4 行", "1..1000", "整数"}},
        RefusedValue{
            "FractionForTheMode", {"param", "set", "1", "1.4"}, {"第 1 行", "1..2", "整数"}},
        RefusedValue{"FractionForTheInterval", {"param", "set", "2", "2.5"}, {"1..50000", "整数"}},
        RefusedValue{"ScaledRowOutOfRange", {"param", "set", "0", "9"}, {"第 0 行", "0.2..5"}},
        RefusedValue{
            "ScaledRowFifthDecimal", {"param", "set", "0", "1.23456"}, {"第 0 行", "四位小数"}},
        RefusedValue{"HexValue", {"param", "set", "2", "0x10"}, {"不是数字"}},
        RefusedValue{"NegativeValueAfterTheOptions",
                     {"param", "set", "2", "--", "-1"},
                     {"第 2 行", "1..50000"}}),
    [](const auto& info) { return info.param.name; });

// Runs the table through both RefusedCommandLine tests, so a new row is checked in Chinese and in
// English.
INSTANTIATE_TEST_SUITE_P(Options, RefusedCommandLine, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return info.param.name; });

TEST(CommandLineHelp, InEnglishHoldsNoChineseAndTheSameFacts) {
    const testing::SpeakingIn english(Language::English);
    // Covers the program, single commands and nested subcommands, since each level prints a help
    // text of its own.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"poll", "--help"},
                                               {"param", "--help"},
                                               {"param", "load", "--help"},
                                               {"address", "set", "--help"},
                                               {"scan", "--help"}}) {
        const ParseOutcome p = ParseCommandLine(args);
        EXPECT_EQ(p.exitCode, 0);
        EXPECT_FALSE(testing::language_purity::HoldsChinese(p.out)) << p.out;
        EXPECT_NE(p.out.find("Usage"), std::string::npos) << p.out;
    }
    // Still in English, because the SpeakingIn object lives until the end of the test.
    const ParseOutcome p = ParseCommandLine({"--help"});
    // The spaces around the exit statuses keep 64 from matching inside a longer number. They also
    // mean that each status needs a space on both sides in the printed text.
    for (const char* word : {"read",
                             "poll",
                             "monitor",
                             "param",
                             "address",
                             "scan",
                             "Exit status",
                             " 64 ",
                             " 65 ",
                             " 69 ",
                             " 74 ",
                             " 75 ",
                             " 76 ",
                             " 78 ",
                             "timeout is 500 ms",
                             "dialout",
                             "--connect-timeout",
                             "at most 3000 ms",
                             "--lang",
                             "LC_MESSAGES"}) {
        EXPECT_NE(p.out.find(word), std::string::npos) << word;
    }
}

// A command's help is the whole program's: its labels in the language spoken, and the footer.
TEST(CommandLineHelp, OfEachCommandIsInChineseWithTheFooter) {
    // Includes help asked for by -h and after a global option, which must not change the outcome.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"read", "--help"},
                                               {"-p", "COM4", "poll", "-h"},
                                               {"param", "get", "--help"},
                                               {"doctor", "--help"}}) {
        const ParseOutcome p = ParseCommandLine(args);
        EXPECT_EQ(p.exitCode, 0);
        // Help yields no options, so a caller has nothing to run and can print the text and leave
        // with status 0.
        EXPECT_FALSE(p.options);
        EXPECT_NE(p.out.find("用法"), std::string::npos) << p.out;
        EXPECT_EQ(p.out.find("Usage"), std::string::npos) << p.out;
        // This sentence belongs to the footer, so finding it shows that a subcommand's help
        // carries the footer too.
        EXPECT_NE(p.out.find("超时默认 500 ms"), std::string::npos) << p.out;
    }
}

TEST(CommandLineHelp, NamesEveryCommandAndExitStatusAndTheTimeout) {
    const ParseOutcome p = ParseCommandLine({"--help"});
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.exitCode, 0);
    // The Chinese counterpart of the word list in the English test; a fact added to the help text
    // should be added to both lists.
    for (const char* word : {"read",           "poll",
                             "monitor",        "param",
                             "address",        "scan",
                             "用法",           "退出状态",
                             " 64 ",           " 65 ",
                             " 69 ",           " 74 ",
                             " 75 ",           " 76 ",
                             " 78 ",           "超时默认 500 ms",
                             "dialout",        "--connect-timeout",
                             "最多等 3000 ms", "find",
                             "doctor",         "-a 1-8 read",
                             "-a 1-8 doctor"}) {
        EXPECT_NE(p.out.find(word), std::string::npos) << word;
    }
    // CLI11's own labels are in Chinese too.
    for (const char* english : {"Usage", "OPTIONS", "SUBCOMMAND", "REQUIRED", "TEXT", "INT"}) {
        // The search is case-sensitive and matches parts of words, so an upper-case word such as
        // POINT anywhere in the Chinese help would fail on INT.
        EXPECT_EQ(p.out.find(english), std::string::npos) << english;
    }
}

}  // namespace
}  // namespace kt7604::ctl
