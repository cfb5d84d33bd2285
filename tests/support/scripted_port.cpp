/*
 * Plays a serial port in memory. Each setter, Output and Input first adds its log entry, so
 * refused calls show in the log too; then the refuse set and the fake's own conditions decide, and
 * a refused call leaves the port's state as it was. Receive fills waiting_ and may run the handler
 * before it returns; Input hands the bytes over and leaves waiting_ empty.
 */
#include "tests/support/scripted_port.h"

#include <cstdio>
#include <sstream>

namespace kt7604::testing {

bool ScriptedPort::SetCommPort(std::int16_t number) {
    log.push_back("CommPort=" + std::to_string(number));
    if (Refused("CommPort") || number < 1 || open_) {
        return false;
    }
    commPort_ = number;
    return true;
}

bool ScriptedPort::SetSettings(std::string_view settings) {
    log.push_back("Settings=" + std::string(settings));
    // A rate of 0 is turned down: "0,N,8,1" fails and leaves the old settings in place, while
    // "9600,N,8,1" is stored.
    if (Refused("Settings") || settings.substr(0, 2) == "0,") {
        return false;
    }
    settings_ = settings;
    return true;
}

bool ScriptedPort::SetPortOpen(bool open) {
    log.push_back(std::string("PortOpen=") + (open ? "True" : "False"));
    if (Refused("PortOpen")) {
        return false;
    }
    if (open) {
        // Opening twice fails, but closing a closed port succeeds. Existence is checked only here,
        // so SetCommPort(9) can succeed and the open then fails unless 9 is in existingPorts.
        if (open_ || existingPorts.count(commPort_) == 0) {
            return false;
        }
        waiting_.clear();
    }
    open_ = open;
    return true;
}

bool ScriptedPort::SetInputMode(int mode) {
    log.push_back("InputMode=" + std::to_string(mode));
    return !Refused("InputMode");
}

bool ScriptedPort::SetInputLen(int length) {
    log.push_back("InputLen=" + std::to_string(length));
    return !Refused("InputLen");
}

bool ScriptedPort::SetInBufferCount(int count) {
    log.push_back("InBufferCount=" + std::to_string(count));
    if (Refused("InBufferCount")) {
        return false;
    }
    if (count == 0) {
        waiting_.clear();
    }
    return true;
}

bool ScriptedPort::SetOutBufferCount(int count) {
    log.push_back("OutBufferCount=" + std::to_string(count));
    return !Refused("OutBufferCount");
}

bool ScriptedPort::SetSThreshold(int threshold) {
    log.push_back("SThreshold=" + std::to_string(threshold));
    return !Refused("SThreshold");
}

bool ScriptedPort::SetRThreshold(std::int16_t threshold) {
    log.push_back("RThreshold=" + std::to_string(threshold));
    if (Refused("RThreshold") || threshold < 0) {
        return false;
    }
    rThreshold_ = threshold;
    return true;
}

bool ScriptedPort::Output(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> frame(bytes.begin(), bytes.end());
    log.push_back("Output=" + Hex(frame));
    if (Refused("Output") || !open_) {
        return false;
    }
    sent.push_back(std::move(frame));
    return true;
}

std::vector<std::uint8_t> ScriptedPort::Input() {
    log.push_back("Input");
    std::vector<std::uint8_t> bytes;
    bytes.swap(waiting_);
    return bytes;
}

void ScriptedPort::Receive(std::vector<std::uint8_t> bytes) {
    waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
    // The whole backlog counts, not just the new bytes: with a threshold of 8, receiving 5 bytes
    // is silent and 3 more raise the event. While the backlog stays that long, each further call
    // raises it again. A threshold of 0 turns this off.
    if (onComm_ && rThreshold_ > 0 && waiting_.size() >= static_cast<std::size_t>(rThreshold_)) {
        RaiseEvent(kEvReceive);
    }
}

void ScriptedPort::RaiseEvent(std::int16_t commEvent) {
    // Stored before the handler runs, since the handler can ask CommEvent() for it.
    commEvent_ = commEvent;
    if (onComm_) {
        onComm_();
    }
}

std::vector<std::string> ScriptedPort::LogOf(const std::string& prefix) const {
    std::vector<std::string> entries;
    for (const std::string& entry : log) {
        // Matches at position 0 only. The prefix "Input" also finds the "InputMode=" and
        // "InputLen=" entries.
        if (entry.rfind(prefix, 0) == 0) {
            entries.push_back(entry);
        }
    }
    return entries;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        if (!text.empty()) {
            text += ' ';
        }
        text += digits;
    }
    return text;
}

std::vector<std::uint8_t> Bytes(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(hex);
    std::string word;
    while (in >> word) {
        // The cast keeps the low 8 bits, so "1FF" gives FF; a word that doesn't start as a hex
        // number makes stoul throw.
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

}  // namespace kt7604::testing
