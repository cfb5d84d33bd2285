/*
 * Checks that a serial line has one holder at a time, whatever name it is opened by, and that the
 * loser learns who holds it. Pseudo-terminals serve as the devices, and KT7604_LOCK_DIR sends the
 * claim files to a temporary directory. The other holder is either a forked child or a second
 * claim in this process. Claims are tried through LineClaim and through SerialDevice, which takes
 * one when it opens and lets it go when it closes. The last tests spoil the claim file or its
 * directory and look at what protection remains.
 */
#include "platform/line_claim.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/serial_device.h"
#include "tests/support/deadline.h"
#include "tests/support/pty_pair.h"
#include "tests/support/read_only_dir.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kt7604::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Clock;
using testing::MillisUntil;

// Bounds the wait for the child's answer, so a child that hangs fails the test instead of stopping
// the run.
constexpr auto kChildAnswers = 10s;

// A process of its own that claims a line and holds it until it is told to go (its pipe
// closed) or killed: the other holder a program meets.
class ClaimingChild {
public:
    // One pipe leads to the child and one back. The child sends its outcome as a single byte, and
    // the constructor returns only after that byte or a failure, so the claim is settled before
    // the test goes on.
    explicit ClaimingChild(const std::string& path) {
        int told[2];
        int answer[2];
        if (::pipe2(told, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        // The child closes its own copy of the writing end first; while that copy was open, its
        // read below would never see the end of the pipe.
        if (pid_ == 0) {
            ::close(told[1]);
            ::close(answer[0]);
            LineClaim claim;
            LineHolder holder;
            const char outcome = static_cast<char>(claim.Take(path, holder));
            [[maybe_unused]] ssize_t n = ::write(answer[1], &outcome, 1);
            char drain;
            n = ::read(told[0], &drain, 1);  // until the test closes its end
            // _exit runs no destructors, so the claim has to be let go by hand before it.
            claim.Release();
            ::_exit(0);
        }
        ::close(told[0]);
        ::close(answer[1]);
        tell_ = told[1];
        pollfd wait{answer[0], POLLIN, 0};
        const auto deadline = Clock::now() + kChildAnswers;
        char outcome = -1;
        // A child that dies without answering also wakes the poll, as its end of the pipe closes;
        // the read then gives 0 bytes and answered_ stays false.
        if (::poll(&wait, 1, MillisUntil(deadline)) == 1 && ::read(answer[0], &outcome, 1) == 1) {
            outcome_ = static_cast<LineClaim::Outcome>(outcome);
            answered_ = true;
        }
        ::close(answer[0]);
    }
    ~ClaimingChild() {
        // After LetGo or Kill, or when no child was started, pid_ is -1, and kill with -1 would
        // signal every process it may reach. The wait after the kill leaves no zombie.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (tell_ >= 0) {
            ::close(tell_);
        }
    }

    bool took() const { return answered_ && outcome_ == LineClaim::Outcome::Taken; }
    pid_t pid() const { return pid_; }

    // Tells the child to let the line go and waits for it to end.
    bool LetGo() {
        ::close(tell_);
        // Forgotten at once, or the destructor would close the number again, which may belong to
        // another file by then.
        tell_ = -1;
        return Reap(0);
    }
    // Kills it with SIGKILL: no chance to let go.
    bool Kill() { return ::kill(pid_, SIGKILL) == 0 && Reap(SIGKILL); }

private:
    // A signal of 0 asks for a normal exit with status 0, any other for death by just that signal.
    // The id is forgotten even when the wait fails, so the destructor does not act on it again.
    bool Reap(int signal) {
        int status = 0;
        const bool ended = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ended && (signal == 0 ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                                     : WIFSIGNALED(status) && WTERMSIG(status) == signal);
    }

    pid_t pid_ = -1;
    int tell_ = -1;
    bool answered_ = false;
    LineClaim::Outcome outcome_ = LineClaim::Outcome::Unclaimed;
};

// How a program names the line: the device itself, a link to it (as /dev/serial/by-id/...),
// or a second device node of the same device (as a container's /dev has).
enum class Naming { Device, Link, Node };

struct ClaimRow {
    const char* name;
    Naming holderNames;
    Naming loserNames;
    bool holderIsAnotherProcess;  // else another claim of this process (a second line)
};

void PrintTo(const ClaimRow& row, std::ostream* os) {
    *os << row.name;
}

class LineClaimTest : public ::testing::TestWithParam<ClaimRow> {
protected:
    // A name for the pseudo-terminal's device; empty (with errno) when it cannot be made.
    std::string Name(Naming naming) {
        const std::string device = pty.DevicePath();
        switch (naming) {
            case Naming::Device:
                return device;
            case Naming::Link: {
                const fs::path link = dir.path() / "usb-FTDI_FT232R_A10K1234-if00-port0";
                std::error_code error;
                // A later call with the same naming gets the link already made; is_symlink looks
                // at the link itself, not at the device behind it.
                if (!fs::is_symlink(link)) {
                    fs::create_symlink(device, link, error);
                }
                return error ? std::string() : link.string();
            }
            case Naming::Node: {
                const fs::path node = dir.path() / "ttyNODE";
                struct stat status {};
                // The new node takes the device number of the pseudo-terminal, which makes it the
                // same device under a path that is no link. Making one needs a privilege; without
                // it the name comes back empty and the row is skipped.
                if (!fs::exists(node) &&
                    (::stat(device.c_str(), &status) != 0 ||
                     ::mknod(node.c_str(), S_IFCHR | 0600, status.st_rdev) != 0)) {
                    return {};
                }
                return node.string();
            }
        }
        return {};
    }

