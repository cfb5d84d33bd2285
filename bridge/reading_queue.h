#pragma once
// Readings on their way to the broker, in the order they were taken. While the broker is away
// they wait here; the bound keeps memory in check, and when it is hit the oldest waiting
// reading goes and is counted, so the newest state always gets through.
//
// Handed over is not delivered: a message given to the MQTT client stays counted as in flight
// until the broker has acknowledged it (QoS 1), and no more than `window` are in flight at a
// time, so a long gap drains in order without flooding the client's own queue.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "bridge/line_schedule.h"

namespace kt7604::bridge {

struct OutMessage {
    std::string topic;
    std::string payload;
    SteadyClock::time_point queued{};
};

class ReadingQueue {
public:
    ReadingQueue(std::size_t limit, std::size_t window) : limit_(limit), window_(window) {}

    // Adds a message behind the others. False when the bound made the oldest waiting one go.
    bool Push(OutMessage message);

    // The next message to hand to the client, or nothing when none waits or the window is full.
    const OutMessage* Front() const;

    // The front message was handed over and is now in flight.
    void Handed();

    // The broker acknowledged one message in flight.
    void Acknowledged();

    // The connection went: what was in flight stays with the MQTT client, which sends it again
    // first on the next connection; the window starts empty then.
    void ConnectionLost() { inFlight_ = 0; }

    std::size_t waiting() const { return waiting_.size(); }
    std::size_t inFlight() const { return inFlight_; }
    std::uint64_t dropped() const { return dropped_; }
    std::uint64_t handed() const { return handed_; }
    std::size_t limit() const { return limit_; }

private:
    std::deque<OutMessage> waiting_;
    std::size_t limit_;
    std::size_t window_;
    std::size_t inFlight_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t handed_ = 0;
};

}  // namespace kt7604::bridge
