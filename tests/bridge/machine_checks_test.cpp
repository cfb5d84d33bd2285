// A configuration checked against this machine: lines that share a device however it is
// named, devices that are not there yet, files that cannot be read, a configuration that is no
// configuration file, and a password file that others may read.

#include "bridge/machine_checks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "bridge/topic_rules.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kt7604::bridge {
namespace {

namespace fs = std::filesystem;

// Base for the tests that load a whole configuration: Load writes a fresh site.toml into the
// temporary directory and runs LoadConfig on it, leaving the warnings in a member for the test to
// look at. The members are public because the case lambdas below stand outside the class and reach
// them through a reference.
class OnThisMachine : public ::testing::Test {
public:
    // A file whose lines are on `ports` (one station each) plus `broker` lines; loaded.
    std::variant<BridgeConfig, ConfigError> Load(const std::vector<std::string>& ports,
                                                 const std::string& broker = {}) {
        std::string text = "[broker]\nport = 1883\n" + broker;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            text += "[[line]]\nname = \"l" + std::to_string(i) + "\"\nport = \"" + ports[i] +
                    "\"\n[[line.station]]\naddress = 1\n";
        }
        file = dir.path() / "site.toml";
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // the file closed before LoadConfig opens it.
        std::ofstream(file) << text;
        // A test may call Load more than once; warnings of an earlier load must not be counted
        // with the next.
        warnings.clear();
        return LoadConfig(file, &warnings);
    }

    // Makes a symlink in the temporary directory and returns its path, ready to be used as a port.
    // A name can be used once per test: create_symlink throws if it is already taken.
    std::string Link(const std::string& name, const fs::path& target) {
        const fs::path link = dir.path() / name;
        fs::create_symlink(target, link);
        return link.string();
    }

    testing::TempDir dir;
    fs::path file;
    std::vector<ConfigError> warnings;
};

// Line 1's port stands on line 10 of such a file, at column 8.
constexpr int kSecondPortLine = 10;

// The ports come from a function, not a list, because the cases are built before any test runs,
// while links and absent paths need the temporary directory of the running fixture.
struct SharedCase {
    const char* name;
    std::function<std::vector<std::string>(OnThisMachine&)> ports;
};

// Takes WithParamInterface rather than TestWithParam, since OnThisMachine already derives from
// ::testing::Test and a second Test base would be ambiguous.
class SharedDeviceTest : public OnThisMachine, public ::testing::WithParamInterface<SharedCase> {};

