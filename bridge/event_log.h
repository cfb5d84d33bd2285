#pragma once
// The bridge's log on stderr: one line per event worth knowing, each with the local time;
// traffic only in verbose mode. Nothing secret is ever handed to it.

#include <ostream>
#include <string>

namespace kt7604::bridge {

class EventLog {
public:
    EventLog(std::ostream& out, bool verbose) : out_(out), verbose_(verbose) {}

    void Event(const std::string& text);
    void Traffic(const std::string& text);
    bool verbose() const { return verbose_; }

private:
    std::ostream& out_;
    bool verbose_;
};

}  // namespace kt7604::bridge
