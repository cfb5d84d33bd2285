/*
 * Checks how a bridge configuration in TOML becomes settings, or else one refusal that names the
 * file, the line and the key. ParseConfig judges text alone, while LoadConfig reads a file and
 * also looks at the key and credential files it names, so the tests about modes and credentials go
 * through LoadConfig. Both give back a variant, and a test asks which alternative it holds before
 * taking it out with std::get. The refusals are a table of small documents run through one test
 * body. ReadPassword is a later step of its own that fetches the secret from the source the
 * settings name. Environment variables belong to the whole process, so the tests change them only
 * through ScopedEnv, for the length of a block.
 */
#include "bridge/bridge_config.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kt7604::bridge {
namespace {

using std::chrono::milliseconds;

// GoogleTest builds a new fixture object for each test, so each one starts with its own directory
// and no test sees a file another wrote.
class ConfigFile : public ::testing::Test {
protected:
    // Returns the path so that a call can stand directly inside LoadConfig(...). A second call
    // with the same name replaces the first file.
    std::filesystem::path Write(const std::string& text, const std::string& name = "bridge.toml") {
        const std::filesystem::path file = dir.path() / name;
        // Binary mode keeps the bytes as given, which matters for the password written with
        // "\r\n". The stream is a temporary: it is flushed and closed at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    testing::TempDir dir;
};

// Where a key has a default that these tests also check, the value here differs from it (port 8883
// against 1883, queue_max_mb 32 against 256, spool false against true), so a key that was parsed
// but never stored would show. The second station of "hall" and the line "lab-2" leave keys out on
// purpose, to show defaults beside set values. When adding a key, choose a value that is not its
// default.
constexpr const char* kFull = R"(
[broker]
host = "broker.local"
port = 8883
client_id = "hall-bridge"
username = "kt"
password_env = "KT7604_TEST_PASSWORD"
tls_ca_file = "/etc/ssl/ca.pem"
tls_cert_file = "/etc/kt7604/bridge.crt"
tls_key_file = "/etc/kt7604/bridge.key"
tls_version = "tlsv1.3"
topic_prefix = "site/kt7604"
site_id = "hall_site"
manufacturer = "Site integrator Ltd"
discovery = false
queue_limit = 500
queue_max_mb = 32
spool = false
spool_dir = "/var/lib/kt7604-hall"

[[line]]
name = "hall"
port = "/dev/ttyUSB0"
baud = 19200
timeout_ms = 150
retries = 2

  [[line.station]]
  address = 1
  name = "North wall"
  interval_ms = 2000

  [[line.station]]
  address = 7
  name = "北墙"

[[line]]
name = "lab-2"
port = 4

