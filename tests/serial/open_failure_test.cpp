// Why an open failed: the driver's report and a fresh look at the device give the reason, the
// reason gives kt7604ctl's and the bridge's line and the window's dialout hint. The access
// check tells a device this user may not read and write from a missing one; root may open
// anything, so those checks run in a child process that has become the unprivileged user
// nobody, with the groups of the row.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "serial/open_failure.h"
#include "tests/support/temp_dir.h"

namespace kt7604::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

std::optional<gid_t> GroupId(const char* name) {
    const group* entry = ::getgrnam(name);
    return entry == nullptr ? std::nullopt : std::optional<gid_t>(entry->gr_gid);
}

// What CheckDeviceAccess says of `device` for the user nobody in `groups`. Needs root.
DeviceAccess AccessAsNobody(const std::filesystem::path& device, const std::vector<gid_t>& groups) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 ||
            ::setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(100);
        }
        ::_exit(static_cast<int>(CheckDeviceAccess(device.string())));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 100) {
        ADD_FAILURE() << "the child could not become nobody";
        return DeviceAccess::Allowed;
    }
    return static_cast<DeviceAccess>(WEXITSTATUS(status));
}

struct AccessRow {
    const char* name;
    bool exists;
    mode_t mode;
    bool inDialout;  // the user is a member of dialout, which owns the device
    DeviceAccess expected;
};

void PrintTo(const AccessRow& row, std::ostream* os) {
    *os << row.name;
}

class DeviceAccessTest : public ::testing::TestWithParam<AccessRow> {
protected:
    TempDir dir;
    std::filesystem::path device = dir.path() / "ttyUSB0";
};

