/*
 * Takes a ReadingQueue through the life of its readings: they are pushed, handed over under
 * message ids until the window is full, and leave when acknowledged, refused or pushed out by a
 * bound. The tests play the broker by choosing which ids to acknowledge and when the connection
 * comes and goes. One `mid` counter runs through each test that hands over, so ids keep rising
 * across connections and follow from the order of hand-over.
 */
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
        // Copied before Handed, which moves Front on to the next reading.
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
    // False means that an older reading was dropped to make room, not that this one was turned
    // away: 6 and 7 are both handed over below.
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
    // Readings 1, 2 and 3 have the ids 10, 11 and 12. Acknowledging 11 frees one place, so just 4
    // follows, although 1 is still in flight.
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
    // Reading 2 goes back to waiting, ahead of 3, and its id 2 is forgotten. It is handed over
    // again under id 3.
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
    // The dropped reading has to give its place in the window back, or 3 could not be handed over
    // next to 2. Its late acknowledgement must not remove 2 instead.
    EXPECT_EQ(q.inFlight(), 1U);
    EXPECT_FALSE(q.Acknowledged(1));
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"3"}));
    EXPECT_TRUE(q.Acknowledged(2));
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"4"}));
}

TEST(ReadingQueue, TheBoundInBytesDropsTheOldestAsTheCountDoes) {
    // Room for three readings of this size, not four.
    const std::size_t each = ReadingQueue::BytesOf(Numbered(1));
    ReadingQueue q(100, 100, 3 * each + each / 2);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(q.Push(Numbered(n)));
    }
    EXPECT_FALSE(q.Push(Numbered(4)));
    EXPECT_EQ(q.dropped(), 1U);
    EXPECT_EQ(q.bytes(), 3 * each);
    // A bigger one pushes out as many as it needs.
    EXPECT_FALSE(q.Push(OutMessage{"t", std::string(each, 'x')}));
    // The big message weighs about two small ones, so 2 and 3 both go to fit it in beside 4, and
    // the count rises from 1 to 3.
    EXPECT_EQ(q.dropped(), 3U);
    int mid = 1;
    EXPECT_EQ(HandAll(q, mid), (std::vector<std::string>{"4", std::string(each, 'x')}));
}

TEST(ReadingQueue, AReadingThatFillsTheByteBoundExactlyIsKeptAndOneByteMoreIsNot) {
    const std::size_t each = ReadingQueue::BytesOf(Numbered(1));
    ReadingQueue exact(100, 100, 3 * each);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_TRUE(exact.Push(Numbered(n))) << n;
    }
    EXPECT_EQ(exact.bytes(), 3 * each);
    EXPECT_EQ(exact.dropped(), 0U);
    EXPECT_EQ(exact.size(), 3U);

    // With one byte less the third push no longer fits beside the first two, and reading 1 goes.
    ReadingQueue short1(100, 100, 3 * each - 1);
    for (int n = 1; n <= 3; ++n) {
        short1.Push(Numbered(n));
    }
    EXPECT_EQ(short1.dropped(), 1U);
    EXPECT_EQ(short1.size(), 2U);
}

TEST(ReadingQueue, WhoKeepsACopyHearsOfEveryReadingThatLeavesHoweverItLeaves) {
    ReadingQueue q(3, 2);
    std::vector<std::uint64_t> left;
    q.OnLeft([&](std::uint64_t seq) { left.push_back(seq); });
    for (int n = 1; n <= 4; ++n) {
        q.Push(Numbered(n));  // 4 pushes out 1
    }
    int mid = 1;
    HandAll(q, mid);                 // 2, 3
    ASSERT_TRUE(q.Acknowledged(2));  // 3
    q.Refused();                     // 4: not in flight, the next to hand
    // The queue numbers readings from 1 in the order of pushing, so each number equals its payload
    // here. Reading 2 is missing because it is still in flight.
    EXPECT_EQ(left, (std::vector<std::uint64_t>{1, 3, 4}));
    EXPECT_EQ(q.refused(), 1U);
    EXPECT_EQ(q.size(), 1U);
}

// A broker closes the connection on a message it will not take. Each row: what each
// connection did, in turn ('a': the first reading in flight was acknowledged; 'l': lost with
// readings in flight and none acknowledged; 'n': lost before anything was handed over), and
// what must come of it.
struct RefusalCase {
    const char* label;
    const char* connections;
    std::vector<std::string> handedOnLast;  // on the connection after the last one
    std::vector<std::string> refused;
};

class BrokerRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BrokerRefusal, TheReadingThatAloneKillsTheConnectionIsDroppedAndNoOtherIs) {
    const RefusalCase& c = GetParam();
    ReadingQueue q(100, 3);
    for (int n = 1; n <= 5; ++n) {
        q.Push(Numbered(n));
    }
    int mid = 1;
    std::vector<std::string> refused;
    for (const char* step = c.connections; *step; ++step) {
        q.Connected();
        if (*step != 'n') {
            HandAll(q, mid);
        }
        if (*step == 'a') {
            // The id of the oldest reading in flight. A lost connection leaves nothing in flight,
            // so the ids out now are the last ones HandAll gave: with `mid` at 4 and three in
            // flight, this is 1.
            ASSERT_TRUE(q.Acknowledged(mid - static_cast<int>(q.inFlight())));
        }
        const std::optional<OutMessage> dropped = q.ConnectionLost();
        if (dropped) {
            refused.push_back(dropped->payload);
        }
    }
    q.Connected();
    EXPECT_EQ(HandAll(q, mid), c.handedOnLast);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(q.refused(), c.refused.size());
}

// After one loss the oldest reading is sent alone, which is why "l" ends with just 1 handed over.
// Two more losses while it is alone drop it and open the window again, so "lll" ends with 2, 3 and
// 4. In "llal" reading 1 is acknowledged, and the last loss is the first one held against 2. In
// "lnlnn" only two losses had a reading in flight, so 1 is kept.
INSTANTIATE_TEST_SUITE_P(
    Connections, BrokerRefusal,
    ::testing::Values(RefusalCase{"OneLossIsAnOutage", "l", {"1"}, {}},
                      RefusalCase{"AloneTwiceMore", "lll", {"2", "3", "4"}, {"1"}},
                      RefusalCase{"AnAcknowledgementClearsIt", "llal", {"2"}, {}},
                      RefusalCase{"AcknowledgedEachTime", "aaaa", {"5"}, {}},
                      RefusalCase{"ALossBeforeAnyHandOverIsNoStrike", "lnlnn", {"1"}, {}},
                      RefusalCase{"TwoRefusedInTurn", "llllll", {"3", "4", "5"}, {"1", "2"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        return std::string(info.param.label);
    });

}  // namespace
}  // namespace kt7604::bridge
