/*
 * Checks on real directory entries that replacing a file either puts the whole new content in
 * place or leaves the old entry as it was. Most tests prepare a target in a temporary directory,
 * call ReplaceFile, and then look at the returned fault, the target and the names beside it. An
 * empty result means success; a fault names the step that stopped the replacement. Two tests drive
 * FileReplacement by hand to look between Begin and Commit, and the last ones cover
 * ReplaceWithLink and the reasons made from faults.
 */
#include "toolkit/file_replace.h"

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
#include "tests/support/tmpfs_mount.h"

namespace kt7604::toolkit {
namespace {

namespace fs = std::filesystem;
using Step = ReplaceFault::Step;

// Follows links, and gives an empty string for a file that cannot be opened.
std::string Content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a directory, sorted: what a replacement may have left beside its target.
std::vector<std::string> Names(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

fs::perms Permissions(const fs::path& path) {
    // Looks at the entry itself, not at what a link points to.
    return fs::symlink_status(path).permissions();
}

// One kind of entry that is not a regular file. make returns false where it cannot be created, and
// the test is then skipped with the reason in errno.
struct NodeRow {
    const char* name;
    std::function<bool(const fs::path&)> make;
    fs::file_type type;
};

// GoogleTest finds this by its name and prints the row with it instead of dumping its bytes.
void PrintTo(const NodeRow& row, std::ostream* os) {
    *os << row.name;
}

class NotAFileTest : public ::testing::TestWithParam<NodeRow> {
protected:
    testing::TempDir dir;
};

TEST_P(NotAFileTest, IsRefusedAndLeftAsItWas) {
    const fs::path target = dir.path() / "target";
    if (!GetParam().make(target)) {
        GTEST_SKIP() << "cannot make it here: " << std::strerror(errno);
    }
    struct stat before {};
    ASSERT_EQ(::lstat(target.c_str(), &before), 0);

    // Both calls run before anything is asserted: the check made in advance and the replacement
    // itself must refuse the same entry.
    const std::optional<ReplaceFault> checked = CheckReplaceable(target);
    const std::optional<ReplaceFault> fault = ReplaceFile(target, "new content\n");
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->step, Step::NotAFile);

    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->step, Step::NotAFile);
    EXPECT_EQ(fault->path, target);
    // The refusal comes from the kind of entry, not from a failed system call, so there is no
    // error code.
    EXPECT_FALSE(fault->error);
    EXPECT_EQ(fs::symlink_status(target).type(), GetParam().type);
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after), 0);
    // The same type alone would not show that the node was left alone; a node made anew could have
    // that too. The inode and device numbers must match as well.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"target"});
}

bool MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding creates the socket's entry in the file system, and it stays there after the
    // descriptor is closed.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, NotAFileTest,
    ::testing::Values(
        // The node of /dev/full, made here so that the test never touches the system's own.
        NodeRow{"CharacterDevice",
                [](const fs::path& p) {
                    // Making a device node takes privileges; without them mknod fails and this row
                    // is skipped.
                    return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
                },
                fs::file_type::character},
        NodeRow{"Fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
                fs::file_type::fifo},
        NodeRow{"Socket", MakeSocket, fs::file_type::socket},
        NodeRow{"Directory", [](const fs::path& p) { return fs::create_directory(p); },
                fs::file_type::directory}),
    [](const auto& info) { return std::string(info.param.name); });

class ReplaceFileTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    // Built from dir, which must therefore be declared before it.
    fs::path target = dir.path() / "settings";
};

TEST_F(ReplaceFileTest, PutsTheNewContentInPlaceAndLeavesNothingBeside) {
    // The old text is the longer one, so writing over it without truncating would leave its tail
    // behind.
    Put(target, "old and longer than the new\n");
    EXPECT_EQ(ReplaceFile(target, "new\n"), std::nullopt);
    EXPECT_EQ(Content(target), "new\n");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"settings"});
}

