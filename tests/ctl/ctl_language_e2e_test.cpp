// kt7604ctl in the user's language, end to end: each kind of fault the simulator (or the
// machine) produces, said in Chinese under a Chinese locale and in English under any other,
// with the same exit status and the same JSON category; the CSV columns and JSON keys are the
// same in both.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"
#include "tests/e2e/logged_sim.h"
#include "tests/support/language_purity.h"

namespace kt7604::testing {
namespace {

// A fault case starts a simulator that misbehaves in one way, or none at all, puts its port in
// place of this mark and runs the same arguments under a Chinese locale, under three others, and
// twice more with JSON output. The exit status has to be the same in all six runs, while the
// message has to hold the fragment for its language. One simulator serves the six runs, so a
// simulated fault has to strike at each request, not just once. Separate tests cover the output
// tables, whose headers are translated only in text format, and the --lang option.
constexpr const char* kSim = "{sim}";  // in args: the simulator's port

// The two messages are fragments looked up with find, not whole lines. Several stop at an opening
// bracket or a colon, because what follows, such as the simulator's port, differs from run to run.
struct FaultCase {
    std::string name;
    std::vector<std::string> simOptions;  // no simulator when the first is "-"
    std::vector<std::string> args;
    int exitCode;
    std::string zh;  // what the Chinese message holds
    std::string en;  // what the English one holds
    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

// The arguments come in by value, so the shared case stays as it is. Only an argument equal to the
// whole mark is replaced; the cases without a simulator hold no mark, so their empty port goes
// nowhere.
std::vector<std::string> WithPort(std::vector<std::string> args, const std::string& port) {
    for (std::string& a : args) {
        if (a == kSim) {
            a = port;
        }
    }
    return args;
}

// The format option goes in front because it has to stand before the command word: -a 300 read
// becomes -f json -a 300 read.
std::vector<std::string> Json(std::vector<std::string> args) {
    args.insert(args.begin(), {"-f", "json"});
    return args;
}

class FaultInBothLanguages : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultInBothLanguages, SaidWhollyInTheLocalesLanguageWithTheSameStatus) {
    const FaultCase& c = GetParam();
    // A pointer lets the simulator be absent, and keeps it running until the last of the six runs
    // when there is one.
    std::unique_ptr<LoggedSim> sim;
    std::string port;
    // The empty list is tested first, since front() on an empty vector is undefined. An empty list
    // means a simulator with its default options, not the lack of one.
    if (c.simOptions.empty() || c.simOptions.front() != "-") {
        sim = std::make_unique<LoggedSim>(c.simOptions);
        ASSERT_TRUE(sim->ok());
        port = sim->path();
    }
    const std::vector<std::string> args = WithPort(c.args, port);

    const CommandResult zh = RunCtlUnder("zh_CN.UTF-8", args);
    EXPECT_EQ(zh.exitCode, c.exitCode) << zh.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The Chinese prefix ends in a full-width colon without a space, the English one in a plain
    // colon and a space.
    EXPECT_EQ(zh.err.rfind("kt7604ctl：", 0), 0u) << zh.err;
    EXPECT_NE(zh.err.find(c.zh), std::string::npos) << zh.err;

    for (const char* locale : {"C", "en_US.UTF-8", "POSIX"}) {
        const CommandResult en = RunCtlUnder(locale, args);
        EXPECT_EQ(en.exitCode, c.exitCode) << locale << ": " << en.err;
        EXPECT_EQ(en.err.rfind("kt7604ctl: ", 0), 0u) << locale << ": " << en.err;
        EXPECT_NE(en.err.find(c.en), std::string::npos) << locale << ": " << en.err;
        // Only the English side is checked for foreign text, as a Chinese message may rightly hold
        // Latin letters, such as a device path or hex bytes.
        EXPECT_FALSE(language_purity::HoldsChinese(en.err)) << locale << ": " << en.err;
    }

