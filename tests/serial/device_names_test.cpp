/*
 * Checks how a port number or a text typed for a port becomes the name of the device to open. A
 * number from 1 to 255 is first looked up in a variable named KT7604_COM plus the number; if that
 * is absent or empty, the platform's naming rule gives the name. A text is first tried as a port
 * number, and what isn't one is passed on as a path. Most tests hand in their own lookup function,
 * so their results don't depend on the environment of the process.
 */
#include "serial/device_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/scoped_env.h"

namespace kt7604 {
namespace {

// The environment map stands in for the process environment and may be left empty. An expected
// nullopt means that the number names no device.
struct NameRow {
    std::string name;
    int number;
    PortNaming naming;
    std::map<std::string, std::string> environment;
    std::optional<std::string> expected;
};

// GoogleTest finds this overload through the namespace of NameRow and shows the row's name in its
// messages instead of a dump of the bytes.
void PrintTo(const NameRow& row, std::ostream* os) {
    *os << row.name;
}

class DeviceNameMapping : public ::testing::TestWithParam<NameRow> {};

TEST_P(DeviceNameMapping, NamesTheDevice) {
    const NameRow& row = GetParam();
    // The lambda holds a reference to the row, which stays valid because the lookup is used only
    // within this test body.
    const EnvironmentLookup lookup = [&row](const std::string& name) -> std::optional<std::string> {
        const auto found = row.environment.find(name);
        if (found == row.environment.end()) {
            // An unset variable gives nullopt. A variable set to an empty text is returned as
            // such, and the mapping itself must treat it like an unset one.
            return std::nullopt;
        }
        return found->second;
    };
    EXPECT_EQ(DeviceNameForPort(row.number, row.naming, lookup), row.expected);
}

const std::map<std::string, std::string> kCom4Usb{{"KT7604_COM4", "/dev/ttyUSB0"}};

// Posix names count from zero, so port 4 is /dev/ttyS3, while Windows names keep the number. A set
// variable wins under both rules and its text is taken over unchanged, even a network address. The
// range outranks the variable: port 256 gives nullopt although KT7604_COM256 is set.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DeviceNameMapping,
    ::testing::Values(
        NameRow{"PosixFirstPort", 1, PortNaming::Posix, {}, "/dev/ttyS0"},
        NameRow{"PosixPort4", 4, PortNaming::Posix, {}, "/dev/ttyS3"},
        NameRow{"PosixLastPort", 255, PortNaming::Posix, {}, "/dev/ttyS254"},
        NameRow{"PosixVariableNamesTheDevice", 4, PortNaming::Posix, kCom4Usb, "/dev/ttyUSB0"},
        NameRow{"PosixVariableOfAnotherPort", 5, PortNaming::Posix, kCom4Usb, "/dev/ttyS4"},
        NameRow{"PosixVariableOfPort40IsNotPort4",
                4,
                PortNaming::Posix,
                {{"KT7604_COM40", "/dev/ttyUSB9"}},
                "/dev/ttyS3"},
        NameRow{"PosixEmptyVariable", 4, PortNaming::Posix, {{"KT7604_COM4", ""}}, "/dev/ttyS3"},
        NameRow{"PosixZero", 0, PortNaming::Posix, kCom4Usb, std::nullopt},
        NameRow{"PosixNegative", -4, PortNaming::Posix, kCom4Usb, std::nullopt},
        NameRow{
            "PosixAboveLast", 256, PortNaming::Posix, {{"KT7604_COM256", "/dev/x"}}, std::nullopt},
        NameRow{"PosixLargest16Bit", 32767, PortNaming::Posix, {}, std::nullopt},
        NameRow{"WindowsFirstPort", 1, PortNaming::Windows, {}, "COM1"},
        NameRow{"WindowsPort16", 16, PortNaming::Windows, {}, "COM16"},
        NameRow{"WindowsLastPort", 255, PortNaming::Windows, {}, "COM255"},
        NameRow{"WindowsVariableNamesTheDevice", 4, PortNaming::Windows, kCom4Usb, "/dev/ttyUSB0"},
        NameRow{"WindowsVariableNamesANetworkPort",
                4,
                PortNaming::Windows,
                {{"KT7604_COM4", "rtu+tcp://127.0.0.1:4001"}},
                "rtu+tcp://127.0.0.1:4001"},
        NameRow{"WindowsVariableOfAnotherPort", 5, PortNaming::Windows, kCom4Usb, "COM5"},
        NameRow{"WindowsEmptyVariable", 4, PortNaming::Windows, {{"KT7604_COM4", ""}}, "COM4"},
        NameRow{"WindowsZero", 0, PortNaming::Windows, {}, std::nullopt},
        NameRow{"WindowsAboveLast", 256, PortNaming::Windows, {}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(DeviceNameEnvironment, ThePortVariableOfTheProcessEnvironmentNamesTheDevice) {
    EXPECT_EQ(PortDeviceVariable(7), "KT7604_COM7");
    const testing::ScopedEnv env("KT7604_COM207", "/dev/pts/77");
    // Without a lookup argument the process environment is read. Port 208 has no variable set by
    // this test, so it shows the fallback next to the override.
    EXPECT_EQ(DeviceNameForPort(207, PortNaming::Posix), "/dev/pts/77");
    EXPECT_EQ(DeviceNameForPort(208, PortNaming::Posix), "/dev/ttyS207");
}

// One text is checked against two functions, so a row can tell apart a text that is no number from
// a number that names no port.
struct PortTextRow {
    std::string name;
    std::string text;
    std::optional<int> number;          // PortNumberOf
    std::optional<std::string> device;  // DeviceForPortText, with KT7604_COM4 set
    // Stands last with a default so that rows for Posix can leave it out.
    PortNaming naming = PortNaming::Posix;
};

void PrintTo(const PortTextRow& row, std::ostream* os) {
    *os << row.name;
}

class PortTexts : public ::testing::TestWithParam<PortTextRow> {};

// PortNumberOf reads the number without checking its range: "COM256" gives 256 and "0" gives 0.
// DeviceForPortText then finds no device for either and returns nullopt, rather than falling back
// to treating the text as a path.
TEST_P(PortTexts, NameANumberedPortOrAPath) {
    const PortTextRow& row = GetParam();
    const EnvironmentLookup lookup = [](const std::string& name) -> std::optional<std::string> {
        if (name == "KT7604_COM4") {
            return "/dev/ttyUSB7";
        }
        return std::nullopt;
    };
    EXPECT_EQ(PortNumberOf(row.text), row.number);
    EXPECT_EQ(DeviceForPortText(row.text, lookup, row.naming), row.device);
}

// Up to four digits are a number, with leading zeros allowed, so "0255" is port 255 but "12345" is
// a path. COM is matched in any case and may follow the Windows device prefix, yet digits must
// come after it and nothing after them. The prefix with bare digits stays a path, and paths come
// back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, PortTexts,
    ::testing::Values(
        PortTextRow{"NumberByItsVariable", "4", 4, "/dev/ttyUSB7"},
        PortTextRow{"ComNameByItsVariable", "COM4", 4, "/dev/ttyUSB7"},
        PortTextRow{"ComNameInAnyCase", "cOm2", 2, "/dev/ttyS1"},
        PortTextRow{"FourDigitsAreANumber", "0255", 255, "/dev/ttyS254"},
        PortTextRow{"ZeroNamesNoPort", "0", 0, std::nullopt},
        PortTextRow{"Com256NamesNoPort", "COM256", 256, std::nullopt},
        PortTextRow{"FiveDigitsAreAPath", "12345", std::nullopt, "12345"},
        PortTextRow{"ComAloneIsAPath", "COM", std::nullopt, "COM"},
        PortTextRow{"ComWithATailIsAPath", "COM4x", std::nullopt, "COM4x"},
        PortTextRow{"SignedIsAPath", "-1", std::nullopt, "-1"},
        PortTextRow{"DevicePath", "/dev/pts/3", std::nullopt, "/dev/pts/3"},
        PortTextRow{"WindowsDeviceNameByItsVariable", "\\\\.\\COM4", 4, "/dev/ttyUSB7"},
        PortTextRow{"WindowsDeviceNameOfPort12", "\\\\.\\com12", 12, "COM12", PortNaming::Windows},
        PortTextRow{"WindowsNumberOfPort3", "3", 3, "COM3", PortNaming::Windows},
        PortTextRow{"WindowsDeviceNameWithoutComIsAPath", "\\\\.\\4", std::nullopt, "\\\\.\\4"},
        PortTextRow{"WindowsOtherDeviceIsAPath", "\\\\.\\CNCA0", std::nullopt, "\\\\.\\CNCA0",
                    PortNaming::Windows}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kt7604
