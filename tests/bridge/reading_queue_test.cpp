#include "bridge/reading_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt7604::bridge {
namespace {

OutMessage Numbered(int n) {
    return OutMessage{"t", std::to_string(n), {}};
}

// Hands over what the window allows, under message ids from `mid` up, and returns the
// payloads in order.
std::vector<std::string> HandAll(ReadingQueue& q, int& mid) {
    std::vector<std::string> out;
    while (const OutMessage* m = q.Front()) {
        out.push_back(m->payload);
        q.Handed(mid++);
    }
    return out;
}

TEST(ReadingQueue, KeepsOrderWithinTheBoundAndDropsTheOldestBeyondIt) {
    ReadingQueue q(5, 100);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_TRUE(q.Push(Numbered(n)));
    }
    EXPECT_FALSE(q.Push(Numbered(6)));
    EXPECT_FALSE(q.Push(Numbered(7)));
    EXPECT_EQ(q.dropped(), 2U);
    EXPECT_EQ(q.size(), 5U);
    int mid = 1;
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"3", "4", "5", "6", "7"}));
}

TEST(ReadingQueue, NoMoreThanTheWindowIsInFlightAndOnlyAcknowledgedReadingsLeave) {
    ReadingQueue q(100, 3);
    for (int n = 1; n <= 5; ++n) {
        q.Push(Numbered(n));
    }
    int mid = 10;
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(q.inFlight(), 3U);
    EXPECT_FALSE(q.Acknowledged(99)) << "not a reading in flight";
    // Acknowledged out of order: the middle one first.
    EXPECT_TRUE(q.Acknowledged(11));
    EXPECT_FALSE(q.Acknowledged(11)) << "only once";
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"4"}));
    EXPECT_TRUE(q.Acknowledged(10));
    EXPECT_TRUE(q.Acknowledged(12));
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"5"}));
    EXPECT_EQ(q.size(), 2U);
    EXPECT_EQ(q.delivered(), 3U);
}

TEST(ReadingQueue, WhatWasInFlightWhenTheConnectionWentIsHandedAgainFirstAndInOrder) {
    ReadingQueue q(100, 2);
    for (int n = 1; n <= 4; ++n) {
        q.Push(Numbered(n));
    }
    int mid = 1;
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(q.Acknowledged(1));
    q.ConnectionLost();
    EXPECT_EQ(q.inFlight(), 0U);
    q.Push(Numbered(5));
    EXPECT_FALSE(q.Acknowledged(2)) << "an acknowledgement of the old connection";
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"2", "3"}));
    EXPECT_TRUE(q.Acknowledged(3));
    EXPECT_TRUE(q.Acknowledged(4));
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(q.dropped(), 0U);
}

TEST(ReadingQueue, ABoundHitWhileReadingsAreInFlightKeepsTheWindowRight) {
    ReadingQueue q(3, 2);
    for (int n = 1; n <= 3; ++n) {
        q.Push(Numbered(n));
    }
    int mid = 1;
    EXPECT_EQ(HandAll(q, mid).size(), 2U);
    q.Push(Numbered(4));  // "1" goes, though in flight
    EXPECT_EQ(q.inFlight(), 1U);
    EXPECT_FALSE(q.Acknowledged(1));
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"3"}));
    EXPECT_TRUE(q.Acknowledged(2));
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"4"}));
}

}  // namespace
}  // namespace kt7604::bridge
