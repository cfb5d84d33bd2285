#pragma once
// The simulated sensor (kt7604-sim) as a child of one test, with its traffic log (--log) read
// back: every request it received, every reply and pushed frame it wrote, and its notes.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"

namespace kt7604::testing {

// How long a test waits for something that must happen: generous, since the sanitizer
// builds run on a loaded machine. Nothing waits this long when the tool works.
inline constexpr std::chrono::milliseconds kArrives{15000};

// One line of the simulator's traffic log.
struct SimLogEntry {
    std::string tag;   // "rx", "tx", "push", or empty for a note
    std::string text;  // the bytes as "01 03 00 ..." (no leading blank), or the note's text
};

class LoggedSim {
public:
    // Starts the simulator with --log and these options; ok() tells whether it came up.
    explicit LoggedSim(std::vector<std::string> options = {});

    bool ok() const { return !path_.empty(); }
    // The tool's side of its pseudo-terminal (/dev/pts/N).
    const std::string& path() const { return path_; }

    // Everything logged so far, in order.
    std::vector<SimLogEntry> Log();
    // The byte texts of the entries with this tag, in order.
    std::vector<std::string> Logged(std::string_view tag);
    // Waits until the log holds `text` (at most kArrives); whether it came.
    bool WaitForLogged(const std::string& text) { return process_->WaitForErr(text, kArrives); }
    // Lines logged so far: a mark to look at what comes after it.
    std::size_t LogSize() { return Log().size(); }

    // Pulls the simulator away as a crash would (SIGKILL): its pty goes, a --link stays.
    void Kill();

private:
    std::unique_ptr<ChildProcess> process_;
    std::string path_;
};

}  // namespace kt7604::testing
