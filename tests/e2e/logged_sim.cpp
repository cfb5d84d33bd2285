/*
 * Runs the simulator as a child process, takes the first line it prints as its path, and turns its
 * error output into entries. Log() parses all the text collected so far on each call, and Logged()
 * filters that result, so a caller that polls sees new entries added at the end.
 */
#include "tests/e2e/logged_sim.h"

#include <signal.h>

#include <sstream>

namespace kt7604::testing {

LoggedSim::LoggedSim(std::vector<std::string> options) {
    options.insert(options.begin(), {KT7604_SIM_PATH, "--log"});
    process_ = std::make_unique<ChildProcess>(options);
    if (process_->started()) {
        // If no line arrives within kArrives, path_ stays empty and ok() returns false.
        path_ = process_->ReadLine(kArrives).value_or("");
    }
}

std::vector<SimLogEntry> LoggedSim::Log() {
    process_->CollectAvailable();
    std::vector<SimLogEntry> entries;
    std::istringstream lines(process_->err());
    std::string line;
    while (std::getline(lines, line)) {
        // "12:34:56.789 rx 01 03 ..." or "12:34:56.789 reply dropped ..."; a line still being
        // written has no newline yet and waits for the next look.
        if (lines.eof()) {
            break;
        }
        const std::size_t stamp = line.find(' ');
        if (stamp == std::string::npos) {
            continue;
        }
        const std::string rest = line.substr(stamp + 1);
        const std::size_t tagEnd = rest.find(' ');
        const std::string tag = rest.substr(0, tagEnd);
        if (tag == "rx" || tag == "tx" || tag == "push") {
            // "rx 01 03" gives tag "rx" and text "01 03". With a bare "rx", tagEnd is npos and
            // npos + 1 wraps to 0, which would repeat the tag as the text.
            entries.push_back({tag, tagEnd == std::string::npos ? "" : rest.substr(tagEnd + 1)});
        } else {
            entries.push_back({"", rest});
        }
    }
    return entries;
}

std::vector<std::string> LoggedSim::Logged(std::string_view tag) {
    std::vector<std::string> texts;
    for (const SimLogEntry& entry : Log()) {
        if (entry.tag == tag) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

void LoggedSim::Kill() {
    process_->Signal(SIGKILL);
    // path_ is kept, so ok() still returns true after the kill.
    process_->Wait(kArrives);
}

}  // namespace kt7604::testing
