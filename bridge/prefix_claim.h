#pragma once
// One bridge per topic prefix on a broker. A bridge claims its prefix with a retained message
// at <prefix>/bridge/claim that names it (client id, host, process), and answers a question on
// <prefix>/bridge/who with its claim on <prefix>/bridge/here while it runs. A bridge about to
// start first looks, under an MQTT client id of its own and without a last will, at the claims
// and availability of its prefix and of every prefix above or below it in the topic tree
// (`site` and `site/hall` overlap), and takes the prefix only when no live bridge holds an
// overlapping one. This file holds the rules of that look; the look itself is ClaimLook's.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kt7604::bridge {

struct Claim {
    std::string clientId;
    std::string host;
    std::int64_t pid = 0;
};

// Where the claim, the question and the answer of the bridge at `prefix` go.
std::string ClaimTopic(const std::string& prefix);
std::string WhoTopic(const std::string& prefix);
std::string HereTopic(const std::string& prefix);

// The claim as the retained message holds it (JSON); nothing for a payload that is not one.
std::string ClaimPayload(const Claim& claim);
std::optional<Claim> ParseClaim(const std::string& payload);

// True when a bridge at `a` and one at `b` would share topics: the same prefix, or one a
// whole-level beginning of the other ("site" and "site/hall", not "site" and "site2").
bool PrefixesOverlap(const std::string& a, const std::string& b);

// What a look subscribes to: everything below the prefix (its own and nested bridges), and the
// claim, availability and answer topics of each prefix above it.
std::vector<std::string> LookPatterns(const std::string& prefix);

// Whether `pid` is a process that runs on this machine now.
using ProcessAlive = bool (*)(std::int64_t pid);

// What a look found, gathered from the messages it received.
class ClaimBoard {
public:
    ClaimBoard(std::string prefix, Claim self)
        : prefix_(std::move(prefix)), self_(std::move(self)) {}

    // A message that came during the look (retained ones when subscribing, answers after).
    void Take(const std::string& topic, const std::string& payload);

    // The overlapping prefixes whose bridges may be live and must answer before this one may
    // start: a claim there that is not this bridge's own left behind, with its availability
    // online, or this prefix online with no claim at all. This bridge's own claim (its client
    // id and host, its process gone or itself) is taken back at once.
    std::vector<std::string> MustAnswer(ProcessAlive alive) const;

    // The live bridge that answered for `prefix`, if one did.
    std::optional<Claim> Answered(const std::string& prefix) const;

    // The claim found at `prefix`, if any.
    std::optional<Claim> ClaimAt(const std::string& prefix) const;

    const std::string& prefix() const { return prefix_; }

private:
    struct Seen {
        std::optional<Claim> claim;
        std::string availability;
        std::optional<Claim> answer;
    };
    bool Own(const Claim& claim, ProcessAlive alive) const;

    std::string prefix_;
    Claim self_;
    std::map<std::string, Seen> seen_;
};

// The words of a refusal: "topic prefix 'site' is held by the live bridge <id> on <host>" or,
// for a nested one, "... overlaps 'site/hall' of the live bridge ...".
std::string RefusalText(const std::string& prefix, const std::string& other, const Claim& holder);

}  // namespace kt7604::bridge