  [[line.station]]
  address = 3
  topic = "bench_3"
  writable = [7, 1, 0]
  param_interval_ms = 60000
)";

// The text alone: the files it names need not exist here.
TEST(ConfigText, EveryKeyReachesItsField) {
    const auto loaded = ParseConfig(kFull, "bridge.toml");
    // The text after << is evaluated only when the assertion fails, and then the variant holds the
    // ConfigError. On success std::get<ConfigError> is not reached and cannot throw.
    ASSERT_TRUE(std::holds_alternative<BridgeConfig>(loaded))
        << std::get<ConfigError>(loaded).Text();
    const BridgeConfig& c = std::get<BridgeConfig>(loaded);
    EXPECT_EQ(c.broker.host, "broker.local");
    EXPECT_EQ(c.broker.port, 8883);
    EXPECT_EQ(c.broker.clientId, "hall-bridge");
    EXPECT_EQ(c.broker.username, "kt");
    EXPECT_EQ(c.broker.passwordEnv, "KT7604_TEST_PASSWORD");
    EXPECT_EQ(c.broker.tlsCaFile, "/etc/ssl/ca.pem");
    EXPECT_EQ(c.broker.tlsCertFile, "/etc/kt7604/bridge.crt");
    EXPECT_EQ(c.broker.tlsKeyFile, "/etc/kt7604/bridge.key");
    EXPECT_EQ(c.broker.tlsVersion, "tlsv1.3");
    EXPECT_EQ(c.broker.topicPrefix, "site/kt7604");
    EXPECT_EQ(c.broker.siteId, "hall_site");
    EXPECT_EQ(c.broker.manufacturer, "Site integrator Ltd");
    EXPECT_FALSE(c.broker.discovery);
    EXPECT_EQ(c.broker.queueLimit, 500U);
    // The key counts in units of 2^20 bytes and the field in bytes: 32 becomes 33554432.
    EXPECT_EQ(c.broker.queueMaxBytes, 32U << 20);
    EXPECT_FALSE(c.broker.spool);
    EXPECT_EQ(c.broker.spoolDir, "/var/lib/kt7604-hall");
    // An ASSERT, not an EXPECT: the lines below index into the vector, so a wrong count has to end
    // the test here. The count of stations further down is guarded the same way.
    ASSERT_EQ(c.lines.size(), 2U);
    const LineConfig& hall = c.lines[0];
    EXPECT_EQ(hall.name, "hall");
    EXPECT_EQ(hall.port, "/dev/ttyUSB0");
    EXPECT_EQ(hall.baud, 19200);
    EXPECT_EQ(hall.timeout, milliseconds(150));
    EXPECT_EQ(hall.retries, 2);
    ASSERT_EQ(hall.stations.size(), 2U);
    EXPECT_EQ(hall.stations[0].address, 1);
    EXPECT_EQ(hall.stations[0].name, "North wall");
    // No topic key is given for this station, so the topic is made from its name by the rule of
    // TopicLevel: lower case, with the blank turned into an underscore.
    EXPECT_EQ(hall.stations[0].topic, "north_wall");
    EXPECT_EQ(hall.stations[0].interval, milliseconds(2000));
    EXPECT_EQ(hall.stations[1].topic, "7") << "a name with no ASCII letters: the address";
    // The second station gives no interval_ms, so this is the default and not the 2000 of the
    // station before it: a station does not inherit from its neighbour.
    EXPECT_EQ(hall.stations[1].interval, milliseconds(1000));
    const LineConfig& lab = c.lines[1];
    // The file has the bare number 4 here, while the other line has a path in quotes. Both forms
    // end up as text in the one port field.
    EXPECT_EQ(lab.port, "4");
    // This line sets neither baud, timeout_ms nor retries, so the three checks from here on pin
    // the defaults, unaffected by the values of the line "hall".
    EXPECT_EQ(lab.baud, 9600);
    EXPECT_EQ(lab.timeout, milliseconds(200));
    EXPECT_EQ(lab.retries, 1);
    // A topic key is taken as written. The address, 3, is the fallback only where neither a topic
    // nor a usable name is given.
    EXPECT_EQ(lab.stations[0].topic, "bench_3");
    // The communication mode may be set on a line of one station.
    EXPECT_EQ(lab.stations[0].writable, (std::vector<int>{7, 1, 0}));
    EXPECT_EQ(lab.stations[0].parameterInterval, milliseconds(60000));
    EXPECT_TRUE(hall.stations[0].writable.empty()) << "read-only unless the file says";
    // The default is ten minutes: 600 s times 1000.
    EXPECT_EQ(hall.stations[0].parameterInterval, milliseconds(600000));
}

// With queue_limit left out, the limit is worked out from the stations and their intervals, so
// changing the stations in this text changes the expected number too.
TEST_F(ConfigFile, DefaultsWithoutBrokerTableAndQueueForTenMinutes) {
    std::string text = "[[line]]\nname = \"a\"\nport = \"/dev/ttyS0\"\n";
    // An interval of 250 ms is four readings a second for each station, so four stations make 16 a
    // second and 16 * 600 = 9600 readings in ten minutes. Unequal factors would tell more, but the
    // product still depends on both the count and the interval.
    for (int a = 1; a <= 4; ++a) {
        text += "[[line.station]]\naddress = " + std::to_string(a) + "\ninterval_ms = 250\n";
    }
    const auto loaded = LoadConfig(Write(text));
    ASSERT_TRUE(std::holds_alternative<BridgeConfig>(loaded))
        << std::get<ConfigError>(loaded).Text();
    const BridgeConfig& c = std::get<BridgeConfig>(loaded);
    EXPECT_EQ(c.broker.host, "127.0.0.1");
    EXPECT_EQ(c.broker.port, 1883);
    // The buffer starts as zeros and gethostname is told of one byte less than its size, so the
    // name ends in a NUL even if it was cut short, a case in which POSIX does not promise one.
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // The id is put together from a fixed part, the host name and the site id, here the default
    // "kt7604". On a host named "pi" it is "kt7604-bridge-pi-kt7604".
    EXPECT_EQ(c.broker.clientId, "kt7604-bridge-" + std::string(host) + "-kt7604")
        << "one per host and site";
    EXPECT_EQ(c.broker.siteId, "kt7604");
    EXPECT_EQ(c.broker.topicPrefix, "kt7604");
    EXPECT_TRUE(c.broker.discovery);
    // Four stations at 4 readings a second for 600 s.
    EXPECT_EQ(c.broker.queueLimit, 4U * 4U * 600U);
    EXPECT_EQ(c.broker.queueMaxBytes, 256U << 20);
    EXPECT_TRUE(c.broker.spool);
    EXPECT_EQ(c.broker.spoolDir, "") << "decided at start, from the environment";
}

// One faulty document and the refusal it must cause. Each text should hold a single fault, since
// LoadConfig returns one ConfigError and a second fault could be the one reported.
struct BadCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string text;
    int line;  // where the error must point
    // The full path of the key, with lines and stations counted from 0:
    // "line[0].station[1].address" is the address of the first line's second station. Empty where
    // the text is not valid TOML and no key can be named.
    std::string key;
    // A part of the message, not the whole of it. An empty string is found in any message and so
    // checks nothing.
    std::string message;
};

