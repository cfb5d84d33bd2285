// Why an open failed: the driver's report and a fresh look at the device give the fault, the
// fault gives the window's dialout hint. The access
// check tells a device this user may not read and write from a missing one; root may open
// anything, so those checks run in a child process that has become the unprivileged user
// nobody, with the groups of the row.

#include <gtest/gtest.h>

#include <cstdio>

#include <grp.h>
#include <pwd.h>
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

struct HintRow {
    const char* name;
    const char* group;  // the device's group
    mode_t mode;
    const char* join;  // the group the hint tells to join; nullptr: owner and mode instead
    friend void PrintTo(const HintRow& r, std::ostream* os) { *os << r.name; }
};

class PermissionFactsTest : public ::testing::TestWithParam<HintRow> {};

TEST_P(PermissionFactsTest, NameAGroupOnlyWhenJoiningItWouldHelp) {
    const HintRow& row = GetParam();
    TempDir dir;
    const std::filesystem::path device = dir.path() / "ttyUSB0";
    std::ofstream(device).put('x');
    const std::optional<gid_t> gid = GroupId(row.group);
    if (!gid || ::chown(device.c_str(), ::geteuid(), *gid) != 0) {
        GTEST_SKIP() << "cannot give the device to " << row.group << " here";
    }
    ASSERT_EQ(::chmod(device.c_str(), row.mode), 0);
    const PermissionFacts facts = PermissionFactsOf(device.string());
    EXPECT_EQ(facts.serialGroup, "dialout");
    if (row.join != nullptr) {
        EXPECT_EQ(facts.joinGroup, row.join);
        return;
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(row.mode));
    EXPECT_EQ(facts.joinGroup, "");
    EXPECT_EQ(facts.group, row.group);
    EXPECT_EQ(facts.mode, mode);
    EXPECT_EQ(facts.owner, ::getpwuid(::geteuid())->pw_name);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, PermissionFactsTest,
    ::testing::Values(HintRow{"DialoutAsDebianHasIt", "dialout", 0660, "dialout"},
                      HintRow{"AnotherGroupThatMayUseIt", "tty", 0660, "tty"},
                      HintRow{"RootsGroupIsNeverToJoin", "root", 0660, nullptr},
                      HintRow{"OwnerOnly", "root", 0600, nullptr},
                      HintRow{"DialoutButOwnerOnly", "dialout", 0600, nullptr},
                      HintRow{"GroupMayOnlyRead", "dialout", 0640, nullptr},
                      HintRow{"PseudoTerminalGroupMayOnlyWrite", "tty", 0620, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PermissionFactsTest, ADeviceThatCannotBeLookedAtNamesTheSerialGroup) {
    TempDir dir;
    EXPECT_EQ(PermissionFactsOf((dir.path() / "absent").string()).joinGroup, "dialout");
}

// The device as the row leaves it, and what the driver said of its open.
enum class Device { Absent, File, CharacterDevice };

struct ClassifyRow {
    const char* name;
    Device device;
    LinkFault reported;
    LinkFault expected;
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
    const LinkFailure error = ClassifyOpenFailure(device, row.reported, "the system's words");
    EXPECT_EQ(error.fault, row.expected);
    EXPECT_EQ(error.link, device);
    EXPECT_EQ(error.message, "the system's words");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ClassifyOpenFailureTest,
    ::testing::Values(
        ClassifyRow{"AbsentWhateverTheDriverSaid", Device::Absent, LinkFault::Other,
                    LinkFault::Missing},
        ClassifyRow{"AbsentAndNotFound", Device::Absent, LinkFault::Missing, LinkFault::Missing},
        ClassifyRow{"GoneBetweenDriverAndLook", Device::CharacterDevice, LinkFault::Missing,
                    LinkFault::Missing},
        ClassifyRow{"RefusedThoughPermittedIsHeldElsewhere", Device::CharacterDevice,
                    LinkFault::Permission, LinkFault::Busy},
        ClassifyRow{"AnythingElse", Device::CharacterDevice, LinkFault::Other, LinkFault::Other},
        ClassifyRow{"NotASerialDevice", Device::File, LinkFault::Other, LinkFault::NotSerial}),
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
        const LinkFailure error =
            ClassifyOpenFailure(device.string(), LinkFault::Permission, "Permission denied");
        // The advice travels with the fault: the device's group, which may use it, is to join.
        if (error.permission.joinGroup != "dialout") {
            ::_exit(101);
        }
        ::_exit(static_cast<int>(error.fault));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "the child could not become nobody";
    ASSERT_NE(WEXITSTATUS(status), 101) << "the failure came without the group to join";
    EXPECT_EQ(static_cast<LinkFault>(WEXITSTATUS(status)), LinkFault::Permission);
}

}  // namespace
}  // namespace kt7604::testing
