/*
 * Checks how the simulator's command line becomes a set of options. Each test hands a list of
 * words, without a program name, to ParseOptions through the Parse helper and looks at the filled
 * options or at the error text. An accepted line yields options, a refused one yields none and a
 * message. Refusals are matched by a fragment of that message, so the rest of its wording may
 * change. Station lists that are accepted run as a parameterised suite, because two lists and the
 * single address must agree for each spelling.
 */
#include "sim/sim_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt7604::sim {
namespace {

using std::chrono::milliseconds;

// The words are views, not copies, so whatever they point to must outlive the call. String
// literals do, which is why the case tables below can hold views as well.
OptionsParse Parse(const std::vector<std::string_view>& args) {
    return ParseOptions(args);
}

TEST(SimOptions, NoArgumentsServeAPseudoTerminalAtStation1WithoutFaults) {
    const OptionsParse p = Parse({});
    // ASSERT rather than EXPECT: the lines below dereference the optional, which is undefined when
    // it is empty.
    ASSERT_TRUE(p.options.has_value()) << p.error;
    EXPECT_TRUE(p.options->device.empty());
    EXPECT_TRUE(p.options->link.empty());
    EXPECT_TRUE(p.options->state.empty());
    EXPECT_EQ(p.options->baud, 9600);
    EXPECT_EQ(p.options->address, 1);
    // Compared with a default-built FaultOptions, so the parser is expected to leave the struct's
    // own defaults alone when no fault option is given.
    EXPECT_EQ(p.options->faults, FaultOptions{});
    // Empty means that no readings were given, which differs from a reading of 0: the next test
    // passes 0 as an ordinary value.
    EXPECT_FALSE(p.options->measurements.has_value());
    EXPECT_FALSE(p.options->log);
}

TEST(SimOptions, EveryOptionReachesItsField) {
    // Each number on this line appears only once, so a value stored in a neighbouring field fails
    // its check. --device is missing because the parser refuses it together with --link; it gets a
    // line of its own further down.
    const OptionsParse p = Parse({"--link",
                                  "/tmp/kt",
                                  "--state",
                                  "s.state",
                                  "--baud",
                                  "19200",
                                  "--address",
                                  "247",
                                  "--drop-every",
                                  "2",
                                  "--bad-crc-every",
                                  "3",
                                  "--short-every",
                                  "4",
                                  "--split-every",
                                  "5",
                                  "--split-gap-ms",
                                  "30",
                                  "--delay-ms",
                                  "7",
                                  "--stray-every",
                                  "6",
                                  "--measurements",
                                  "0,600,22,45,65535",
                                  "--wrong-station-every",
                                  "8",
                                  "--fault-pushes",
                                  "--paced",
                                  "--log"});
    ASSERT_TRUE(p.options.has_value()) << p.error;
    const SimOptions& o = *p.options;
    EXPECT_EQ(o.link, "/tmp/kt");
    EXPECT_EQ(o.state, "s.state");
    EXPECT_EQ(o.baud, 19200);
    EXPECT_EQ(o.address, 247);
    EXPECT_EQ(o.faults.dropEvery, 2U);
    EXPECT_EQ(o.faults.badCrcEvery, 3U);
    EXPECT_EQ(o.faults.shortEvery, 4U);
    EXPECT_EQ(o.faults.splitEvery, 5U);
    EXPECT_EQ(o.faults.splitGap, milliseconds(30));
    EXPECT_EQ(o.faults.delay, milliseconds(7));
    EXPECT_EQ(o.faults.strayEvery, 6U);
    // 0 and 65535 are the two ends of the unsigned range and both are accepted.
    EXPECT_EQ(o.measurements, (Readings{0, 600, 22, 45, 65535}));
    EXPECT_EQ(o.faults.wrongStationEvery, 8U);
    EXPECT_TRUE(o.faults.pushes);
    EXPECT_TRUE(o.paced);
    EXPECT_TRUE(o.log);

    const OptionsParse device = Parse({"--device", "/dev/ttyUSB0", "--baud", "115200"});
    ASSERT_TRUE(device.options.has_value()) << device.error;
    EXPECT_EQ(device.options->device, "/dev/ttyUSB0");
    EXPECT_FALSE(device.options->paced);
    // --help and --version alone count as accepted lines: the result carries options with a flag
    // set, not an error.
    EXPECT_TRUE(Parse({"--help"}).options->help);
    EXPECT_TRUE(Parse({"--version"}).options->version);
    EXPECT_FALSE(Parse({"--log"}).options->version);
}

TEST(SimOptions, TemperaturesBelowZeroAreTakenAndSentInTwosComplement) {
    const OptionsParse held = Parse({"--measurements", "500,600,-5,45,1013"});
    ASSERT_TRUE(held.options.has_value()) << held.error;
    // The third reading is the temperature and is stored as a 16-bit register would hold it: -5
    // becomes 65536 - 5 = 65531.
    EXPECT_EQ(held.options->measurements, (Readings{500, 600, 65531, 45, 1013}));
    const OptionsParse lowest = Parse({"--measurements", "500,600,-32768,45,1013"});
    ASSERT_TRUE(lowest.options.has_value()) << lowest.error;
    // -32768 is the lowest signed 16-bit number and maps to 65536 - 32768 = 32768. One less is
    // refused in the table of bad lines.
    EXPECT_EQ(lowest.options->measurements, (Readings{500, 600, 32768, 45, 1013}));
    // Unlike a held reading, the centre stays a signed number of degrees: -10 is kept as -10, not
    // as 65526.
    EXPECT_EQ(Parse({}).options->temperatureCentre, 22);
    const OptionsParse cold = Parse({"--temperature", "-10"});
    ASSERT_TRUE(cold.options.has_value()) << cold.error;
    EXPECT_EQ(cold.options->temperatureCentre, -10);
    // -60 and 100 are the inclusive ends of the range; -61 and 101 are refused below.
    EXPECT_EQ(Parse({"--temperature", "-60"}).options->temperatureCentre, -60);
    EXPECT_EQ(Parse({"--temperature", "100"}).options->temperatureCentre, 100);
}

TEST(SimOptions, NumbersAreReadByTheOneWholeNumberRule) {
    // A plus sign, leading zeros and a leading space are accepted, each tried on a different
    // option.
    const OptionsParse p =
        Parse({"--drop-every", "+3", "--delay-ms", "010", "--temperature", " -5"});
    ASSERT_TRUE(p.options.has_value()) << p.error;
    EXPECT_EQ(p.options->faults.dropEvery, 3U);
    // A leading zero does not switch to octal, where 010 would be 8.
    EXPECT_EQ(p.options->faults.delay, milliseconds(10));
    EXPECT_EQ(p.options->temperatureCentre, -5);
    const OptionsParse hex = Parse({"--delay-ms", "0x10"});
    EXPECT_FALSE(hex.options.has_value());
    // The message carries the option, its range and the offending word, so a user can correct the
    // line from it alone.
    EXPECT_NE(hex.error.find("--delay-ms takes a whole number from 0 to 60000, not '0x10'"),
              std::string::npos)
        << hex.error;
}

TEST(SimOptions, BadCommandLinesAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string_view> args;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--link"}, "--link needs a value"},
        {{"--log", "--baud"}, "--baud needs a value"},
        {{"--address", "2", "--silent"}, "--silent needs a value"},
        {{"--temperature", "-5", "stray"}, "unknown option 'stray'"},
        {{"--link", ""}, "non-empty"},
        {{"--address", "0"}, "--address takes a whole number from 1 to 247"},
        {{"--address", "248"}, "from 1 to 247"},
        {{"--address", "5x"}, "not '5x'"},
        {{"--drop-every", "0"}, "--drop-every takes a whole number from 1"},
        {{"--delay-ms", "-1"}, "--delay-ms takes"},
        {{"--baud", "12345"}, "not a standard line rate"},
        {{"--address", "1-3", "--twin", "4"}, "--twin 4 names a station that --address"},
        {{"--device", "/dev/ttyS0", "--link", "/tmp/x"}, "does not go with --device"},
        {{"/dev/pts/3"}, "unknown option"},
        {{"--measurements"}, "--measurements takes five whole numbers"},
        {{"--measurements", "1,2,3,4"}, "five whole numbers"},
        {{"--measurements", "1,2,3,4,5,6"}, "five whole numbers"},
        {{"--measurements", "1,2,3,4,65536"}, "from 0 to 65535"},
        {{"--measurements", "1,2,,4,5"}, "five whole numbers"},
        {{"--measurements", "-1,2,3,4,5"}, "from 0 to 65535"},
        {{"--measurements", "1,2,-32769,4,5"}, "from -32768"},
        {{"--measurements", "1,2,3,-4,5"}, "from 0 to 65535"},
        {{"--temperature", "-61"}, "--temperature takes a whole number from -60 to 100"},
        {{"--temperature", "101"}, "from -60 to 100"},
        {{"--temperature", "-5.5"}, "not '-5.5'"},
        {{"--listen", "127.0.0.1:1502"}, "--listen takes tcp://HOST:PORT"},
        {{"--listen", "udp://127.0.0.1:1502"}, "is neither tcp://"},
        {{"--listen", "rtu+tcp://127.0.0.1"}, "names no port"},
        {{"--listen", "tcp://::1:1502"}, "IPv6 address goes in brackets"},
        {{"--listen", "tcp://:1502", "--device", "/dev/ttyS0"}, "does not go with --device"},
        {{"--listen", "tcp://:1502", "--link", "/tmp/x"}, "does not go with --device or --link"},
        {{"--absent-unit-exception"}, "needs --listen tcp://"},
        {{"--listen", "tcp://:1502", "--paced"}, "--paced gives the replies on a line"},
        {{"--listen", "rtu+tcp://:4001", "--absent-unit-exception"}, "needs --listen tcp://"},
    };
    for (const Case& c : cases) {
        const OptionsParse p = Parse(c.args);
        // The rows have no names, so the expected reason identifies the row that failed. EXPECT
        // lets the remaining rows run.
        EXPECT_FALSE(p.options.has_value()) << c.reason;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << p.error;
    }
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores,
// and must be unique within the suite.
struct AddressCase {
    const char* name;
    std::vector<std::string_view> args;
    std::vector<int> addresses;
    std::vector<int> silent;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AddressCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

class SimAddressOptions : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SimAddressOptions, PutTheStationsOnTheLine) {
    const AddressCase& c = GetParam();
    const OptionsParse p = Parse(c.args);
    ASSERT_TRUE(p.options.has_value()) << p.error;
    EXPECT_EQ(p.options->addresses, c.addresses);
    EXPECT_EQ(p.options->silent, c.silent);
    // The single address mirrors the first station as written, not the lowest: "7,1-3,200" gives
    // 7.
    EXPECT_EQ(p.options->address, c.addresses.front());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SimAddressOptions,
    ::testing::Values(
        AddressCase{"Default", {}, {1}, {}}, AddressCase{"One", {"--address", "9"}, {9}, {}},
        AddressCase{"List", {"--address", "1,2,5"}, {1, 2, 5}, {}},
        AddressCase{"Range", {"--address", "1-4"}, {1, 2, 3, 4}, {}},
        AddressCase{"Mixed", {"--address", "7,1-3,200"}, {7, 1, 2, 3, 200}, {}},
        AddressCase{"WholeBus",
                    {"--address", "1-247"},
                    [] {
                        // A range includes both ends, so 1-247 must yield 247 stations in rising
                        // order.
                        std::vector<int> all;
                        for (int a = 1; a <= 247; ++a)
                            all.push_back(a);
                        return all;
                    }(),
                    {}},
        AddressCase{"Silent", {"--address", "1-3", "--silent", "2"}, {1, 2, 3}, {2}},
        AddressCase{"SilentList", {"--silent", "1,3", "--address", "1-3"}, {1, 2, 3}, {1, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimAddressOptions, BadListsAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string_view> args;
        std::string reason;
    };
    // Duplicates are caught after ranges are expanded: "1-3,2" names station 2 twice. A falling
    // range such as 3-1 is refused, not reversed. --silent may name only stations that --address
    // puts on the line, and without --address that is station 1 alone, so "--silent 2" fails.
    const std::vector<Case> cases = {
        {{"--address", "1,"}, "not '1,'"},
        {{"--address", "3-1"}, "not '3-1'"},
        {{"--address", "1-248"}, "from 1 to 247"},
        {{"--address", "1,2,1"}, "each station once"},
        {{"--address", "1-3,2"}, "each station once"},
        {{"--address", "-"}, "not '-'"},
        {{"--silent", "x"}, "--silent takes"},
        {{"--address", "1,2", "--silent", "3"}, "--silent 3 names a station"},
        {{"--silent", "2"}, "--silent 2 names a station"},
    };
    for (const Case& c : cases) {
        const OptionsParse p = Parse(c.args);
        EXPECT_FALSE(p.options.has_value()) << c.reason;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << p.error;
    }
}

TEST(SimOptions, ListenNamesTheWayAndTheAddress) {
    // With no host before the port, the address becomes the IPv4 loopback, 127.0.0.1.
    const OptionsParse gateway = Parse({"--listen", "tcp://:1502", "--absent-unit-exception"});
    ASSERT_TRUE(gateway.options) << gateway.error;
    EXPECT_EQ(gateway.options->listen,
              (network::NetworkPort{network::NetworkMode::ModbusTcp, "127.0.0.1", 1502}));
    EXPECT_TRUE(gateway.options->absentUnitException);
    // The brackets keep the colons of an IPv6 address apart from the one before the port, and are
    // stripped from the stored host. Port 0 is accepted and kept as given.
    const OptionsParse server = Parse({"--listen", "rtu+tcp://[::1]:0"});
    ASSERT_TRUE(server.options) << server.error;
    EXPECT_EQ(server.options->listen,
              (network::NetworkPort{network::NetworkMode::RtuOverTcp, "::1", 0}));
    EXPECT_FALSE(Parse({}).options->listen.has_value());
}

TEST(SimOptions, OnlyAGivenRateIsTheOnlyOneHeard) {
    EXPECT_FALSE(Parse({}).options->baudGiven);
    // 9600 is also the default, so the rate itself cannot show whether it was asked for; this flag
    // does.
    EXPECT_TRUE(Parse({"--baud", "9600"}).options->baudGiven);
    // Twins keep the order in which they were written, 3 before 1.
    EXPECT_EQ(Parse({"--address", "1-3", "--twin", "3,1"}).options->twins,
              (std::vector<int>{3, 1}));
}

TEST(SimOptions, HelpNamesEveryOption) {
    const std::string help = HelpText();
    // The list is kept by hand: a new option must be added here for its help text to be checked.
    for (const char* option :
         {"--link",         "--device",       "--baud",          "--address",
          "--state",        "--drop-every",   "--bad-crc-every", "--short-every",
          "--split-every",  "--split-gap-ms", "--stray-every",   "--delay-ms",
          "--measurements", "--log",          "--help",          "--version",
          "--silent",       "--fault-pushes", "--listen",        "--absent-unit-exception",
          "--temperature",  "--paced",        "--twin"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace kt7604::sim