    // JSON: the same category and keys; only the message's language differs.
    const CommandResult zhJson = RunCtlUnder("zh_CN.UTF-8", Json(args));
    const CommandResult enJson = RunCtlUnder("C", Json(args));
    // These stop the test before the parsing below, which would throw on output that holds no
    // error object.
    ASSERT_EQ(zhJson.exitCode, c.exitCode);
    ASSERT_EQ(enJson.exitCode, c.exitCode);
    // The search runs from the end, so earlier lines on stderr do no harm. The object must come
    // last, though, because parse refuses text after it.
    const std::string zhLast = zhJson.err.substr(zhJson.err.rfind("{\"error\""));
    const std::string enLast = enJson.err.substr(enJson.err.rfind("{\"error\""));
    // The plain auto copies the error object out of the parsed document, which is a temporary gone
    // at the end of the statement.
    const auto zhError = nlohmann::json::parse(zhLast)["error"];
    const auto enError = nlohmann::json::parse(enLast)["error"];
    EXPECT_EQ(zhError["category"], enError["category"]);
    EXPECT_EQ(zhError.size(), enError.size());
    EXPECT_NE(zhError["message"].get<std::string>().find(c.zh), std::string::npos) << zhLast;
    EXPECT_NE(enError["message"].get<std::string>().find(c.en), std::string::npos) << enLast;
}

// The expected numbers follow from the reply to a five-register read: station, function and byte
// count, then 5 x 2 = 10 data bytes (the 0A in the fragments) and 2 check bytes, 15 in all, of
// which the cut reply delivers 7. With -r 0 the request goes out once, so a single spoilt reply
// decides the outcome. The names end up as test names, so they must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultInBothLanguages,
    ::testing::Values(
        FaultCase{"Timeout",
                  {"--drop-every", "1"},
                  {"-p", kSim, "-r", "0", "-t", "100", "read"},
                  75,
                  "站号 1 无应答（",
                  "station 1: no reply ("},
        FaultCase{"CheckCode",
                  {"--bad-crc-every", "1"},
                  {"-p", kSim, "-r", "0", "read"},
                  76,
                  "站号 1 应答错误：校验码错误（收到 01 03 0A",
                  "station 1: bad reply: check code wrong (received 01 03 0A"},
        FaultCase{"AnotherStation",
                  {"--wrong-station-every", "1"},
                  {"-p", kSim, "-r", "0", "read"},
                  76,
                  "站号 1 应答错误：站号不符（收到 02 03",
                  "station 1: bad reply: another station (received 02 03"},
        FaultCase{"CutReply",
                  {"--short-every", "1"},
                  {"-p", kSim, "-r", "0", "-t", "100", "read"},
                  76,
                  "长度 7，应为 15",
                  "length 7 of 15"},
        FaultCase{"GatewayException",
                  {"--listen", "tcp://127.0.0.1:0", "--absent-unit-exception"},
                  {"-p", kSim, "-a", "9", "read"},
                  69,
                  "站号 9 异常应答，异常码 0B：网关目标设备无响应",
                  "station 9: exception reply, code 0B: gateway target device failed to respond"},
        FaultCase{"NoStationAnswers",
                  {"--address", "5"},
                  {"-p", kSim, "-t", "20", "scan", "--first", "1", "--last", "3"},
                  75,
                  "站号 1..3 均无应答（",
                  "no station of 1..3 answered ("},
        FaultCase{"AddressTaken",
                  {"--address", "1-2"},
                  {"-p", kSim, "-a", "1", "address", "set", "2"},
                  65,
                  "站号 2 已有站点应答，未发送改址请求",
                  "a station answers at 2: no address change was sent"},
        FaultCase{"NoSuchDevice",
                  {"-"},
                  {"-p", "/dev/kt7604-no-such-port", "read"},
                  74,
                  "无法打开串口 /dev/kt7604-no-such-port：设备不存在；",
                  "cannot open serial port /dev/kt7604-no-such-port: no such device; "},
        FaultCase{"StationOutOfRange",
                  {"-"},
                  {"-a", "300", "read"},
                  64,
                  "站号应为 1..247，“300”不在其中；用 --help 查看用法",
                  "the station should be 1..247, and \"300\" is not; see --help for usage"},
        FaultCase{"ValueTheRowRefuses",
                  {"-"},
                  {"param", "set", "3", "2000"},
                  64,
                  "第 3 行（光照度误差校正）的值应在 1..1000 之内，未发送任何请求",
                  "the value of row 3 (illuminance correction) should lie within 1..1000; "
                  "nothing was sent"},
        FaultCase{"UnreadableParameterFile",
                  {"-"},
                  {"-p", "/dev/null", "param", "load", "/kt7604-no-such-dir/rows.json"},
                  64,
                  "无法读取参数文件 /kt7604-no-such-dir/rows.json：",
                  "cannot read parameter file /kt7604-no-such-dir/rows.json: "}),
    [](const auto& info) { return info.param.name; });

// The tables' own words change with the language; their columns and keys do not.
TEST(OutputInBothLanguages, TextHeadersFollowTheLanguageCsvAndJsonDoNot) {
    // The JSON comparison at the end covers values as well as keys, so both runs have to read the
    // same measurements.
    LoggedSim sim({"--measurements", "500,600,22,45,1013"});
    ASSERT_TRUE(sim.ok());
    const CommandResult zhText = RunCtlUnder("zh_CN.UTF-8", {"-p", sim.path(), "read"});
    const CommandResult enText = RunCtlUnder("C", {"-p", sim.path(), "read"});
    ASSERT_EQ(zhText.exitCode, 0) << zhText.err;
    ASSERT_EQ(enText.exitCode, 0) << enText.err;
    EXPECT_EQ(zhText.out.rfind("时间", 0), 0u) << zhText.out;
    EXPECT_NE(zhText.out.find("光照度(lux)"), std::string::npos) << zhText.out;
    EXPECT_EQ(enText.out.rfind("time", 0), 0u) << enText.out;
    EXPECT_NE(enText.out.find("illuminance(lux)"), std::string::npos) << enText.out;
    EXPECT_FALSE(language_purity::HoldsChinese(enText.out)) << enText.out;

    for (const char* format : {"csv", "json"}) {
        const CommandResult zh =
            RunCtlUnder("zh_CN.UTF-8", {"-p", sim.path(), "-f", format, "read"});
        const CommandResult en = RunCtlUnder("C", {"-p", sim.path(), "-f", format, "read"});
        ASSERT_EQ(zh.exitCode, 0);
        ASSERT_EQ(en.exitCode, 0);
        if (std::string(format) == "csv") {
            // Only the header line is compared; the rows below it come from two separate reads.
            EXPECT_EQ(zh.out.substr(0, zh.out.find('\n')), en.out.substr(0, en.out.find('\n')));
        } else {
            // An ordered_json object keeps its keys in the order of the text and compares them in
            // that order, so a different key order would fail too.
            auto zhKeys = nlohmann::ordered_json::parse(zh.out);
            auto enKeys = nlohmann::ordered_json::parse(en.out);
            // The two reads happen at different moments, so their times may differ; the rest must
            // match.
            zhKeys.erase("time");
            enKeys.erase("time");
            EXPECT_EQ(zhKeys, enKeys);
        }
    }
}

// --lang wins over the locale both ways, and a word that names no language is a usage error.
TEST(OutputInBothLanguages, TheLangOptionOverridesTheLocale) {
    // No port is given: station 0 lies below 1..247 and is refused as a usage error before one is
    // needed. The message names the long option although -a was typed.
    const CommandResult en = RunCtlUnder("zh_CN.UTF-8", {"--lang", "en", "-a", "0", "read"});
    EXPECT_EQ(en.exitCode, 64);
    EXPECT_NE(en.err.find("kt7604ctl: --station: the station should be 1..247"), std::string::npos)
        << en.err;
    // The option is also taken after another option and joined to its value by an equals sign.
    const CommandResult zh = RunCtlUnder("C", {"-a", "0", "--lang=zh", "read"});
    EXPECT_EQ(zh.exitCode, 64);
    EXPECT_NE(zh.err.find("kt7604ctl：--station：站号应为 1..247"), std::string::npos) << zh.err;
    // With no usable language chosen, the complaint itself follows the locale, here English.
    const CommandResult bad = RunCtlUnder("C", {"--lang", "fr", "read"});
    EXPECT_EQ(bad.exitCode, 64);
    EXPECT_NE(bad.err.find("--lang: the language should be zh or en, and \"fr\" is not"),
              std::string::npos)
        << bad.err;
}

}  // namespace
}  // namespace kt7604::testing