// GoogleTest finds this overload through the argument's namespace and prints the case by its name;
// without it, it would print the bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadConfig : public ::testing::TestWithParam<BadCase> {};

const std::string kLine = "[[line]]\nname = \"hall\"\nport = \"/dev/ttyUSB0\"\n";
// Two lines long. TOML adds a [[line.station]] to the latest [[line]] above it, so this has to
// follow the line it belongs to, and a second copy gives the same line a second station with the
// same address.
const std::string kStation = "[[line.station]]\naddress = 1\n";

// Runs once for each BadCase. It goes through LoadConfig, not ParseConfig, so that the path in the
// error is that of a real file.
TEST_P(BadConfig, IsRefusedNamingFileLineAndKey) {
    const BadCase& c = GetParam();
    testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "site.toml";
    // Written in binary so that the line ends stay single "\n" bytes and the numbers in the table
    // can be counted straight from the strings.
    std::ofstream(file, std::ios::binary) << c.text;
    const auto loaded = LoadConfig(file);
    // An ASSERT, because std::get below would throw if the text had been accepted.
    ASSERT_TRUE(std::holds_alternative<ConfigError>(loaded));
    const ConfigError& e = std::get<ConfigError>(loaded);
    EXPECT_EQ(e.file, file.string());
    EXPECT_EQ(e.line, c.line) << e.Text();
    EXPECT_EQ(e.key, c.key) << e.Text();
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.Text();
    const std::string text = e.Text();
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the path, the line and a colon, as in "/tmp/x/site.toml:2:".
    EXPECT_EQ(text.rfind(file.string() + ":" + std::to_string(c.line) + ":", 0), 0U) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadConfig,
    ::testing::Values(
        BadCase{"Syntax", "[broker]\nhost = \n", 2, "", ""},
        BadCase{"UnknownKey", "[broker]\nhots = \"x\"\n" + kLine + kStation, 2, "broker.hots",
                "unknown key"},
        BadCase{"PortOutOfRange", "[broker]\nport = 70000\n" + kLine + kStation, 2, "broker.port",
                "1..65535"},
        BadCase{"QueueBeyondASaneBound", "[broker]\nqueue_limit = 10000001\n" + kLine + kStation, 2,
                "broker.queue_limit", "1..10000000"},
        BadCase{"QueueBytesZero", "[broker]\nqueue_max_mb = 0\n" + kLine + kStation, 2,
                "broker.queue_max_mb", "1..65536"},
        BadCase{"SpoolDirEmpty", "[broker]\nspool_dir = \"\"\n" + kLine + kStation, 2,
                "broker.spool_dir", "must name a directory"},
        BadCase{"SpoolAsText", "[broker]\nspool = \"yes\"\n" + kLine + kStation, 2, "broker.spool",
                "true or false"},
        BadCase{"PortAsText", "[broker]\nport = \"1883\"\n" + kLine + kStation, 2, "broker.port",
                "whole number"},
        BadCase{"PortInHexadecimal", "[broker]\nport = 0x75B\n" + kLine + kStation, 2,
                "broker.port", "in decimal"},
        BadCase{"QueueInOctal", "[broker]\nqueue_limit = 0o777\n" + kLine + kStation, 2,
                "broker.queue_limit", "in decimal"},
        BadCase{"PasswordInFile",
                "[broker]\nusername = \"u\"\npassword = \"s3cret\"\n" + kLine + kStation, 3,
                "broker.password", "password_file or password_env"},
        BadCase{"BothPasswordSources",
                "[broker]\nusername = \"u\"\npassword_file = \"/a\"\npassword_env = \"B\"\n" +
                    kLine + kStation,
                4, "broker.password_env",
                "give one of password_file, password_env and password_credential"},
        BadCase{"SiteIdUpperCase", "[broker]\nsite_id = \"Hall\"\n" + kLine + kStation, 2,
                "broker.site_id", "lower-case letters"},
        BadCase{"PrefixWithoutASiteId", "[broker]\ntopic_prefix = \"楼宇\"\n" + kLine + kStation, 2,
                "broker.topic_prefix", "set broker.site_id"},
        BadCase{"PrefixWithNul", "[broker]\ntopic_prefix = \"kt\\u0000x\"\n" + kLine + kStation, 2,
                "broker.topic_prefix", "NUL"},
        BadCase{"PrefixWithControl", "[broker]\ntopic_prefix = \"kt\\u001bx\"\n" + kLine + kStation,
                2, "broker.topic_prefix", "control character"},
        BadCase{"PrefixWithWildcard", "[broker]\ntopic_prefix = \"kt/+\"\n" + kLine + kStation, 2,
                "broker.topic_prefix", "wildcard"},
        BadCase{"PrefixOfTheBrokersOwnTree",
                "[broker]\ntopic_prefix = \"$SYS/kt7604\"\n" + kLine + kStation, 2,
                "broker.topic_prefix", "must not begin with '$'"},
        BadCase{"PrefixEndingInSlash", "[broker]\ntopic_prefix = \"kt/\"\n" + kLine + kStation, 2,
                "broker.topic_prefix", "either end"},
        BadCase{"PrefixTooLong",
                "[broker]\ntopic_prefix = \"" + std::string(201, 'k') + "\"\n" + kLine + kStation,
                2, "broker.topic_prefix", "201 bytes long; at most 200"},
        BadCase{"ClientIdWithNul", "[broker]\nclient_id = \"a\\u0000b\"\n" + kLine + kStation, 2,
                "broker.client_id", "NUL"},
        BadCase{"ManufacturerTooLong",
                "[broker]\nmanufacturer = \"" + std::string(129, 'm') + "\"\n" + kLine + kStation,
                2, "broker.manufacturer", "at most 128"},
        BadCase{"LineNameTooLong",
                "[[line]]\nname = \"" + std::string(65, 'h') + "\"\nport = 1\n" + kStation, 2,
                "line[0].name", "1..64"},
        BadCase{"StationNameWithNul",
                kLine + "[[line.station]]\naddress = 1\nname = \"a\\u0000\"\n", 6,
                "line[0].station[0].name", "NUL"},
        BadCase{"StationNameTooLong",
                kLine + "[[line.station]]\naddress = 1\nname = \"" + std::string(129, 'n') + "\"\n",
                6, "line[0].station[0].name", "at most 128"},
        BadCase{"StationTopicTooLong",
                kLine + "[[line.station]]\naddress = 1\ntopic = \"" + std::string(65, 't') + "\"\n",
                6, "line[0].station[0].topic", "1..64"},
        BadCase{"Com0", "[[line]]\nname = \"hall\"\nport = \"COM0\"\n" + kStation, 3,
                "line[0].port", "'COM0' names no port: ports are COM1..COM255"},
        BadCase{"Com256", "[[line]]\nname = \"hall\"\nport = \"com256\"\n" + kStation, 3,
                "line[0].port", "names no port"},
        BadCase{"PortZero", "[[line]]\nname = \"hall\"\nport = 0\n" + kStation, 3, "line[0].port",
                "1..255"},
        BadCase{"RelativePath", "[[line]]\nname = \"hall\"\nport = \"ttyUSB0\"\n" + kStation, 3,
                "line[0].port", "must begin with /"},
        BadCase{"ComWithoutNumber", "[[line]]\nname = \"hall\"\nport = \"COM\"\n" + kStation, 3,
                "line[0].port", "neither a port"},
        BadCase{"NetworkPortWithoutHost",
                "[[line]]\nname = \"hall\"\nport = \"tcp://\"\n" + kStation, 3, "line[0].port",
                "'tcp://' "},
        BadCase{"CertificateWithoutKey",
                "[broker]\ntls_ca_file = \"/ca\"\ntls_cert_file = \"/c\"\n" + kLine + kStation, 3,
                "broker.tls_cert_file", "both tls_cert_file and tls_key_file"},
        BadCase{"KeyWithoutCertificate",
                "[broker]\ntls_ca_file = \"/ca\"\ntls_key_file = \"/k\"\n" + kLine + kStation, 3,
                "broker.tls_key_file", "both tls_cert_file and tls_key_file"},
        BadCase{"CertificateWithoutCa",
                "[broker]\ntls_cert_file = \"/c\"\ntls_key_file = \"/k\"\n" + kLine + kStation, 2,
                "broker.tls_cert_file", "TLS needs tls_ca_file"},
        BadCase{"UnknownTlsVersion",
                "[broker]\ntls_ca_file = \"/ca\"\ntls_version = \"sslv3\"\n" + kLine + kStation, 3,
                "broker.tls_version", "tlsv1.2"},
        BadCase{"NoWayToTurnVerificationOff",
                "[broker]\ntls_ca_file = \"/ca\"\ntls_insecure = true\n" + kLine + kStation, 3,
                "broker.tls_insecure", "unknown key"},
        BadCase{"NoLines", "[broker]\nhost = \"h\"\n", 1, "line", "at least one"},
        BadCase{"DeviceServerWithoutPort",
                "[[line]]\nname = \"a\"\nport = \"rtu+tcp://127.0.0.1\"\n" + kStation, 3,
                "line[0].port", "names no port"},
        BadCase{"GatewayIpv6WithoutBrackets",
                "[[line]]\nname = \"a\"\nport = \"tcp://fe80::1:502\"\n" + kStation, 3,
                "line[0].port", "goes in brackets"},
        BadCase{"UnknownScheme",
                "[[line]]\nname = \"a\"\nport = \"udp://127.0.0.1:502\"\n" + kStation, 3,
                "line[0].port", "is neither tcp://"},
        BadCase{"OneGatewayPortTwice",
                "[[line]]\nname = \"a\"\nport = \"tcp://127.0.0.1\"\n" + kStation +
                    "[[line]]\nname = \"b\"\nport = \"TCP://127.0.0.1:502\"\n" + kStation,
                8, "line[1].port", "already the port of line[0]"},
        BadCase{"ConnectTimeoutZero",
                "[[line]]\nname = \"a\"\nport = \"tcp://127.0.0.1\"\nconnect_timeout_ms = 0\n" +
                    kStation,
                4, "line[0].connect_timeout_ms", "10..600000"},
        BadCase{"LineNotTopicSafe", "[[line]]\nname = \"hall/2\"\nport = 1\n" + kStation, 2,
                "line[0].name", "topic level"},
        BadCase{"LineWithoutPort", "[[line]]\nname = \"hall\"\n" + kStation, 1, "line[0].port",
                "required"},
        BadCase{"OddBaud", kLine + "baud = 9601\n" + kStation, 4, "line[0].baud",
                "standard line rate"},
        BadCase{"LineWithoutStations", kLine, 1, "line[0].station", "at least one"},
        BadCase{"AddressZero", kLine + "[[line.station]]\naddress = 0\n", 5,
                "line[0].station[0].address", "1..247"},
        BadCase{"AddressTwice", kLine + kStation + kStation, 7, "line[0].station[1].address",
                "already line[0].station[0]"},
        BadCase{"SameTopicTwice",
                kLine + "[[line.station]]\naddress = 1\nname = \"A b\"\n" +
                    "[[line.station]]\naddress = 2\nname = \"a-B\"\n",
                7, "line[0].station[1].name", "set a topic key"},
        BadCase{"WritableRowBeyondSeven",
                kLine + "[[line.station]]\naddress = 1\nwritable = [0, 8]\n", 6,
                "line[0].station[0].writable", "names no parameter row: rows are 0..7"},
        BadCase{"WritableRowNegative", kLine + "[[line.station]]\naddress = 1\nwritable = [-1]\n",
                6, "line[0].station[0].writable", "names no parameter row"},
        BadCase{"WritableRowAsText", kLine + "[[line.station]]\naddress = 1\nwritable = [\"0\"]\n",
                6, "line[0].station[0].writable", "names no parameter row"},
        BadCase{"WritableNotAList", kLine + "[[line.station]]\naddress = 1\nwritable = 2\n", 6,
                "line[0].station[0].writable", "a list of parameter rows"},
        BadCase{"WritableRowTwice",
                kLine + "[[line.station]]\naddress = 1\nwritable = [2, 4,\n 2]\n", 7,
                "line[0].station[0].writable", "row 2 is named twice"},
        BadCase{"ModeRowOnASharedLine",
                kLine + kStation + "[[line.station]]\naddress = 2\nwritable = [0, 1]\n", 8,
                "line[0].station[1].writable", "row 1 (communication mode)"},
        BadCase{"ParameterIntervalTooShort",
                kLine + "[[line.station]]\naddress = 1\nparam_interval_ms = 999\n", 6,
                "line[0].station[0].param_interval_ms", "1000.."},
        BadCase{"IntervalTooShort", kLine + "[[line.station]]\naddress = 1\ninterval_ms = 5\n", 6,
                "line[0].station[0].interval_ms", "10.."},
        BadCase{"SamePortTwice",
                kLine + kStation + "[[line]]\nname = \"b\"\nport = \"/dev/ttyUSB0\"\n" + kStation,
                8, "line[1].port", "already the port of line[0]"},
        BadCase{"UnknownLogLevel", "log_level = \"verbose\"\n" + kLine + kStation, 1, "log_level",
                "\"error\", \"warning\", \"info\" or \"debug\""},
        BadCase{
            "CredentialThatIsAPath",
            "[broker]\nusername = \"kt\"\npassword_credential = \"../shadow\"\n" + kLine + kStation,
            3, "broker.password_credential", "not a path"},
        BadCase{"PasswordFromTwoPlaces",
                "[broker]\nusername = \"kt\"\npassword_file = \"/etc/kt/p\"\n"
                "password_credential = \"kt7604_p\"\n" +
                    kLine + kStation,
                4, "broker.password_credential", "one of password_file"},
        BadCase{"KeyCredentialWithoutCertificate",
                "[broker]\ntls_ca_file = \"/etc/ca.pem\"\ntls_key_credential = \"kt7604_k\"\n" +
                    kLine + kStation,
                3, "broker.tls_key_credential", "needs both"},
        BadCase{"KeyFromTwoPlaces",
                "[broker]\ntls_ca_file = \"/etc/ca.pem\"\ntls_cert_file = \"/etc/c.pem\"\n"
                "tls_key_file = \"/etc/k.pem\"\ntls_key_credential = \"kt7604_k\"\n" +
                    kLine + kStation,
                5, "broker.tls_key_credential", "not both"},
        BadCase{"StationTypo", kLine + "[[line.station]]\naddress = 1\nintervall_ms = 5\n", 6,
                "line[0].station[0].intervall_ms", "unknown key"}),
    [](const auto& info) { return std::string(info.param.name); });

