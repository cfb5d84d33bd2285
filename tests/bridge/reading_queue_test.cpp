#include "bridge/reading_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt7604::bridge {
namespace {

OutMessage Numbered(int n) {
    return OutMessage{"t", std::to_string(n), {}};
}

// Hands over what the window allows and returns the payloads, in order.
std::vector<std::string> HandAll(ReadingQueue& q) {
    std::vector<std::string> out;
    while (const OutMessage* m = q.Front()) {
        out.push_back(m->payload);
        q.Handed();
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
    EXPECT_EQ(q.waiting(), 5U);
    EXPECT_EQ(HandAll(q), (std::vector<std::string>{"3", "4", "5", "6", "7"}));
}

TEST(ReadingQueue, NoMoreThanTheWindowIsInFlightUntilAcknowledged) {
    ReadingQueue q(100, 3);
    for (int n = 1; n <= 5; ++n) {
        q.Push(Numbered(n));
    }
    EXPECT_EQ(HandAll(q), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(q.inFlight(), 3U);
    q.Acknowledged();
    EXPECT_EQ(HandAll(q), (std::vector<std::string>{"4"}));
    q.Acknowledged();
    q.Acknowledged();
    EXPECT_EQ(HandAll(q), (std::vector<std::string>{"5"}));
    EXPECT_EQ(q.handed(), 5U);
    EXPECT_EQ(q.dropped(), 0U);
}

TEST(ReadingQueue, ALostConnectionOpensTheWindowWithoutLosingWhatWaits) {
    ReadingQueue q(100, 2);
    for (int n = 1; n <= 4; ++n) {
        q.Push(Numbered(n));
    }
    EXPECT_EQ(HandAll(q).size(), 2U);
    q.ConnectionLost();
    EXPECT_EQ(q.inFlight(), 0U);
    EXPECT_EQ(HandAll(q), (std::vector<std::string>{"3", "4"}));
}

}  // namespace
}  // namespace kt7604::bridge
