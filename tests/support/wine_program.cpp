/*
 * Starts a program under wine with its output sent to two files in a folder of its own, and reads
 * those files back whole whenever output is asked for. The end of the program is watched through a
 * pidfd, which poll can wait on with a time limit. Wait reaps the process once and keeps its exit
 * code; FirstLine and the destructor both rely on that stored code. The folder goes with the
 * object, so output has to be read before then.
 */
#include "tests/support/wine_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

extern char** environ;

namespace kt7604::testing {
namespace {

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // A file that is missing or still empty gives an empty string, not an error.
    text << in.rdbuf();
    return text.str();
}

int MillisUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Never below 0, because poll takes a negative timeout as no limit at all.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

std::filesystem::path WinePrefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix != nullptr && prefix[0] != '\0') {
        return prefix;
    }
    return std::filesystem::path(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/root") /
           ".wine";
}

std::filesystem::path DriveC(const std::string& windowsPath) {
    std::string relative = windowsPath;
    // "users\a.txt" becomes drive_c/users/a.txt in the prefix. The path must not start with a
    // slash: joining an absolute path would discard the prefix.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return WinePrefix() / "drive_c" / relative;
}

void MapComPort(int number, const std::string& device) {
    const std::filesystem::path link =
        WinePrefix() / "dosdevices" / ("com" + std::to_string(number));
    // A missing link is no error here. If something could not be removed, create_symlink throws
    // because the name is still taken.
    std::error_code error;
    std::filesystem::remove(link, error);
    std::filesystem::create_symlink(device, link);
}

WineProgram::WineProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment) {
    std::random_device seed;
    folder_ = std::filesystem::temp_directory_path() /
              ("kt7604-wine-" + std::to_string(seed()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(folder_);

    std::vector<std::string> args{"wine"};
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<char*> cargs;
    // The pointers refer into the strings of args, so args must be complete before this loop and
    // outlive the spawn.
    for (std::string& a : args) {
        cargs.push_back(a.data());
    }
    cargs.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    env.emplace_back("WINEDEBUG=-all");
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> cenv;
    for (std::string& e : env) {
        cenv.push_back(e.data());
    }
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (folder_ / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (folder_ / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawnp returns an error number rather than -1. On failure pid_ stays -1 and started()
    // is false.
    if (::posix_spawnp(&pid, "wine", &actions, nullptr, cargs.data(), cenv.data()) == 0) {
        pid_ = pid;
        // The pidfd turns readable when the process ends, which gives Wait the time limit that
        // waitpid lacks.
        pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    }
    posix_spawn_file_actions_destroy(&actions);
}

WineProgram::~WineProgram() {
    // Once Wait has reaped the process, its pid may belong to another one, so it must not be
    // signalled again.
    if (started() && !exitCode_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (pidFd_ >= 0) {
        ::close(pidFd_);
    }
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

std::optional<std::string> WineProgram::FirstLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string text = out();
        if (const std::size_t end = text.find('\n'); end != std::string::npos) {
            std::string line = text.substr(0, end);
            // Windows programs usually end a line with CR LF: "ready\r\n" is returned as "ready".
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        if (std::chrono::steady_clock::now() >= deadline || Wait(std::chrono::milliseconds(0))) {
            return std::nullopt;
        }
        // A file has no readiness to wait on: the program's end, or a short look again.
        pollfd exit{pidFd_, POLLIN, 0};
        ::poll(&exit, 1, std::min(MillisUntil(deadline), 20));
    }
}

std::optional<int> WineProgram::Wait(std::chrono::milliseconds timeout) {
    // A second waitpid would fail on a reaped process, so later calls get the stored code. A
    // program that never started gives nothing, the same as one still running.
    if (exitCode_ || !started()) {
        return exitCode_;
    }
    pollfd exit{pidFd_, POLLIN, 0};
    if (::poll(&exit, 1, static_cast<int>(timeout.count())) <= 0) {
        return std::nullopt;
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) {
        return std::nullopt;
    }
    // A program ended by a signal is reported as shells do it: SIGKILL, 9, gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exitCode_;
}

std::string WineProgram::out() const {
    return ReadWhole(folder_ / "out");
}

std::string WineProgram::err() const {
    return ReadWhole(folder_ / "err");
}

CommandResult RunWine(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                      const std::vector<std::string>& environment) {
    WineProgram program(argv, environment);
    CommandResult result;
    // On a timeout exitCode stays empty, and the output written so far is still collected. The
    // program is killed when this function returns.
    result.exitCode = program.Wait(timeout);
    result.out = program.out();
    result.err = program.err();
    return result;
}

}  // namespace kt7604::testing
