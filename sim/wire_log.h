#pragma once
// The --log output: each request and reply as hex with a wall-clock timestamp.

#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

namespace kt7604::sim {

class WireLog {
public:
    WireLog(bool enabled, std::ostream& out) : enabled_(enabled), out_(out) {}

    // "12:34:56.789 <tag> 01 03 00 00 00 05 85 C9"
    void Bytes(std::string_view tag, std::span<const std::uint8_t> bytes);
    // "12:34:56.789 <text>"
    void Note(std::string_view text);

private:
    void Stamp();

    bool enabled_;
    std::ostream& out_;
};

}  // namespace kt7604::sim