// The one refusal here without a line number: nothing was read, so the text goes from the path
// straight to the reason. The whole text is compared, including the system's wording for a file
// that does not exist.
TEST_F(ConfigFile, AMissingFileIsNamed) {
    const auto loaded = LoadConfig(dir.path() / "absent.toml");
    ASSERT_TRUE(std::holds_alternative<ConfigError>(loaded));
    EXPECT_EQ(
        std::get<ConfigError>(loaded).Text(),
        (dir.path() / "absent.toml").string() + ": cannot be read: No such file or directory");
}

// ReadPassword has three outcomes: a password, an empty string when no source is set, and no value
// when a source is set but cannot be read. The last must not pass for the second, or a bridge
// would go on without the password it was told to use.
TEST_F(ConfigFile, PasswordComesFromItsFileOrVariableWithoutTheLineEnd) {
    BrokerConfig b;
    std::string error;
    EXPECT_EQ(ReadPassword(b, error), "") << "neither key: no password";

    // Only the line end is dropped; the blank inside "pa ss" belongs to the password and must
    // stay.
    b.passwordFile = Write("pa ss\r\n", "secret").string();
    // Sets the mode outright to 0400, so the result does not hang on the umask the tests run
    // under. A password file that others may read is refused.
    std::filesystem::permissions(b.passwordFile, std::filesystem::perms::owner_read);
    EXPECT_EQ(ReadPassword(b, error), "pa ss") << error;

    // The directory holds no file of this name, so the call must give no value and put the reason
    // in error.
    b.passwordFile = (dir.path() / "none").string();
    EXPECT_FALSE(ReadPassword(b, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);

    // The file is cleared before the variable is set because only one source may be given. Left in
    // place, the missing file could decide the outcome of the next calls.
    b.passwordFile.clear();
    b.passwordEnv = "KT7604_BRIDGE_TEST_SECRET";
    {
        // The variable has its value only inside this block; the check after it relies on it being
        // gone again.
        testing::ScopedEnv env("KT7604_BRIDGE_TEST_SECRET", "from-env");
        EXPECT_EQ(ReadPassword(b, error), "from-env");
    }
    EXPECT_FALSE(ReadPassword(b, error));
    EXPECT_NE(error.find("KT7604_BRIDGE_TEST_SECRET"), std::string::npos);
    // The message may name the variable but must not carry its value, since messages end up in
    // logs.
    EXPECT_EQ(error.find("from-env"), std::string::npos);
}

// The same configuration file is loaded three times while only its surroundings change: no
// credentials directory, a directory with private files, then a key its group may read. The order
// matters, as the last step loosens the key's mode for good.
TEST_F(ConfigFile, CredentialsAreFilesInTheDirectorySystemdGivesAndTheirKeysMustBeOwnersAlone) {
    const std::filesystem::path credentials = dir.path() / "credentials";
    std::filesystem::create_directories(credentials);
    std::ofstream(credentials / "kt7604_mqtt") << "s3cret\n";
    std::ofstream(credentials / "kt7604_key") << "KEY\n";
    std::ofstream(dir.path() / "ca.pem") << "CA\n";
    std::ofstream(dir.path() / "cert.pem") << "CERT\n";
    // Mode 0600, set on both secrets because a new file takes its mode from the umask and is
    // commonly readable by others. The CA and the certificate get no such step: they are not
    // secrets.
    const auto owner = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    std::filesystem::permissions(credentials / "kt7604_mqtt", owner);
    std::filesystem::permissions(credentials / "kt7604_key", owner);
    const std::filesystem::path file = Write(
        "[broker]\nusername = \"kt\"\npassword_credential = \"kt7604_mqtt\"\ntls_ca_file = "
        "\"" +
        (dir.path() / "ca.pem").string() + "\"\ntls_cert_file = \"" +
        (dir.path() / "cert.pem").string() + "\"\ntls_key_credential = \"kt7604_key\"\n" + kLine +
        kStation);
    {
        // Ends with this block, before the variable is set to the real directory below.
        testing::ScopedEnv none("CREDENTIALS_DIRECTORY", "");
        const auto loaded = LoadConfig(file);
        ASSERT_TRUE(std::holds_alternative<ConfigError>(loaded));
        EXPECT_EQ(std::get<ConfigError>(loaded).key, "broker.password_credential");
        EXPECT_EQ(std::get<ConfigError>(loaded).line, 3);
        // The message has to name the systemd unit setting that supplies credentials, so that the
        // reader learns where to mend it.
        EXPECT_NE(std::get<ConfigError>(loaded).message.find("LoadCredential="), std::string::npos);
    }
    // Lives to the end of the test, because both loads below and ReadPassword need the directory.
    testing::ScopedEnv env("CREDENTIALS_DIRECTORY", credentials.string());
    {
        const auto loaded = LoadConfig(file);
        ASSERT_TRUE(std::holds_alternative<BridgeConfig>(loaded))
            << std::get<ConfigError>(loaded).Text();
        const BrokerConfig& b = std::get<BridgeConfig>(loaded).broker;
        // The credential's name has become a full path in the field that tls_key_file also fills,
        // so code that opens the key need not know which of the two keys was used.
        EXPECT_EQ(b.tlsKeyFile, (credentials / "kt7604_key").string());
        std::string error;
        // Comes back without the "\n" the file ends in, as a password from password_file does.
        EXPECT_EQ(ReadPassword(b, error), "s3cret") << error;
    }
    // A key its group may read is no secret: refused as the password file would be.
    std::filesystem::permissions(credentials / "kt7604_key",
                                 owner | std::filesystem::perms::group_read);
    // The file and the environment are as in the load that passed; only the mode went from 0600 to
    // 0640, so the refusal can have no other cause.
    const auto loaded = LoadConfig(file);
    ASSERT_TRUE(std::holds_alternative<ConfigError>(loaded));
    const ConfigError& e = std::get<ConfigError>(loaded);
    EXPECT_EQ(e.key, "broker.tls_key_credential");
    EXPECT_NE(e.message.find("can be read by its group (mode 0640)"), std::string::npos)
        << e.Text();
}

// Loads one configuration twice, before and after the key's mode is corrected, to show that the
// mode alone decides.
TEST_F(ConfigFile, ATlsKeyFileOthersMayReadIsRefused) {
    // The content is no real certificate or key, and the second load still passes: LoadConfig does
    // not look at whether these files hold valid PEM.
    for (const char* name : {"ca.pem", "cert.pem", "key.pem"}) {
        std::ofstream(dir.path() / name) << "PEM\n";
    }
    // Set outright so that a strict umask cannot leave the key private and make the first load
    // pass.
    std::filesystem::permissions(dir.path() / "key.pem", std::filesystem::perms(0644));
    const std::filesystem::path file = Write(
        "[broker]\ntls_ca_file = \"" + (dir.path() / "ca.pem").string() + "\"\ntls_cert_file = \"" +
        (dir.path() / "cert.pem").string() + "\"\ntls_key_file = \"" +
        (dir.path() / "key.pem").string() + "\"\n" + kLine + kStation);
    auto loaded = LoadConfig(file);
    ASSERT_TRUE(std::holds_alternative<ConfigError>(loaded));
    EXPECT_EQ(std::get<ConfigError>(loaded).key, "broker.tls_key_file");
    // The wording follows the widest access: 0644 lets anyone read and says so, while 0640 in the
    // test above is said to be readable by its group.
    EXPECT_NE(std::get<ConfigError>(loaded).message.find("can be read by anyone (mode 0644)"),
              std::string::npos);
    EXPECT_NE(std::get<ConfigError>(loaded).message.find("chmod 600"), std::string::npos);
    std::filesystem::permissions(dir.path() / "key.pem", std::filesystem::perms(0600));
    // Reads everything anew, so the new mode is seen although neither the path nor the text has
    // changed.
    loaded = LoadConfig(file);
    EXPECT_TRUE(std::holds_alternative<BridgeConfig>(loaded))
        << std::get<ConfigError>(loaded).Text();
}

// A run of other characters becomes a single underscore between two kept parts and nothing at
// either end. The result can therefore hold no slash, "+" or "#", which have a meaning of their
// own in MQTT topics.
TEST(TopicLevel, KeepsAsciiLettersAndDigitsAndJoinsTheRest) {
    EXPECT_EQ(TopicLevel("North wall"), "north_wall");
    // The leading blanks vanish, " #" and " / " become one underscore each, and the last blank
    // vanishes: "hall", "2", "east".
    EXPECT_EQ(TopicLevel("  Hall #2 / east "), "hall_2_east");
    // The two Chinese characters and the blank all come before the first kept letter, so they
    // leave no underscore in front.
    EXPECT_EQ(TopicLevel("温度 Lab3"), "lab3");
    // Nothing is left to keep. The caller must expect an empty result; for a station the address
    // then takes its place, as with station 7 in kFull.
    EXPECT_EQ(TopicLevel("北墙"), "");
    EXPECT_EQ(TopicLevel("a+b#c"), "a_b_c");
}

}  // namespace
}  // namespace kt7604::bridge

namespace kt7604::bridge {
namespace {

// The example shipped beside the service unit stays a valid file.
TEST(ExampleConfig, LoadsAsShipped) {
    // LoadConfig instead of ParseConfig, so the example must also pass the checks on files it
    // names, on a machine where the bridge was never set up.
    const auto loaded = LoadConfig(KT7604_EXAMPLE_CONFIG);
    ASSERT_TRUE(std::holds_alternative<BridgeConfig>(loaded))
        << std::get<ConfigError>(loaded).Text();
    const BridgeConfig& c = std::get<BridgeConfig>(loaded);
    EXPECT_EQ(c.lines.size(), 2U);
    // Ties the test to the first station of the example; a new name or topic there has to be
    // followed here.
    EXPECT_EQ(c.lines[0].stations[0].topic, "north_wall");
    EXPECT_TRUE(c.broker.passwordFile.empty()) << "no secret source set in the example";
}

}  // namespace
}  // namespace kt7604::bridge