TEST_F(ReplaceFileTest, KeepsTheTargetsPermissions) {
    Put(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(ReplaceFile(target, "new"), std::nullopt);
    EXPECT_EQ(Permissions(target), static_cast<fs::perms>(0640));
}

TEST_F(ReplaceFileTest, ANewFileGetsThePermissionsAskedForOrTheSystemsDefault) {
    // With this mask a default of 0666 becomes 0640, which tells the plain file apart from the
    // 0600 asked for.
    const mode_t previous = ::umask(027);
    ReplaceOptions asked;
    asked.newFilePermissions = static_cast<fs::perms>(0600);
    const auto askedFault = ReplaceFile(dir.path() / "asked", "a", asked);
    const auto plainFault = ReplaceFile(dir.path() / "plain", "p");
    ::umask(previous);
    // Asserted only after the mask is restored, since a failed ASSERT returns at once and would
    // leave the mask changed for later tests.
    ASSERT_EQ(askedFault, std::nullopt);
    ASSERT_EQ(plainFault, std::nullopt);
    EXPECT_EQ(Permissions(dir.path() / "asked"), static_cast<fs::perms>(0600));
    EXPECT_EQ(Permissions(dir.path() / "plain"), static_cast<fs::perms>(0640));
}

TEST_F(ReplaceFileTest, ALinkIsRefusedUnlessAskedAndThenTheFileItNamesIsReplaced) {
    fs::create_directory(dir.path() / "real");
    const fs::path real = dir.path() / "real" / "file";
    Put(real, "old");
    // The link text is relative and counts from the link's own directory, not from the working
    // directory of the test.
    ASSERT_EQ(::symlink("real/file", target.c_str()), 0);

    const std::optional<ReplaceFault> refused = ReplaceFile(target, "new");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->step, Step::Link);
    EXPECT_EQ(Content(real), "old");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));

    ReplaceOptions follow;
    follow.followLink = true;
    EXPECT_EQ(ReplaceFile(target, "new", follow), std::nullopt);
    EXPECT_EQ(Content(real), "new");
    // The link has to survive with its text unchanged; only the file behind it gets new content.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_EQ(fs::read_symlink(target), "real/file");
    // No temporary file may remain beside the real file either, which is in another directory than
    // the link.
    EXPECT_EQ(Names(dir.path() / "real"), std::vector<std::string>{"file"});
}

TEST_F(ReplaceFileTest, AFollowedLinkToADeviceIsRefusedLikeTheDevice) {
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("fifo", target.c_str()), 0);
    ReplaceOptions follow;
    follow.followLink = true;
    const std::optional<ReplaceFault> fault = ReplaceFile(target, "new", follow);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->step, Step::NotAFile);
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

TEST_F(ReplaceFileTest, ALinkLoopIsRefused) {
    // The link names itself, so following it can never reach a file.
    ASSERT_EQ(::symlink("settings", target.c_str()), 0);
    ReplaceOptions follow;
    follow.followLink = true;
    const std::optional<ReplaceFault> fault = ReplaceFile(target, "new", follow);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->step, Step::Inspect);
    EXPECT_EQ(fault->error, std::errc::too_many_symbolic_link_levels);
}

TEST_F(ReplaceFileTest, AMissingDirectoryIsMadeOnlyWhenAsked) {
    const fs::path deep = dir.path() / "a" / "b" / "file";
    const std::optional<ReplaceFault> fault = ReplaceFile(deep, "x");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->step, Step::Create);
    EXPECT_EQ(fault->error, std::errc::no_such_file_or_directory);
    // The failed attempt must not have made even the first of the two missing levels.
    EXPECT_FALSE(fs::exists(dir.path() / "a"));

    ReplaceOptions make;
    make.makeDirectory = true;
    EXPECT_EQ(ReplaceFile(deep, "x", make), std::nullopt);
    EXPECT_EQ(Content(deep), "x");
}

TEST_F(ReplaceFileTest, AReplacementDroppedBeforeItsCommitLeavesTheOldFileAndNoTrace) {
    Put(target, "old");
    {
        auto begun = FileReplacement::Begin(target);
        // Begin returns either a replacement or something else; without this check std::get would
        // throw on the latter.
        ASSERT_TRUE(std::holds_alternative<FileReplacement>(begun));
        FileReplacement& replacement = std::get<FileReplacement>(begun);
        EXPECT_EQ(replacement.temporary().parent_path(), dir.path());
        ASSERT_EQ(replacement.Write("half of the"), std::nullopt);
        // The target and the temporary file, which exists only while the replacement is open.
        EXPECT_EQ(Names(dir.path()).size(), 2u);
    }
    EXPECT_EQ(Content(target), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"settings"});
}

