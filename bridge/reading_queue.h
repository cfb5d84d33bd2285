#pragma once
// Readings on their way to the broker, in the order they were taken. A reading leaves the
// queue only when the broker has acknowledged it (QoS 1); while the broker is away readings
// wait here, and the bound keeps memory in check: when it is hit the oldest reading goes and
// is counted, so the newest state always gets through. The bound is a number of readings and
// a number of bytes, whichever is reached first.
//
// At most `window` readings are in flight (handed to the MQTT client, not yet acknowledged).
// They are always the oldest ones, so when the connection goes they are simply handed again,
// first and in order, on the next one: the broker sees every reading in the order taken, at
// worst one of them twice.
//
// Every reading has a sequence number, rising in the order taken; whoever keeps a copy (the
// spool on disk) is told through `left` when a reading leaves, delivered or dropped.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace kt7604::bridge {

struct OutMessage {
    std::string topic;
    std::string payload;
    std::uint64_t seq = 0;  // 0: the queue gives it the next number
};

class ReadingQueue {
public:
    ReadingQueue(std::size_t limit, std::size_t window, std::size_t byteLimit = 0)
        : limit_(limit), window_(window), byteLimit_(byteLimit) {}

    // Adds a message behind the others. False when the bound made the oldest one go.
    bool Push(OutMessage message);

    // The next message to hand to the client, or nothing when none waits or the window is full.
    const OutMessage* Front() const;

    // The front message was handed over under message id `mid` and is now in flight.
    void Handed(int mid);

    // The client refused the front message itself (not for want of a connection): it leaves,
    // counted, so that it never holds up the readings behind it.
    void Refused();

    // The broker acknowledged `mid`. False when it is not one of the readings in flight.
    bool Acknowledged(int mid);

    // A connection is up: what it acknowledges tells a refusing broker from a lost one.
    void Connected() { ackedOnConnection_ = false; }

    // The connection went: what was in flight is handed again, first, on the next one.
    // A broker refuses a message it will not take by closing the connection, which would
    // otherwise hold the queue for ever. So when a connection dies with readings in flight and
    // none of them acknowledged, the queue turns to probing: one reading at a time (the owner
    // hands it only once the connection has answered everything else it sent). When that
    // reading alone has died with the connection twice, it is the one refused: it leaves,
    // counted, and is returned. An acknowledgement ends the probing.
    std::optional<OutMessage> ConnectionLost();
    bool probing() const { return probing_; }

    // Readings not yet acknowledged, in flight or not.
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::size_t waiting() const { return entries_.size() - inFlight_; }
    std::size_t inFlight() const { return inFlight_; }
    std::uint64_t dropped() const { return dropped_; }
    std::uint64_t refused() const { return refused_; }
    std::uint64_t delivered() const { return delivered_; }
    std::size_t limit() const { return limit_; }
    std::size_t byteLimit() const { return byteLimit_; }
    // What the readings held take, counted as the spool's records of them.
    std::size_t bytes() const { return bytes_; }

    // Every reading held, oldest first.
    template <typename F>
    void ForEach(F&& f) const {
        for (const Entry& e : entries_) {
            f(e.message);
        }
    }
    // The readings held whose sequence number is above `seq`, oldest first.
    template <typename F>
    void ForEachAfter(std::uint64_t seq, F&& f) const {
        auto it =
            std::upper_bound(entries_.begin(), entries_.end(), seq,
                             [](std::uint64_t s, const Entry& e) { return s < e.message.seq; });
        for (; it != entries_.end(); ++it) {
            f(it->message);
        }
    }
    // The sequence number of the newest reading held, 0 when none is.
    std::uint64_t BackSeq() const { return entries_.empty() ? 0 : entries_.back().message.seq; }

    void OnLeft(std::function<void(std::uint64_t seq)> left) { left_ = std::move(left); }

    static std::size_t BytesOf(const OutMessage& m);

private:
    struct Entry {
        OutMessage message;
        int mid = -1;  // while in flight
    };
    void Leave(std::deque<Entry>::iterator it);

    // The entries in flight are always the first inFlight_ ones.
    std::deque<Entry> entries_;
    std::size_t limit_;
    std::size_t window_;
    std::size_t byteLimit_;
    std::size_t bytes_ = 0;
    std::size_t inFlight_ = 0;
    std::uint64_t nextSeq_ = 1;
    std::uint64_t dropped_ = 0;
    std::uint64_t refused_ = 0;
    std::uint64_t delivered_ = 0;
    bool ackedOnConnection_ = false;
    bool probing_ = false;  // one reading at a time, to find the one a broker refuses
    std::uint64_t probeSeq_ = 0;
    int strikes_ = 0;
    std::function<void(std::uint64_t)> left_;
};

}  // namespace kt7604::bridge