    testing::TempDir dir;
    testing::TempDir locks;
    // Members are built in the order they are declared, so this must stay below locks, whose path
    // it uses. A forked child inherits the variable and looks for claims in the same directory.
    testing::ScopedEnv lockDir{"KT7604_LOCK_DIR", locks.path().string()};
    testing::PtyPair pty;
};

TEST_P(LineClaimTest, TheLineIsHeldByWhatItIsAndItsHolderIsNamed) {
    const ClaimRow& row = GetParam();
    const std::string holderPath = Name(row.holderNames);
    const std::string loserPath = Name(row.loserNames);
    if (holderPath.empty() || loserPath.empty()) {
        GTEST_SKIP() << "cannot make a second device node here: " << std::strerror(errno);
    }
    // The refusals below mean something only if both names lead to one device, so this is settled
    // first.
    ASSERT_EQ(DeviceIdentity(holderPath), DeviceIdentity(loserPath));

    std::unique_ptr<ClaimingChild> child;
    LineClaim ours;
    LineHolder none;
    pid_t holderProcess = ::getpid();
    if (row.holderIsAnotherProcess) {
        child = std::make_unique<ClaimingChild>(holderPath);
        ASSERT_TRUE(child->took());
        holderProcess = child->pid();
    } else {
        ASSERT_EQ(ours.Take(holderPath, none), LineClaim::Outcome::Taken);
    }

    // Twice: a loser leaves the holder's name as it found it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The loser is destroyed at the end of each round, so the second round also sees whatever
        // its going did to the claim file.
        LineClaim loser;
        LineHolder holder;
        EXPECT_EQ(loser.Take(loserPath, holder), LineClaim::Outcome::Held) << attempt;
        EXPECT_FALSE(loser.Holds());
        EXPECT_EQ(holder.process, holderProcess) << attempt;
        // The child is forked without running another program, so its name is that of this test in
        // both kinds of row.
        EXPECT_EQ(holder.program, program_invocation_short_name) << attempt;
    }
    // And the device as opened for a line is refused the same way, naming the same holder.
    SerialDevice device;
    // Starts as a value the test does not expect, so Held can only have come from Open.
    SerialOpenFault fault = SerialOpenFault::Other;
    EXPECT_EQ(device.Open(loserPath, {}, fault), std::errc::device_or_resource_busy);
    EXPECT_EQ(fault, SerialOpenFault::Held);
    EXPECT_EQ(device.Holder().process, holderProcess);
    EXPECT_FALSE(device.IsOpen());
}

