/*
 * Runs a program as a child process and gathers its standard output and error for tests. The
 * constructor spawns the child with a pipe on each stream, and Collect, which the waiting methods
 * share, moves arriving bytes into two buffers. The pipes hold a limited amount, so waiting for
 * exit also keeps reading; otherwise a talkative child could block and never end.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/deadline.h"

extern char** environ;

namespace kt7604::testing {
namespace {

// Storing -1 marks the descriptor as closed, which prevents a second close and makes poll skip it.
void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child, which is left with the
    // copies made by dup2 below.
    if (argv.empty() || ::pipe2(outPipe, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    // args[0] is used as a path; posix_spawn does not search PATH.
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The write ends were closed just above, since a copy held here would keep the reads from ever
    // seeing the end.
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (rc != 0) {
        CloseFd(outFd_);
        CloseFd(errFd_);
        return;
    }
    pid_ = pid;
    // Debian 12's <sys/pidfd.h> lacks C++ linkage; the system call itself is there.
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

ChildProcess::~ChildProcess() {
    // A child not yet waited for is killed and then reaped, so no zombie remains.
    if (started() && !exitCode_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    CloseFd(pidFd_);
    CloseFd(outFd_);
    CloseFd(errFd_);
}

bool ChildProcess::Signal(int signal) {
    return started() && !exitCode_ && ::kill(pid_, signal) == 0;
}

void ChildProcess::CollectAvailable() {
    // Each round takes one read from each pipe; a round that finds nothing ends it.
    for (;;) {
        const std::size_t before = out_.size() + err_.size();
        if (!Collect(Clock::now(), false) || out_.size() + err_.size() == before) {
            return;
        }
    }
}

// Waits once, until data, exit or the deadline, and returns whether a pipe is still open.
bool ChildProcess::Collect(Clock::time_point deadline, bool waitForExit) {
    if (outFd_ < 0 && errFd_ < 0 && !waitForExit) {
        return false;
    }
    pollfd fds[3] = {
        {outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}, {waitForExit ? pidFd_ : -1, POLLIN, 0}};
    if (::poll(fds, 3, MillisUntil(deadline)) <= 0) {
        return outFd_ >= 0 || errFd_ >= 0;
    }
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        // Any event counts, not only POLLIN: a hang-up leads to a read of 0 bytes, which closes
        // the pipe.
        if (fds[i].revents == 0) {
            continue;
        }
        int& fd = i == 0 ? outFd_ : errFd_;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            CloseFd(fd);
        }
    }
    return outFd_ >= 0 || errFd_ >= 0;
}

// The text stays in the buffer, so a later wait for the same text succeeds at once.
bool ChildProcess::WaitForErr(const std::string& text, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (err_.find(text) == std::string::npos) {
        if (Clock::now() >= deadline || !Collect(deadline, false)) {
            return err_.find(text) != std::string::npos;
        }
    }
    return true;
}

// Takes the line out of the buffer without its newline. An unfinished last line stays there and
// yields nothing.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        const std::size_t end = out_.find('\n');
        if (end != std::string::npos) {
            std::string line = out_.substr(0, end);
            out_.erase(0, end + 1);
            return line;
        }
        if (outFd_ < 0 || Clock::now() >= deadline) {
            return std::nullopt;
        }
        Collect(deadline, false);
    }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (!started() || exitCode_) {
        return exitCode_;
    }
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Take what the child wrote before it ended; its pipes close with it.
            const Clock::time_point drained = Clock::now() + std::chrono::seconds(2);
            // Limited to two seconds, because a grandchild may still hold the pipes open.
            while (Collect(drained, false) && Clock::now() < drained) {
            }
            // A child ended by a signal reports 128 plus its number, as shells do: SIGKILL, 9,
            // gives 137.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        Collect(deadline, true);
    }
}

CommandResult RunCommand(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    ChildProcess child(argv);
    CommandResult result;
    if (child.started()) {
        // Stays empty on a timeout; the child is then killed by its destructor on return.
        result.exitCode = child.Wait(timeout);
    }
    result.out = child.out();
    result.err = child.err();
    return result;
}

}  // namespace kt7604::testing
