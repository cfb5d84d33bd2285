// Stations served in turn: the next only when the previous one is done, a stop ends the round.

#include "commands/in_turn.h"

#include <gtest/gtest.h>

#include <functional>

namespace kt7604::commands {
namespace {

// The turns are kept rather than answered inside the handler, so the test decides when a station
// is done.
TEST(InTurn, TheNextStationStartsOnlyWhenThePreviousIsDone) {
    std::vector<int> started;
    std::vector<Turn> turns;
    std::optional<bool> finished;
    InTurn(
        {4, 2, 9},
        [&](int station, std::size_t index, Turn turn) {
            // `started` has not grown yet, so its size is the position in the list: 0, 1, 2.
            EXPECT_EQ(index, started.size());
            started.push_back(station);
            turns.push_back(std::move(turn));
        },
        [&](bool all) { finished = all; });
    EXPECT_EQ(started, std::vector<int>{4});
    turns[0].next();
    turns[0].next();  // a second call moves nothing
    EXPECT_EQ(started, (std::vector<int>{4, 2}));
    turns[1].next();
    // Two of three are done here; station 9 has started but still holds its turn.
    EXPECT_FALSE(finished);
    turns[2].next();
    EXPECT_EQ(started, (std::vector<int>{4, 2, 9}));
    ASSERT_TRUE(finished);
    EXPECT_TRUE(*finished);
}

TEST(InTurn, AStopEndsTheRoundWhereItIs) {
    std::vector<int> started;
    std::optional<bool> finished;
    int finishedCalls = 0;
    // Here the handler ends its turn before it returns, so the following station starts from
    // within that call. Station 3 must not start after the stop at 2.
    InTurn(
        {1, 2, 3},
        [&](int station, std::size_t, Turn turn) {
            started.push_back(station);
            station == 2 ? turn.stop() : turn.next();
        },
        [&](bool all) {
            finished = all;
            ++finishedCalls;
        });
    EXPECT_EQ(started, (std::vector<int>{1, 2}));
    ASSERT_TRUE(finished);
    EXPECT_FALSE(*finished);
    EXPECT_EQ(finishedCalls, 1);
}

// With no station to stop the round, it counts as complete: true, not false.
TEST(InTurn, AnEmptyListFinishesAtOnce) {
    std::optional<bool> finished;
    InTurn(
        {}, [](int, std::size_t, Turn) { FAIL(); }, [&](bool all) { finished = all; });
    ASSERT_TRUE(finished);
    EXPECT_TRUE(*finished);
}

}  // namespace
}  // namespace kt7604::commands