// The two rows within one process matter on their own: record locks taken with fcntl belong to the
// process and would let its second claim through.
INSTANTIATE_TEST_SUITE_P(
    Namings, LineClaimTest,
    ::testing::Values(ClaimRow{"SameNameOtherProcess", Naming::Device, Naming::Device, true},
                      ClaimRow{"LinkThenDevice", Naming::Link, Naming::Device, true},
                      ClaimRow{"DeviceThenLink", Naming::Device, Naming::Link, true},
                      ClaimRow{"SecondNodeOfTheDevice", Naming::Device, Naming::Node, true},
                      ClaimRow{"SecondLineOfThisProcess", Naming::Device, Naming::Device, false},
                      ClaimRow{"SecondLineByLinkInThisProcess", Naming::Link, Naming::Device,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture's parts, for the tests below.
class LineClaimLife : public LineClaimTest {};

TEST_F(LineClaimLife, AKilledHolderLeavesTheLineFreeAtOnce) {
    ClaimingChild child(pty.DevicePath());
    ASSERT_TRUE(child.took());
    // Kill also waits for the child's end, so its descriptors are closed, and the locks on them
    // gone, before the next claim is tried.
    ASSERT_TRUE(child.Kill());
    LineClaim next;
    LineHolder holder;
    EXPECT_EQ(next.Take(Name(Naming::Link), holder), LineClaim::Outcome::Taken);
    EXPECT_TRUE(next.Holds());
}

TEST_F(LineClaimLife, LettingGoFreesTheLineAndLeavesNoNameBehind) {
    // The name of the claim file is spelled out here and in the link test below, so a change to
    // its form must be made in both.
    const std::string file =
        (locks.path() / ("kt7604-" + *DeviceIdentity(pty.DevicePath()) + ".lock")).string();
    ClaimingChild child(pty.DevicePath());
    ASSERT_TRUE(child.took());
    // Without this check the file's absence after LetGo would prove nothing, as a wrong path would
    // be absent too.
    ASSERT_TRUE(fs::exists(file));
    ASSERT_TRUE(child.LetGo());
    EXPECT_FALSE(fs::exists(file));

    LineClaim first;
    LineHolder holder;
    ASSERT_EQ(first.Take(pty.DevicePath(), holder), LineClaim::Outcome::Taken);
    // The claim object is still alive here, so it is Release and not the destructor that frees the
    // line.
    first.Release();
    EXPECT_FALSE(first.Holds());
    LineClaim second;
    EXPECT_EQ(second.Take(Name(Naming::Link), holder), LineClaim::Outcome::Taken);
}

TEST_F(LineClaimLife, ClosingTheDeviceLetsItsClaimGo) {
    SerialDevice holder;
    SerialOpenFault fault = SerialOpenFault::Other;
    ASSERT_FALSE(holder.Open(Name(Naming::Link), {}, fault));
    SerialDevice loser;
    EXPECT_TRUE(loser.Open(pty.DevicePath(), {}, fault));
    EXPECT_EQ(fault, SerialOpenFault::Held);
    EXPECT_EQ(loser.Holder().process, ::getpid());

    holder.Close();
    // The same object that was refused is tried again: it must open, and the holder it remembered
    // from the refusal must be gone.
    EXPECT_FALSE(loser.Open(pty.DevicePath(), {}, fault));
    EXPECT_TRUE(loser.IsOpen());
    EXPECT_FALSE(loser.Holder().known());
}

// Both claims live in one lock directory and in one process, so only the identity of the device
// keeps them apart.
TEST_F(LineClaimLife, OtherDevicesAreOtherLines) {
    testing::PtyPair other;
    LineClaim first;
    LineClaim second;
    LineHolder holder;
    ASSERT_EQ(first.Take(pty.DevicePath(), holder), LineClaim::Outcome::Taken);
    EXPECT_EQ(second.Take(other.DevicePath(), holder), LineClaim::Outcome::Taken);
    EXPECT_NE(DeviceIdentity(pty.DevicePath()), DeviceIdentity(other.DevicePath()));
}

TEST_F(LineClaimLife, ALinkInPlaceOfTheClaimFileIsNotFollowed) {
    const fs::path target = dir.path() / "target";
    std::ofstream(target) << "kept\n";
    // The link is put where the claim file would go before anyone claims the line. Following it
    // would write the holder's name into the target, whose first line is therefore read back at
    // the end.
    fs::create_symlink(target,
                       locks.path() / ("kt7604-" + *DeviceIdentity(pty.DevicePath()) + ".lock"));
    LineClaim claim;
    LineHolder holder;
    // Unclaimed says that no claim could be made, which differs from Held: no other holder was
    // found.
    EXPECT_EQ(claim.Take(pty.DevicePath(), holder), LineClaim::Outcome::Unclaimed);
    std::ifstream in(target);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "kept");
}

// Without a usable lock directory the device's own lock still keeps a second opener out.
struct DirectoryRow {
    const char* name;
    bool readOnly;  // else missing
};

void PrintTo(const DirectoryRow& row, std::ostream* os) {
    *os << row.name;
}

class UnusableLockDirectory : public ::testing::TestWithParam<DirectoryRow> {
protected:
    testing::TempDir dir;
    testing::PtyPair pty;
};

TEST_P(UnusableLockDirectory, TheLineStillOpensAndIsStillKeptToOneHolder) {
    const fs::path locks = dir.path() / "lock";
    // Kept outside the if, so that the directory stays read-only until the test ends; in the row
    // for the missing directory it stays empty.
    std::unique_ptr<testing::ReadOnlyDirectory> readOnly;
    if (GetParam().readOnly) {
        fs::create_directory(locks);
        readOnly = std::make_unique<testing::ReadOnlyDirectory>(locks, [] {});
        if (!readOnly->ok()) {
            GTEST_SKIP() << readOnly->why();
        }
    }
    testing::ScopedEnv lockDir("KT7604_LOCK_DIR", locks.string());
    LineClaim claim;
    LineHolder holder;
    // This claim holds nothing, so it does not stand in the way of the device opened next,
    // although it lives on beside it.
    EXPECT_EQ(claim.Take(pty.DevicePath(), holder), LineClaim::Outcome::Unclaimed);

    SerialDevice first;
    SerialOpenFault fault = SerialOpenFault::Other;
    ASSERT_FALSE(first.Open(pty.DevicePath(), {}, fault));
    SerialDevice second;
    EXPECT_EQ(second.Open(pty.DevicePath(), {}, fault), std::errc::device_or_resource_busy);
    // The error code is the same as for a held line, but the fault is Refused: with no claim file
    // there is no holder to name.
    EXPECT_EQ(fault, SerialOpenFault::Refused);
}

INSTANTIATE_TEST_SUITE_P(Directories, UnusableLockDirectory,
                         ::testing::Values(DirectoryRow{"Missing", false},
                                           DirectoryRow{"ReadOnly", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604::platform