TEST_P(SharedDeviceTest, IsRefusedAtTheSecondLinesPort) {
    // Has to be set before Load, as the COM3 cases are resolved while loading: this makes COM3 and
    // /dev/null the same device.
    testing::ScopedEnv com3("KT7604_COM3", "/dev/null");
    const auto loaded = Load(GetParam().ports(*this));
    ASSERT_TRUE(std::holds_alternative<ConfigError>(loaded));
    const ConfigError& e = std::get<ConfigError>(loaded);
    EXPECT_EQ(e.key, "line[1].port") << e.Text();
    EXPECT_EQ(e.line, kSecondPortLine) << e.Text();
    // The text before the value, "port = ", is seven characters, so column 8 is the opening quote.
    EXPECT_EQ(e.column, 8) << e.Text();
    // The error is placed at the second user of the device, and its message must also point back
    // to the first.
    EXPECT_NE(e.message.find(" of line[0]"), std::string::npos) << e.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Names, SharedDeviceTest,
    ::testing::Values(
        SharedCase{"SamePathTwice",
                   [](OnThisMachine&) {
                       return std::vector<std::string>{"/dev/null", "/dev/null"};
                   }},
        SharedCase{"ASymlinkAndItsTarget",
                   [](OnThisMachine& t) {
                       return std::vector<std::string>{"/dev/null", t.Link("adapter", "/dev/null")};
                   }},
        SharedCase{"ASymlinkToASymlink",
                   [](OnThisMachine& t) {
                       // Two links deep: second leads to first, which leads to /dev/null, so
                       // following a single link would not be enough to see the match.
                       const std::string first = t.Link("first", "/dev/null");
                       return std::vector<std::string>{t.Link("second", first), "/dev/null"};
                   }},
        SharedCase{"APortNumberAndTheDeviceItNames",
                   [](OnThisMachine&) {
                       return std::vector<std::string>{"COM3", "/dev/null"};
                   }},
        SharedCase{"TwoSpellingsOfOnePort",
                   [](OnThisMachine&) {
                       return std::vector<std::string>{"3", "com3"};
                   }},
        SharedCase{"ADeviceNotPluggedInUnderTwoNames",
                   [](OnThisMachine& t) {
                       // This path is never created, so there is no device to compare and the
                       // match must come from the path itself. Joining with "." leaves "/./" in
                       // the second string, which makes the two differ as text.
                       const fs::path absent = t.dir.path() / "ttyUSB7";
                       return std::vector<std::string>{absent.string(),
                                                       (t.dir.path() / "." / "ttyUSB7").string()};
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A second device node of one device (as a container's /dev has) is that device.
TEST_F(OnThisMachine, ASecondNodeOfOneDeviceIsRefusedAsThatDevice) {
    struct stat null {};
    // What counts here is st_rdev, the device the node stands for; st_dev would be the file system
    // that holds the node.
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    const fs::path node = dir.path() / "null-again";
    // Creating a device node usually needs root privileges, so an ordinary run skips the test
    // instead of failing it.
    if (::mknod(node.c_str(), S_IFCHR | 0666, null.st_rdev) != 0) {
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    }
    const auto loaded = Load({"/dev/null", node.string()});
    ASSERT_TRUE(std::holds_alternative<ConfigError>(loaded));
    const ConfigError& e = std::get<ConfigError>(loaded);
    EXPECT_EQ(e.key, "line[1].port") << e.Text();
    EXPECT_NE(e.message.find(" of line[0]"), std::string::npos) << e.Text();
}

// The counterpart to the refusals above: on Linux these two share major number 1 and differ only
// in the minor, 3 and 5, so the whole device number has to be compared.
TEST_F(OnThisMachine, TwoDevicesAreTwoLines) {
    const auto loaded = Load({"/dev/null", "/dev/zero"});
    // The streamed std::get runs only when the assertion fails. On success the variant holds a
    // BridgeConfig and that call would throw.
    ASSERT_TRUE(std::holds_alternative<BridgeConfig>(loaded))
        << std::get<ConfigError>(loaded).Text();
    EXPECT_TRUE(warnings.empty());
}

TEST_F(OnThisMachine, ADeviceThatIsNotThereIsAWarningNotAFault) {
    const std::string absent = (dir.path() / "ttyUSB9").string();
    const auto loaded = Load({"/dev/null", absent});
    ASSERT_TRUE(std::holds_alternative<BridgeConfig>(loaded))
        << std::get<ConfigError>(loaded).Text();
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].key, "line[1].port");
    EXPECT_EQ(warnings[0].line, kSecondPortLine);
    EXPECT_NE(warnings[0].message.find(absent + " does not exist now"), std::string::npos)
        << warnings[0].Text();
    EXPECT_NE(warnings[0].message.find("plugged in later"), std::string::npos);
}

TEST_F(OnThisMachine, ADirectoryOrAFileIsNoSerialDevice) {
    // The second path is the configuration file itself. Load writes it before checking the ports,
    // so it exists as a regular file by then.
    for (const fs::path& path : {dir.path(), fs::path(dir.path() / "site.toml")}) {
        const auto loaded = Load({"/dev/null", path.string()});
        ASSERT_TRUE(std::holds_alternative<ConfigError>(loaded)) << path;
        const ConfigError& e = std::get<ConfigError>(loaded);
        EXPECT_EQ(e.key, "line[1].port");
        EXPECT_NE(e.message.find("not a serial device"), std::string::npos) << e.Text();
    }
}

// If these were taken for device paths, they would be missing ones and give the "does not exist
// now" warning; hence the check that there are none.
TEST_F(OnThisMachine, ANetworkPortIsNotLookedForAmongTheDevices) {
    const auto loaded = Load({"tcp://127.0.0.1:1502", "rtu+tcp://127.0.0.1:4001"});
    ASSERT_TRUE(std::holds_alternative<BridgeConfig>(loaded))
        << std::get<ConfigError>(loaded).Text();
    EXPECT_TRUE(warnings.empty());
}

TEST_F(OnThisMachine, EveryNamedFileMustBeThere) {
    const fs::path ca = dir.path() / "ca.crt";
    // One byte is enough: the CA and certificate entries both name this file and the error still
    // falls on the key, so loading asks for the file's presence, not for a real certificate.
    std::ofstream(ca) << "x";
    const std::string absent = (dir.path() / "client.key").string();
    const auto loaded =
        Load({"/dev/null"}, "tls_ca_file = \"" + ca.string() + "\"\ntls_cert_file = \"" +
                                ca.string() + "\"\ntls_key_file = \"" + absent + "\"\n");
    ASSERT_TRUE(std::holds_alternative<ConfigError>(loaded));
    const ConfigError& e = std::get<ConfigError>(loaded);
    EXPECT_EQ(e.key, "broker.tls_key_file");
    EXPECT_EQ(e.line, 5) << e.Text();
    EXPECT_NE(e.message.find(absent + " cannot be found"), std::string::npos) << e.Text();

    // Being there is not enough: a directory exists, yet is refused with a different message.
    const auto directory = Load({"/dev/null"}, "tls_ca_file = \"" + dir.path().string() + "\"\n");
    ASSERT_TRUE(std::holds_alternative<ConfigError>(directory));
    EXPECT_EQ(std::get<ConfigError>(directory).key, "broker.tls_ca_file");
    EXPECT_NE(std::get<ConfigError>(directory).message.find("not a regular file"),
              std::string::npos);
}

// What --config names must be a configuration file, and it is refused before it is read.
struct NotAFileCase {
    // The function creates the object inside the given directory, or ignores it for a fixed path,
    // and returns what to load; the text is what must follow the path and ": " in the error.
    const char* name;
    std::function<fs::path(const fs::path& dir)> make;
    std::string says;
};

class NotAConfigFile : public ::testing::TestWithParam<NotAFileCase> {};

// The whole text is compared, so nothing such as a line number may slip in. Were the path read
// first, some cases would not fail but hang: /dev/zero has no end.
TEST_P(NotAConfigFile, IsRefusedUnread) {
    testing::TempDir dir;
    const fs::path path = GetParam().make(dir.path());
    const auto loaded = LoadConfig(path);
    ASSERT_TRUE(std::holds_alternative<ConfigError>(loaded));
    EXPECT_EQ(std::get<ConfigError>(loaded).Text(), path.string() + ": " + GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NotAConfigFile,
    ::testing::Values(NotAFileCase{"Directory", [](const fs::path& d) { return d; },
                                   "is a directory, not a file"},
                      NotAFileCase{"Device", [](const fs::path&) { return fs::path("/dev/zero"); },
                                   "is a device, not a file"},
                      NotAFileCase{"Pipe",
                                   [](const fs::path& d) {
                                       const fs::path fifo = d / "fifo";
                                       // Opening a pipe for reading blocks until a writer appears,
                                       // and none ever does here, so its type must be found out
                                       // without opening it that way.
                                       mkfifo(fifo.c_str(), 0600);
                                       return fifo;
                                   },
                                   "is not a regular file (a pipe or socket)"},
                      NotAFileCase{
                          "Huge",
                          [](const fs::path& d) {
                              const fs::path big = d / "big.toml";
                              std::ofstream(big) << "# sparse\n";
                              // Growing the file this way leaves a hole, so on file systems with
                              // sparse files it takes hardly any disk space. The size is also
                              // beyond a signed 32-bit number, and the message must still print it
                              // in full.
                              fs::resize_file(big, 3'000'000'000);
                              return big;
                          },
                          "is 3000000000 bytes, more than the 1048576 such a file can hold; it was "
                          "not read"}),
    [](const auto& info) { return std::string(info.param.name); });

// A password file as ssh takes a private key: its owner's alone.
struct ModeCase {
    const char* name;
    fs::perms mode;
    std::string says;  // empty: taken
};

class PasswordFileMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PasswordFileMode, OnlyItsOwnerMayReadIt) {
    testing::TempDir dir;
    BrokerConfig b;
    b.passwordFile = (dir.path() / "mqtt.secret").string();
    // Written before the mode is set, because with the owner-read-only mode an ordinary user could
    // no longer open the file for writing.
    std::ofstream(b.passwordFile) << "s3cret\n";
    // Replaces the mode outright, so the umask in force when the file was created has no say in
    // the result.
    fs::permissions(b.passwordFile, GetParam().mode);
    std::string error;
    const std::optional<std::string> password = ReadPassword(b, error);
    if (GetParam().says.empty()) {
        EXPECT_EQ(password, "s3cret") << error;
    } else {
        EXPECT_FALSE(password);
        EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
        // A refusal must name the command that puts it right, and must not repeat the password
        // itself.
        EXPECT_NE(error.find("chmod 600 " + b.passwordFile), std::string::npos) << error;
        EXPECT_EQ(error.find("s3cret"), std::string::npos);
    }
}

using P = fs::perms;
// Read permission for others decides the wording: 0644 and 0404 both say "anyone", the latter with
// no group bit set, while 0640 says "group".
INSTANTIATE_TEST_SUITE_P(
    Modes, PasswordFileMode,
    ::testing::Values(ModeCase{"OwnerOnly", P::owner_read | P::owner_write, ""},
                      ModeCase{"OwnerReadOnly", P::owner_read, ""},
                      ModeCase{"GroupMayWriteNotRead", P::owner_read | P::group_write, ""},
                      ModeCase{"GroupMayRead", P::owner_read | P::owner_write | P::group_read,
                               "can be read by its group (mode 0640)"},
                      ModeCase{"AnyoneMayRead",
                               P::owner_read | P::owner_write | P::group_read | P::others_read,
                               "can be read by anyone (mode 0644)"},
                      ModeCase{"OthersOnly", P::owner_read | P::others_read,
                               "can be read by anyone (mode 0404)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first line of a password file is the password; what no MQTT password can be is refused.
struct TextCase {
    const char* name;
    std::string text;
    std::optional<std::string> password;
    std::string says;
};

class PasswordText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PasswordText, IsTheFirstLineWithoutItsEnd) {
    std::string error;
    EXPECT_EQ(PasswordFromFileText(GetParam().text, error), GetParam().password);
    // A refusal is an empty optional plus a reason in error; for accepted texts the reason is not
    // looked at.
    if (!GetParam().password) {
        EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    }
}

// A carriage return is dropped only right before the newline. An empty first line is refused even
// if text follows. The NUL case passes its length, 6, since the string would otherwise end at the
// NUL. MQTT gives a password's length in two bytes, hence the limit of 65535; the longest case is
// 65536 bytes with its newline, which does not count.
INSTANTIATE_TEST_SUITE_P(
    Texts, PasswordText,
    ::testing::Values(TextCase{"LineEnd", "pa ss\n", "pa ss", ""},
                      TextCase{"WindowsLineEnd", "pa ss\r\nsecond line\n", "pa ss", ""},
                      TextCase{"NoLineEnd", "pa ss", "pa ss", ""},
                      TextCase{"InnerCarriageReturnKept", "a\rb\n", "a\rb", ""},
                      TextCase{"Empty", "", std::nullopt, "empty"},
                      TextCase{"EmptyFirstLine", "\nsecret\n", std::nullopt, "empty"},
                      TextCase{"Nul", std::string("ab\0cd\n", 6), std::nullopt, "NUL"},
                      TextCase{"LongestThatFits", std::string(65535, 'p') + "\n",
                               std::string(65535, 'p'), ""},
                      TextCase{"TooLong", std::string(65536, 'p'), std::nullopt, "65535 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf8Case {
    const char* name;
    std::string text;
    bool valid;
};

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, IsTakenOnlyWellFormed) {
    EXPECT_EQ(ValidUtf8(GetParam().text), GetParam().valid);
}

// The pairs sit on the edges of the encoding: F4 8F BF BF is U+10FFFF, the last code point, and F4
// 90 80 80 would be the one after it. C0 AF and E0 80 AF are longer spellings of "/", which fits
// in one byte. ED A0 80 would be U+D800, a surrogate. E5 announces three bytes, but the cut text
// has two.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8,
    ::testing::Values(Utf8Case{"Ascii", "kt7604/hall", true},
                      Utf8Case{"Chinese", "\xE5\x8C\x97\xE5\xA2\x99", true},  // 北墙
                      Utf8Case{"FourBytes", "\xF0\x9F\x8C\xA1", true},
                      Utf8Case{"Highest", "\xF4\x8F\xBF\xBF", true},
                      Utf8Case{"BeyondTheHighest", "\xF4\x90\x80\x80", false},
                      Utf8Case{"StrayContinuation", "a\x80", false},
                      Utf8Case{"Overlong", "\xC0\xAF", false},
                      Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", false},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"Cut", "\xE5\x8C", false}, Utf8Case{"Latin1", "K\xF6ln", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::bridge
