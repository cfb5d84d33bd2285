// The rules of one bridge per prefix, apart from any broker: which prefixes overlap, and which
// bridges a look must hear from before it may start.

#include "bridge/prefix_claim.h"

#include <gtest/gtest.h>

namespace kt7604::bridge {
namespace {

struct OverlapCase {
    const char* a;
    const char* b;
    bool overlap;
};

class Overlaps : public ::testing::TestWithParam<OverlapCase> {};

// Each pair is tried both ways round, since it must not matter which of two bridges has the
// shorter prefix.
TEST_P(Overlaps, ByWholeTopicLevelsOnly) {
    EXPECT_EQ(PrefixesOverlap(GetParam().a, GetParam().b), GetParam().overlap);
    EXPECT_EQ(PrefixesOverlap(GetParam().b, GetParam().a), GetParam().overlap);
}

// A prefix covers another only if it ends where a level of the other ends: `site` covers
// `site/hall`, but `site2` and `site/hallway` merely go on from the same letters, and `site/annex`
// is a neighbour.
INSTANTIATE_TEST_SUITE_P(Prefixes, Overlaps,
                         ::testing::Values(OverlapCase{"site", "site", true},
                                           OverlapCase{"site", "site/hall", true},
                                           OverlapCase{"a/b", "a/b/c/d", true},
                                           OverlapCase{"site", "site2", false},
                                           OverlapCase{"site/hall", "site/hallway", false},
                                           OverlapCase{"site/hall", "site/annex", false}));

// Handed to MustAnswer as its process check, so the results do not hang on which processes the
// test machine runs. Pid 7 counts as dead here.
bool Alive(std::int64_t pid) {
    return pid == 100;  // the one process that runs, in these cases
}

struct BoardCase {
    const char* name;
    const char* claim;  // at site/bridge/claim ("" as a released claim leaves it); null: none
    const char* availability;
    bool mustAnswer;
};

class Board : public ::testing::TestWithParam<BoardCase> {};

TEST_P(Board, AsksOnlyWhoMayBeLiveAndIsNotThisBridge) {
    ClaimBoard board("site", Claim{"hall", "host-a", 200});
    if (GetParam().claim) {
        board.Take("site/bridge/claim", GetParam().claim);
    }
    board.Take("site/bridge/availability", GetParam().availability);
    // What comes back is the prefix to question, not the client id of its bridge.
    EXPECT_EQ(board.MustAnswer(&Alive), GetParam().mustAnswer ? std::vector<std::string>{"site"}
                                                              : std::vector<std::string>{});
}

// The board's own claim is hall on host-a with pid 200. A process check can only speak for its own
// host: pid 7 on host-a is found dead and nobody is asked, while the same id and pid on host-b
// must be asked. Pid 100 runs and is not 200, so it is another bridge under the same id. Without a
// claim to judge by, `online` alone is enough for a question at the board's own prefix.
INSTANTIATE_TEST_SUITE_P(
    Claims, Board,
    ::testing::Values(BoardCase{"OwnLeftByADeadProcess",
                                R"({"client_id":"hall","host":"host-a","pid":7})", "online", false},
                      BoardCase{"OwnIdButAnotherLiveProcess",
                                R"({"client_id":"hall","host":"host-a","pid":100})", "online",
                                true},
                      BoardCase{"SameIdOnAnotherHost",
                                R"({"client_id":"hall","host":"host-b","pid":7})", "online", true},
                      BoardCase{"AnotherBridgeOnline",
                                R"({"client_id":"x","host":"host-b","pid":7})", "online", true},
                      BoardCase{"AnotherBridgeOffline",
                                R"({"client_id":"x","host":"host-b","pid":7})", "offline", false},
                      BoardCase{"OnlineWithoutAClaim", nullptr, "online", true},
                      BoardCase{"ReleasedClaimOnline", "", "online", true},
                      BoardCase{"NothingThere", nullptr, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Board, ANestedPrefixCountsOnlyWithAClaimAndAnAnswerNamesItsBridge) {
    ClaimBoard board("site", Claim{"hall", "host-a", 200});
    // A station whose topic level is "bridge" looks like a bridge's availability: no claim, no
    // question.
    board.Take("site/hall/bridge/availability", "online");
    EXPECT_TRUE(board.MustAnswer(&Alive).empty());
    board.Take("site/hall/bridge/claim", R"({"client_id":"x","host":"host-b","pid":7})");
    // The claim came after the availability, so the board has to keep the earlier `online` until a
    // claim gives it weight.
    EXPECT_EQ(board.MustAnswer(&Alive), std::vector<std::string>{"site/hall"});
    // Unrelated prefixes are not taken in at all.
    board.Take("sitex/bridge/claim", R"({"client_id":"y","host":"host-c","pid":7})");
    board.Take("sitex/bridge/availability", "online");
    EXPECT_EQ(board.MustAnswer(&Alive), std::vector<std::string>{"site/hall"});
    // Having to be asked is not yet an answer; the message on `here` makes it one.
    EXPECT_FALSE(board.Answered("site/hall"));
    board.Take("site/hall/bridge/here", R"({"client_id":"x","host":"host-b","pid":7})");
    ASSERT_TRUE(board.Answered("site/hall"));
    // The bridge and host named in the refusal are taken from the answer.
    EXPECT_EQ(RefusalText("site", "site/hall", *board.Answered("site/hall")),
              "topic prefix 'site' overlaps 'site/hall' of the live bridge x on host-b");
}

}  // namespace
}  // namespace kt7604::bridge
