/*
 * Tries the file system calls on real entries in temporary directories. LookAt is asked about one
 * entry of each kind, made by the table's own functions with plain system calls. CreateNew and
 * OutputFile are then judged by what is found on disk afterwards, read back through a separate
 * stream or through LookAt.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "tests/support/temp_dir.h"

namespace kt7604::platform {
namespace {

namespace fs = std::filesystem;

struct KindRow {
    const char* name;
    // Makes the entry at the path; false when this machine cannot (mknod without the right).
    std::function<bool(const fs::path&)> make;
    EntryKind kind;
};

void PrintTo(const KindRow& row, std::ostream* os) {
    *os << row.name;
}

class LookAtTest : public ::testing::TestWithParam<KindRow> {
protected:
    testing::TempDir dir;
};

TEST_P(LookAtTest, NamesWhatStandsThereWithoutFollowingALink) {
    const fs::path path = dir.path() / "entry";
    if (!GetParam().make(path)) {
        // The reason shown is errno as the maker left it, so no other call may come between the
        // two.
        GTEST_SKIP() << "cannot make it here: " << std::strerror(errno);
    }
    std::error_code error;
    const EntryInfo info = LookAt(path, error);
    // Nothing at the path is an answer, Missing, and not an error.
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(info.kind, GetParam().kind);
}

// Binding is what makes the entry at the path, and the entry stays when the descriptor is closed.
bool MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied, so the zero from the initialiser still ends a path
    // that fills it.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, LookAtTest,
    ::testing::Values(
        KindRow{"Missing", [](const fs::path&) { return true; }, EntryKind::Missing},
        KindRow{"Regular", [](const fs::path& p) { return std::ofstream(p).good(); },
                EntryKind::Regular},
        KindRow{"Directory", [](const fs::path& p) { return fs::create_directory(p); },
                EntryKind::Directory},
        KindRow{"LinkToAFile",
                [](const fs::path& p) {
                    // The target is a regular file, so a lookup that followed the link would
                    // answer Regular; for the dangling link below it would answer Missing.
                    std::ofstream(p.string() + ".real") << "x";
                    return ::symlink((p.string() + ".real").c_str(), p.c_str()) == 0;
                },
                EntryKind::Link},
        KindRow{"DanglingLink",
                [](const fs::path& p) { return ::symlink("nowhere", p.c_str()) == 0; },
                EntryKind::Link},
        KindRow{"Fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
                EntryKind::Other},
        KindRow{"CharacterDevice",
                [](const fs::path& p) {
                    return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
                },
                EntryKind::Other},
        KindRow{"Socket", MakeSocket, EntryKind::Other}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LookAt, KeepsThePermissionBits) {
    testing::TempDir dir;
    const fs::path path = dir.path() / "file";
    std::ofstream(path) << "x";
    // The mode has the set-user-ID bit above 0751, so a mask of 0777 would lose it. It is set
    // after the write, since writing to a file can clear that bit.
    ASSERT_EQ(::chmod(path.c_str(), 04751), 0);
    std::error_code error;
    EXPECT_EQ(LookAt(path, error).permissions, static_cast<fs::perms>(04751));
}

TEST(CreateNew, RefusesANameThatIsTakenAndLeavesItAlone) {
    testing::TempDir dir;
    const fs::path path = dir.path() / "file";
    std::ofstream(path) << "old";
    OutputFile file;
    EXPECT_EQ(CreateNew(path, nullptr, file), std::errc::file_exists);
    EXPECT_FALSE(file.IsOpen());
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST(CreateNew, GivesExactlyThePermissionsAskedForWhateverTheUmask) {
    testing::TempDir dir;
    // This umask would cut 0644 down to 0600, so the mode given to open is not enough for the file
    // asked for. The umask belongs to the whole process: it is put back before the first
    // assertion, which could leave the test early.
    const mode_t previous = ::umask(077);
    OutputFile asked;
    OutputFile plain;
    const fs::perms wanted = static_cast<fs::perms>(0644);
    const std::error_code askedError = CreateNew(dir.path() / "asked", &wanted, asked);
    const std::error_code plainError = CreateNew(dir.path() / "plain", nullptr, plain);
    ::umask(previous);
    ASSERT_FALSE(askedError);
    ASSERT_FALSE(plainError);
    std::error_code error;
    EXPECT_EQ(LookAt(dir.path() / "asked", error).permissions, wanted);
    EXPECT_EQ(LookAt(dir.path() / "plain", error).permissions, static_cast<fs::perms>(0600));
}

TEST(OutputFile, WritesAtTheEndAfterTheFileWasCutBack) {
    testing::TempDir dir;
    const fs::path path = dir.path() / "file";
    OutputFile file;
    ASSERT_FALSE(CreateNew(path, nullptr, file));
    ASSERT_FALSE(file.Write("abcdef"));
    // Cutting the file does not move the write position, which stays at 6. Without appending, XY
    // would land there behind four zero bytes, not directly after ab.
    ASSERT_EQ(::ftruncate(static_cast<int>(file.native()), 2), 0);
    ASSERT_FALSE(file.Write("XY"));
    ASSERT_FALSE(file.Sync());
    ASSERT_FALSE(file.Close());
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abXY");
}

}  // namespace
}  // namespace kt7604::platform
