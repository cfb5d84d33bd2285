#pragma once
// Windows programs run under wine for the tests of the Windows build, in a wine prefix of the
// test run's own. Their output goes to files, never to pipes: wine's background services
// inherit a pipe and keep it open, so a reader waiting for its end would wait for them. Every
// wait has a deadline; the program is killed when the object goes.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace kt7604::testing {

// The prefix: $WINEPREFIX when set, which the test stage makes before the tests run.
std::filesystem::path WinePrefix();

// Where the Windows path C:\<windowsPath> is in the prefix (forward or back slashes).
std::filesystem::path DriveC(const std::string& windowsPath = {});

// Makes COM<number> of the prefix the device `device` (a pseudo-terminal), as a serial
// adapter's port would be; replaces what that port named before.
void MapComPort(int number, const std::string& device);

class WineProgram {
public:
    // argv[0] is the Windows program (a path on this system); `environment` adds NAME=VALUE
    // pairs to the test's own environment.
    explicit WineProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {});
    WineProgram(const WineProgram&) = delete;
    WineProgram& operator=(const WineProgram&) = delete;
    ~WineProgram();

    bool started() const { return pid_ > 0; }

    // The first line the program wrote to its standard output, once it is complete; nothing
    // when none came within `timeout`.
    std::optional<std::string> FirstLine(std::chrono::milliseconds timeout);
    // Waits for the program's end, at most `timeout`: its exit code, nothing while it runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // What it wrote so far.
    std::string out() const;
    std::string err() const;

private:
    pid_t pid_ = -1;
    int pidFd_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path folder_;
};

// Runs a Windows program to its end, at most `timeout`.
CommandResult RunWine(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                      const std::vector<std::string>& environment = {});

}  // namespace kt7604::testing
