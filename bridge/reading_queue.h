#pragma once
// Readings on their way to the broker, in the order they were taken. A reading leaves the
// queue only when the broker has acknowledged it (QoS 1); while the broker is away readings
// wait here, and the bound keeps memory in check: when it is hit the oldest reading goes and
// is counted, so the newest state always gets through.
//
// At most `window` readings are in flight (handed to the MQTT client, not yet acknowledged).
// They are always the oldest ones, so when the connection goes they are simply handed again,
// first and in order, on the next one: the broker sees every reading in the order taken, at
// worst one of them twice.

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

    // Adds a message behind the others. False when the bound made the oldest one go.
    bool Push(OutMessage message);

    // The next message to hand to the client, or nothing when none waits or the window is full.
    const OutMessage* Front() const;

    // The front message was handed over under message id `mid` and is now in flight.
    void Handed(int mid);

    // The broker acknowledged `mid`. False when it is not one of the readings in flight.
    bool Acknowledged(int mid);

    // The connection went: what was in flight is handed again, first, on the next one.
    void ConnectionLost();

    // Readings not yet acknowledged, in flight or not.
    std::size_t size() const { return entries_.size(); }
    std::size_t waiting() const { return entries_.size() - inFlight_; }
    std::size_t inFlight() const { return inFlight_; }
    std::uint64_t dropped() const { return dropped_; }
    std::uint64_t delivered() const { return delivered_; }
    std::size_t limit() const { return limit_; }

private:
    struct Entry {
        OutMessage message;
        int mid = -1;  // while in flight
    };

    // The entries in flight are always the first inFlight_ ones.
    std::deque<Entry> entries_;
    std::size_t limit_;
    std::size_t window_;
    std::size_t inFlight_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t delivered_ = 0;
};

}  // namespace kt7604::bridge
