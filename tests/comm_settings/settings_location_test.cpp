// Which comm.set the start-up reads and the save writes: beside a writable program, else the
// user's first, then the one beside the program, then the system default, with every save
// going to the user's.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "comm_settings/settings_location.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmpfs_mount.h"

namespace kt7604::testing {
namespace {

namespace fs = std::filesystem;

enum class Place { Beside, User, System };

struct LookupRow {
    const char* name;
    bool programDirectoryWritable;
    bool userKnown;  // a configuration directory is known for the user
    bool userFile, besideFile, systemFile;
    Place read;
    Place save;
};

void PrintTo(const LookupRow& row, std::ostream* os) {
    *os << row.name;
}

class SettingsLookupTest : public ::testing::TestWithParam<LookupRow> {
protected:
    void SetUp() override {
        fs::create_directories(program);
        fs::create_directories(system.parent_path());
    }

    static void Touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "1,9600\r\n";
    }

    fs::path PathOf(Place place) const {
        switch (place) {
            case Place::Beside:
                return program / "comm.set";
            case Place::User:
                return config / "kt7604" / "comm.set";
            case Place::System:
                return system;
        }
        return {};
    }

    TempDir dir;
    fs::path program = dir.path() / "bin";
    fs::path config = dir.path() / "home" / ".config";
    fs::path system = dir.path() / "etc" / "kt7604" / "comm.set";
};

TEST_P(SettingsLookupTest, ReadsTheFirstThatExistsAndSavesToTheRightOne) {
    const LookupRow& row = GetParam();
    if (row.userFile) {
        Touch(PathOf(Place::User));
    }
    if (row.besideFile) {
        Touch(PathOf(Place::Beside));
    }
    if (row.systemFile) {
        Touch(PathOf(Place::System));
    }
    SettingsPlaces places;
    places.programDirectory = program;
    places.programDirectoryWritable = row.programDirectoryWritable;
    places.userConfigDirectory = row.userKnown ? config : fs::path();
    places.systemDefault = system;

    const SettingsFiles files = LocateSettings(places);
    EXPECT_EQ(files.read, PathOf(row.read));
    EXPECT_EQ(files.save, PathOf(row.save));
}

INSTANTIATE_TEST_SUITE_P(
    Lookup, SettingsLookupTest,
    ::testing::Values(
        // A build tree or a portable copy keeps its own, whatever else there is.
        LookupRow{"WritableProgramDirectoryWithAllThree", true, true, true, true, true,
                  Place::Beside, Place::Beside},
        LookupRow{"WritableProgramDirectoryWithNone", true, true, false, false, false,
                  Place::Beside, Place::Beside},
        LookupRow{"UserFileFirst", false, true, true, true, true, Place::User, Place::User},
        LookupRow{"UserFileAlone", false, true, true, false, false, Place::User, Place::User},
        LookupRow{"BesideTheProgramBeforeTheSystemDefault", false, true, false, true, true,
                  Place::Beside, Place::User},
        LookupRow{"SystemDefaultLast", false, true, false, false, true, Place::System, Place::User},
        // The start-up then reports the user's file, and the first save makes it.
        LookupRow{"NoneAtAll", false, true, false, false, false, Place::User, Place::User},
        // Nowhere of the user's to save to: the old place, whose save fails with its reason.
        LookupRow{"NoHomeKnown", false, false, false, false, true, Place::Beside, Place::Beside}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramDirectoryWritableTest, AWritableDirectoryOfItsOwnKeepsItsSettings) {
    TempDir dir;
    EXPECT_TRUE(ProgramDirectoryWritable(dir.path(), "/usr/bin"));
    EXPECT_TRUE(ProgramDirectoryWritable(dir.path(), ""));
}

// Root may write there, but the package owns it: an installed program never keeps settings
// beside itself, by whatever name the directory is reached.
TEST(ProgramDirectoryWritableTest, TheInstalledProgramDirectoryCountsAsNotWritable) {
    TempDir dir;
    const fs::path bin = dir.path() / "usr" / "bin";
    fs::create_directories(bin);
    fs::create_directory_symlink(bin, dir.path() / "bin");
    EXPECT_FALSE(ProgramDirectoryWritable(bin, bin));
    EXPECT_FALSE(ProgramDirectoryWritable(dir.path() / "bin", bin));
    EXPECT_TRUE(ProgramDirectoryWritable(dir.path(), bin));
}

TEST(ProgramDirectoryWritableTest, AReadOnlyFileSystemIsNotWritableEvenForRoot) {
    TempDir dir;
    TmpfsMount mount(dir.path() / "bin", "size=16k");
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(mount.error());
    }
    EXPECT_TRUE(ProgramDirectoryWritable(dir.path() / "bin", ""));
    ASSERT_TRUE(mount.RemountReadOnly()) << std::strerror(errno);
    EXPECT_FALSE(ProgramDirectoryWritable(dir.path() / "bin", ""));
}

TEST(ProgramDirectoryWritableTest, AMissingDirectoryIsNotWritable) {
    TempDir dir;
    EXPECT_FALSE(ProgramDirectoryWritable(dir.path() / "gone", ""));
}

TEST(RunningProgramDirectoryTest, IsTheDirectoryOfThisTestProgram) {
    EXPECT_TRUE(fs::equivalent(RunningProgramDirectory(), KT7604_TEST_BINARY_DIR));
}

// Where the system default lies from the programs' directory, for the usual prefixes.
std::optional<fs::path> SysconfFromBindir(const std::string& prefix) {
    if (prefix == "/usr") {
        return "../../etc";  // /usr/bin -> /etc
    }
    if (prefix == "/usr/local") {
        return "../etc";  // /usr/local/bin -> /usr/local/etc
    }
    return std::nullopt;
}

// A build tree's program keeps its settings beside itself; the same program with its
// directory read-only reads the system default of its installation.
TEST(SettingsFilesOfProgramTest, BesideAWritableProgramElseTheInstallationsDefault) {
    const std::optional<fs::path> sysconf = SysconfFromBindir(KT7604_TEST_INSTALL_PREFIX);
    if (!sysconf) {
        GTEST_SKIP() << "no expectation for the prefix " << KT7604_TEST_INSTALL_PREFIX;
    }
    TempDir dir;
    const fs::path bin = dir.path() / "usr" / "bin";
    fs::create_directories(bin);
    EXPECT_EQ(SettingsFilesOfProgram(bin).read, bin / "comm.set");
    EXPECT_EQ(SettingsFilesOfProgram(bin).save, bin / "comm.set");

    const fs::path system = (bin / *sysconf / "kt7604" / "comm.set").lexically_normal();
    fs::create_directories(system.parent_path());
    std::ofstream(system, std::ios::binary) << "1,9600\r\n";
    TmpfsMount mount(bin, "size=16k");
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(mount.error());
    }
    ASSERT_TRUE(mount.RemountReadOnly()) << std::strerror(errno);
    const fs::path config = dir.path() / "config";
    ScopedEnv xdg("XDG_CONFIG_HOME", config.string());