TEST_P(DeviceAccessTest, TellsPermissionFromAbsence) {
    const AccessRow& row = GetParam();
    const std::optional<gid_t> dialout = GroupId("dialout");
    if (!dialout) {
        GTEST_SKIP() << "no group dialout on this system";
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    // The child must reach the file.
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    if (row.exists) {
        std::ofstream(device).put('x');
        ASSERT_EQ(::chown(device.c_str(), 0, *dialout), 0);
        ASSERT_EQ(::chmod(device.c_str(), row.mode), 0);
    }
    std::vector<gid_t> groups;
    if (row.inDialout) {
        groups.push_back(*dialout);
    }
    EXPECT_EQ(AccessAsNobody(device, groups), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceAccessTest,
    ::testing::Values(
        AccessRow{"OwnerOnlyDevice", true, 0000, false, DeviceAccess::Denied},
        AccessRow{"GroupDeviceOutsideTheGroup", true, 0660, false, DeviceAccess::Denied},
        AccessRow{"GroupDeviceInsideTheGroup", true, 0660, true, DeviceAccess::Allowed},
        AccessRow{"ReadOnlyForTheGroup", true, 0640, true, DeviceAccess::Denied},
        AccessRow{"OpenToAll", true, 0666, false, DeviceAccess::Allowed},
        AccessRow{"Missing", false, 0, false, DeviceAccess::Missing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionHintTest, NamesTheDialoutGroupAndTheCommand) {
    TempDir dir;
    const std::filesystem::path device = dir.path() / "ttyUSB0";
    std::ofstream(device).put('x');
    const std::optional<gid_t> dialout = GroupId("dialout");
    if (!dialout || ::chown(device.c_str(), ::geteuid(), *dialout) != 0) {
        GTEST_SKIP() << "cannot give the device to dialout here";
    }
    EXPECT_EQ(PermissionHint(device.string()),
              "no permission to open " + device.string() +
                  ": add yourself to the group dialout with `sudo usermod -aG dialout $USER`, "
                  "then log in again");
}

TEST(PermissionHintTest, NamesTheGroupThatOwnsAnotherDevice) {
    TempDir dir;
    const std::filesystem::path device = dir.path() / "ttyACM0";
    std::ofstream(device).put('x');
    const std::optional<gid_t> tty = GroupId("tty");
    if (!tty || ::chown(device.c_str(), ::geteuid(), *tty) != 0) {
        GTEST_SKIP() << "cannot give the device to tty here";
    }
    EXPECT_NE(PermissionHint(device.string()).find("`sudo usermod -aG tty $USER`"),
              std::string::npos);
}

TEST(OpenFailureHintTest, GivenOnlyWhenPermissionIsTheReason) {
    TempDir dir;
    const std::string device = (dir.path() / "ttyS0").string();
    std::ofstream(device).put('x');
    for (const OpenFailure reason :
         {OpenFailure::None, OpenFailure::Missing, OpenFailure::Busy, OpenFailure::Other}) {
        EXPECT_EQ(OpenFailureHint({reason, device, "refused"}), std::nullopt)
            << static_cast<int>(reason);
    }
    EXPECT_EQ(OpenFailureHint({OpenFailure::Permission, device, "Permission denied"}),
              PermissionHint(device));
}

// The device as the row leaves it, and what the driver said of its open.
enum class Device { Absent, File, CharacterDevice };

struct ClassifyRow {
    const char* name;
    Device device;
    DriverRefusal reported;
    OpenFailure expected;
};

void PrintTo(const ClassifyRow& row, std::ostream* os) {
    *os << row.name;
}

class ClassifyOpenFailureTest : public ::testing::TestWithParam<ClassifyRow> {};

TEST_P(ClassifyOpenFailureTest, ReasonFromTheDriverAndTheDevice) {
    const ClassifyRow& row = GetParam();
    TempDir dir;
    std::string device = (dir.path() / "ttyUSB0").string();
    if (row.device == Device::File) {
        std::ofstream(device).put('x');
    } else if (row.device == Device::CharacterDevice) {
        device = "/dev/null";  // a character device every user may read and write
    }
    const OpenError error = ClassifyOpenFailure(device, row.reported, "the system's words");
    EXPECT_EQ(error.reason, row.expected);
    EXPECT_EQ(error.device, device);
    EXPECT_EQ(error.message, "the system's words");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ClassifyOpenFailureTest,
    ::testing::Values(ClassifyRow{"AbsentWhateverTheDriverSaid", Device::Absent,
                                  DriverRefusal::Other, OpenFailure::Missing},
                      ClassifyRow{"AbsentAndNotFound", Device::Absent, DriverRefusal::NotFound,
                                  OpenFailure::Missing},
                      ClassifyRow{"GoneBetweenDriverAndLook", Device::CharacterDevice,
                                  DriverRefusal::NotFound, OpenFailure::Missing},
                      ClassifyRow{"RefusedThoughPermittedIsHeldElsewhere", Device::CharacterDevice,
                                  DriverRefusal::Refused, OpenFailure::Busy},
                      ClassifyRow{"AnythingElse", Device::CharacterDevice, DriverRefusal::Other,
                                  OpenFailure::Other},
                      ClassifyRow{"NotASerialDevice", Device::File, DriverRefusal::Other,
                                  OpenFailure::Other}),
    [](const auto& info) { return std::string(info.param.name); });

// A device of dialout that the user nobody, outside the group, may not open: whatever the
// driver said, the reason is permission. Needs root.
TEST(ClassifyOpenFailureAsNobody, ADeniedDeviceIsPermissionEvenWhenTheDriverSaidRefused) {
    const std::optional<gid_t> dialout = GroupId("dialout");
    if (!dialout || ::geteuid() != 0) {
        GTEST_SKIP() << "needs root and the group dialout";
    }
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    const std::filesystem::path device = dir.path() / "ttyUSB0";
    std::ofstream(device).put('x');
    ASSERT_EQ(::chown(device.c_str(), 0, *dialout), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(100);
        }
        const OpenError error =
            ClassifyOpenFailure(device.string(), DriverRefusal::Refused, "Permission denied");
        ::_exit(static_cast<int>(error.reason));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "the child could not become nobody";
    EXPECT_EQ(static_cast<OpenFailure>(WEXITSTATUS(status)), OpenFailure::Permission);
}

// The lines kt7604ctl and the bridge print, as an operator reads them.
struct TextRow {
    const char* name;
    OpenFailure reason;
    const char* device;  // empty: none; "FILE": a plain file the test makes
    const char* message;
    const char* expected;  // with FILE standing for the file's path
};

void PrintTo(const TextRow& row, std::ostream* os) {
    *os << row.name;
}

class OpenFailureTextTest : public ::testing::TestWithParam<TextRow> {};

TEST_P(OpenFailureTextTest, OneLineNamingTheDevice) {
    const TextRow& row = GetParam();
    TempDir dir;
    std::string device = row.device;
    std::string expected = row.expected;
    if (device == "FILE") {
        device = (dir.path() / "ttyUSB0").string();
        std::ofstream(device).put('x');
        expected.replace(expected.find("FILE"), 4, device);
    }
    EXPECT_EQ(OpenFailureText({row.reason, device, row.message}), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, OpenFailureTextTest,
    ::testing::Values(TextRow{"Missing", OpenFailure::Missing, "/dev/ttyUSB7",
                              "No such file or directory", "无法打开串口 /dev/ttyUSB7：设备不存在"},
                      TextRow{"Busy", OpenFailure::Busy, "/dev/null", "Permission denied",
                              "无法打开串口 /dev/null：串口已被其他程序占用"},
                      TextRow{"OtherWithTheSystemsWords", OpenFailure::Other, "/dev/null",
                              "Unsupported operation",
                              "无法打开串口 /dev/null：Unsupported operation"},
                      TextRow{"OtherOnAPlainFile", OpenFailure::Other, "FILE",
                              "Unsupported operation", "无法打开串口 FILE：不是串口设备"},
                      TextRow{"NoDeviceForThePortNumber", OpenFailure::Missing, "",
                              "no device for port COM0", "无法打开串口：设备不存在"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenFailureTextTest, PermissionCarriesTheHint) {
    TempDir dir;
    const std::string device = (dir.path() / "ttyUSB0").string();
    std::ofstream(device).put('x');
    EXPECT_EQ(OpenFailureText({OpenFailure::Permission, device, "Permission denied"}),
              "无法打开串口 " + device + "：没有读写权限；" + PermissionHint(device));
}

}  // namespace
}  // namespace kt7604::testing