TEST_F(ReplaceFileTest, TheCommittedFileStaysOpenForAppending) {
    Put(target, "old");
    auto begun = FileReplacement::Begin(target);
    ASSERT_TRUE(std::holds_alternative<FileReplacement>(begun));
    FileReplacement& replacement = std::get<FileReplacement>(begun);
    ASSERT_EQ(replacement.Write("new"), std::nullopt);
    ASSERT_EQ(replacement.Commit(), std::nullopt);
    platform::OutputFile file = replacement.TakeFile();
    ASSERT_TRUE(file.IsOpen());
    // The taken file goes on where the replacement stopped writing, so this lands after "new" and
    // not over it.
    ASSERT_FALSE(file.Write("+more"));
    ASSERT_FALSE(file.Close());
    EXPECT_EQ(Content(target), "new+more");
}

TEST_F(ReplaceFileTest, AWriteThatFailsMidwayLeavesTheOldFileWhole) {
    // A local object, so it is unmounted before the fixture removes the directory it is mounted
    // on.
    testing::TmpfsMount disk(dir.path() / "small", "size=16k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.error());
    }
    const fs::path file = dir.path() / "small" / "file";
    // With 4 KiB pages the old file takes two of the four that fit in 16k. The 64 KiB written
    // below can then never fit, and the write fails after it has begun.
    const std::string old(6000, 'o');
    Put(file, old);
    ASSERT_EQ(Content(file), old);

    const std::optional<ReplaceFault> fault = ReplaceFile(file, std::string(64 * 1024, 'n'));

    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->step, Step::Write);
    EXPECT_EQ(fault->error, std::errc::no_space_on_device);
    // The fault names the file the caller asked for, not the temporary one.
    EXPECT_EQ(fault->path, file);
    EXPECT_EQ(Content(file), old);
    EXPECT_EQ(Names(dir.path() / "small"), std::vector<std::string>{"file"});
}

TEST_F(ReplaceFileTest, ALinkIsPutInPlaceOfAStaleOneButNeverOverAFile) {
    // The link's destination need not exist: read_symlink only reads the text stored in the link.
    ASSERT_EQ(ReplaceWithLink(target, "/dev/pts/1"), std::nullopt);
    EXPECT_EQ(fs::read_symlink(target), "/dev/pts/1");
    ASSERT_EQ(ReplaceWithLink(target, "/dev/pts/2"), std::nullopt);
    EXPECT_EQ(fs::read_symlink(target), "/dev/pts/2");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"settings"});

    const fs::path file = dir.path() / "file";
    Put(file, "kept");
    const std::optional<ReplaceFault> fault = ReplaceWithLink(file, "/dev/pts/3");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->step, Step::NotAFile);
    // found tells what stood in the way; here a regular file is what may not be replaced by a
    // link.
    EXPECT_EQ(fault->found, platform::EntryKind::Regular);
    EXPECT_EQ(Content(file), "kept");
}

TEST(ReasonOf, SaysWhatStandsInThePlaceOrGivesTheSystemsReason) {
    // The fields are the step, the path, the system's error and the kind of entry found. The first
    // three faults carry no system error, so their reason must come from the step and the kind.
    const ReplaceFault link{Step::Link, "x", {}, platform::EntryKind::Link};
    const ReplaceFault fifo{Step::NotAFile, "x", {}, platform::EntryKind::Other};
    const ReplaceFault directory{Step::NotAFile, "x", {}, platform::EntryKind::Directory};
    const ReplaceFault full{Step::Write, "x", std::make_error_code(std::errc::no_space_on_device),
                            platform::EntryKind::Regular};
    EXPECT_TRUE(ReasonOf(link));
    EXPECT_NE(ReasonOf(link).message().find("symbolic link"), std::string::npos);
    EXPECT_NE(ReasonOf(fifo).message().find("not a regular file"), std::string::npos);
    // A directory has a standard error code of its own, while the link and the fifo are told by
    // their message text.
    EXPECT_EQ(ReasonOf(directory), std::errc::is_a_directory);
    EXPECT_EQ(ReasonOf(full), std::errc::no_space_on_device);
}

}  // namespace
}  // namespace kt7604::toolkit
