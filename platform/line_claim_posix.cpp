#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/line_claim.h"
#include "platform/process_alive.h"

namespace kt7604::platform {
namespace {

constexpr char kSystemLockDirectory[] = "/run/lock";
// A claim file changes hands when its holder lets go (it removes the file) while another
// opens it: each such race costs one more round.
constexpr int kRounds = 8;
// A holder writes its name just after it took the claim; a loser that found no living holder
// named looks again this often, this many times, before it gives up naming one.
constexpr std::chrono::milliseconds kNameLookPause{5};
constexpr int kNameLooks = 20;
// Longer records are not this tool's.
constexpr std::size_t kMostRecordBytes = 128;

std::string ProgramName() {
    std::string name = program_invocation_short_name;
    return name.empty() ? std::string("?") : name;
}

// The record in a claim file: "<program> <process>\n".
std::string HolderRecord() {
    return ProgramName() + " " + std::to_string(ThisProcess()) + "\n";
}

// The holder a claim file names, when its process still runs. Anyone may write the file, so
// only a printable name of bounded length is taken.
LineHolder ReadHolder(int fd) {
    char bytes[kMostRecordBytes];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
    if (got <= 0) {
        return {};
    }
    std::string_view record(bytes, static_cast<std::size_t>(got));
    if (!record.ends_with('\n')) {
        return {};
    }
    record.remove_suffix(1);
    const std::size_t blank = record.rfind(' ');
    if (blank == std::string_view::npos || blank == 0) {
        return {};
    }
    const std::string_view program = record.substr(0, blank);
    const std::string_view digits = record.substr(blank + 1);
    for (const char c : program) {
        if (c < 0x21 || c > 0x7e) {
            return {};
        }
    }
    std::int64_t process = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), process);
    if (error != std::errc() || end != digits.data() + digits.size() || !ProcessAlive(process)) {
        return {};
    }
    return {std::string(program), process};
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The claim file, opened as it is or made: never through a link in its place, and only a
// regular file. A file this user may not write (another user's, or a read-only directory's)
// is still locked, read-only; its holder then goes unnamed. -1 when the directory cannot be
// used.
int OpenClaimFile(const std::string& file) {
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (int round = 0; round < kRounds; ++round) {
        int fd = ::open(file.c_str(), O_RDWR | kFlags);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            fd = ::open(file.c_str(), O_RDONLY | kFlags);
        }
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
            if (fd < 0 && errno == EEXIST) {
                continue;  // made meanwhile by another
            }
            if (fd >= 0) {
                // Whoever holds the line next, of whatever user, writes their name into it.
                ::fchmod(fd, 0666);
            }
        }
        if (fd < 0) {
            return -1;
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

}  // namespace

std::optional<std::string> DeviceIdentity(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    if (S_ISCHR(status.st_mode)) {
        return "tty-" + std::to_string(major(status.st_rdev)) + "-" +
               std::to_string(minor(status.st_rdev));
    }
    return "node-" + std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino);
}

std::string ClaimDirectory() {
    const char* chosen = std::getenv("KT7604_LOCK_DIR");
    return chosen != nullptr && chosen[0] != '\0' ? std::string(chosen)
                                                  : std::string(kSystemLockDirectory);
}

LineClaim::~LineClaim() {
    Release();
}

LineClaim::Outcome LineClaim::Take(const std::string& path, LineHolder& holder) {
    Release();
    holder = {};
    const std::optional<std::string> identity = DeviceIdentity(path);
    if (!identity) {
        return Outcome::Unclaimed;
    }
    const std::string file = ClaimDirectory() + "/kt7604-" + *identity + ".lock";
    int looks = 0;
    for (int round = 0; round < kRounds;) {
        const int fd = OpenClaimFile(file);
        if (fd < 0) {
            return Outcome::Unclaimed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            holder = held ? ReadHolder(fd) : LineHolder{};
            ::close(fd);
            if (!held) {
                return Outcome::Unclaimed;  // a file system without locks
            }
            if (holder.known() || ++looks >= kNameLooks) {
                return Outcome::Held;
            }
            // The holder may not have written its name yet, or may just be letting go.
            std::this_thread::sleep_for(kNameLookPause);
            continue;
        }
        // A holder that let go removed the file it held: a lock on it claims nothing.
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) != 0 || ::lstat(file.c_str(), &named) != 0 ||
            !SameFile(locked, named)) {
            ::close(fd);
            ++round;
            continue;
        }
        // Named only once held: a name written before would overwrite the holder's.
        const std::string record = HolderRecord();
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(fd, record.data(), record.size(), 0);
        }
        fd_ = fd;
        file_ = file;
        return Outcome::Taken;
    }
    return Outcome::Unclaimed;
}

void LineClaim::Release() {
    if (fd_ < 0) {
        return;
    }
    // The file goes while it is still held, and only when it is still the one at the name; a
    // file this user may not remove (another user's, in the sticky lock directory) stays,
    // naming nobody.
    [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd_, &locked) == 0 && ::lstat(file_.c_str(), &named) == 0 &&
        SameFile(locked, named)) {
        ::unlink(file_.c_str());
    }
    ::close(fd_);
    fd_ = -1;
    file_.clear();
}

}  // namespace kt7604::platform