    const SettingsFiles files = SettingsFilesOfProgram(bin);
    EXPECT_EQ(files.read, system);
    EXPECT_EQ(files.save, config / "kt7604" / "comm.set");
}

struct ConfigRow {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* expected;
};

void PrintTo(const ConfigRow& row, std::ostream* os) {
    *os << row.name;
}

class UserConfigDirectoryTest : public ::testing::TestWithParam<ConfigRow> {};

TEST_P(UserConfigDirectoryTest, FollowsTheBaseDirectoryRules) {
    const ConfigRow& row = GetParam();
    const EnvironmentLookup environment = [&row](const std::string& name) {
        const auto found = row.environment.find(name);
        return found == row.environment.end() ? std::nullopt
                                              : std::optional<std::string>(found->second);
    };
    EXPECT_EQ(UserConfigDirectory(environment), fs::path(row.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Environment, UserConfigDirectoryTest,
    ::testing::Values(ConfigRow{"XdgConfigHome",
                                {{"XDG_CONFIG_HOME", "/srv/cfg"}, {"HOME", "/home/ops"}},
                                "/srv/cfg"},
                      ConfigRow{"HomeWithoutXdg", {{"HOME", "/home/ops"}}, "/home/ops/.config"},
                      // A relative or empty XDG_CONFIG_HOME is to be ignored.
                      ConfigRow{"RelativeXdgIgnored",
                                {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/ops"}},
                                "/home/ops/.config"},
                      ConfigRow{"EmptyXdgIgnored",
                                {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/ops"}},
                                "/home/ops/.config"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::testing
