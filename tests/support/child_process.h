#pragma once
// Runs a program as a child with its stdout and stderr on pipes, for tests and benchmarks
// that drive built executables. The child is killed and reaped when the object goes, so no
// path through a test leaves it behind. Every wait has a deadline; none sleeps.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kt7604::testing {

class ChildProcess {
public:
    // argv[0] is the program's path. started() tells whether it could be run.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The next line the child writes on stdout, without its newline; nothing if none comes
    // within `timeout` or stdout closes first.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);

    bool Signal(int signal);

    // Takes what the child has written to stdout and stderr so far into out() and err(),
    // without waiting.
    void CollectAvailable();

    // Takes what the child writes until its stderr holds `text`, at most `timeout`; whether
    // it does.
    bool WaitForErr(const std::string& text, std::chrono::milliseconds timeout);

    // Waits for the child to end, at most `timeout`. Its exit code (128 + n after signal n),
    // or nothing while it still runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

    // Everything read from the child's stdout (past the lines taken) and stderr so far.
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    // Reads what the pipes hold, waiting at most until `deadline`; false once both are shut.
    bool Collect(std::chrono::steady_clock::time_point deadline, bool waitForExit);

    pid_t pid_ = -1;
    int pidFd_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::optional<int> exitCode_;
    std::string out_;
    std::string err_;
};

struct CommandResult {
    std::optional<int> exitCode;  // nothing: it did not end in time and was killed
    std::string out;
    std::string err;
};

// Runs a program to its end, at most `timeout`.
CommandResult RunCommand(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

}  // namespace kt7604::testing
