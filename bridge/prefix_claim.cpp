/*
 * Names the topics of the claim protocol, reads and writes its JSON, and decides from collected
 * messages which bridges stand in the way of a start. LookPatterns says what to subscribe to,
 * ClaimBoard::Take files each message under the prefix its topic belongs to, and MustAnswer then
 * lists the prefixes to wait for. Answered and ClaimAt give back what was filed. Nothing here
 * talks to the broker.
 */
#include "bridge/prefix_claim.h"

#include <nlohmann/json.hpp>

#include "bridge/topics.h"

namespace kt7604::bridge {
namespace {

constexpr std::string_view kClaimLevels = "/bridge/claim";
constexpr std::string_view kAvailabilityLevels = "/bridge/availability";
constexpr std::string_view kHereLevels = "/bridge/here";

}  // namespace

std::string ClaimTopic(const std::string& prefix) {
    return prefix + std::string(kClaimLevels);
}

std::string WhoTopic(const std::string& prefix) {
    return prefix + "/bridge/who";
}

std::string HereTopic(const std::string& prefix) {
    return prefix + std::string(kHereLevels);
}

std::string ClaimPayload(const Claim& claim) {
    nlohmann::ordered_json j;
    j["client_id"] = claim.clientId;
    j["host"] = claim.host;
    j["pid"] = claim.pid;
    return j.dump();
}

std::optional<Claim> ParseClaim(const std::string& payload) {
    // With exceptions off, text that is not JSON gives a discarded value, which is no object and
    // so fails the next check.
    const nlohmann::json j = nlohmann::json::parse(payload, nullptr, false);
    if (!j.is_object()) {
        return std::nullopt;
    }
    const auto id = j.find("client_id");
    const auto host = j.find("host");
    const auto pid = j.find("pid");
    if (id == j.end() || !id->is_string() || host == j.end() || !host->is_string()) {
        return std::nullopt;
    }
    Claim c;
    c.clientId = id->get<std::string>();
    c.host = host->get<std::string>();
    // The process id may be absent or of another type; the claim still counts, with pid 0.
    if (pid != j.end() && pid->is_number_integer()) {
        c.pid = pid->get<std::int64_t>();
    }
    return c;
}

// For "site" and "site/hall" the first four characters agree and the fifth of the longer is '/',
// so they overlap; in "site2" it is '2', so they do not.
bool PrefixesOverlap(const std::string& a, const std::string& b) {
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    return longer.compare(0, shorter.size(), shorter) == 0 &&
           (longer.size() == shorter.size() || longer[shorter.size()] == '/');
}

// For "a/b/c" this gives "a/b/c/#" and then the three topics each of "a" and "a/b", one round per
// slash.
std::vector<std::string> LookPatterns(const std::string& prefix) {
    std::vector<std::string> out{prefix + "/#"};
    for (std::size_t slash = prefix.find('/'); slash != std::string::npos;
         slash = prefix.find('/', slash + 1)) {
        const std::string above = prefix.substr(0, slash);
        out.push_back(ClaimTopic(above));
        out.push_back(above + std::string(kAvailabilityLevels));
        out.push_back(HereTopic(above));
    }
    return out;
}

void ClaimBoard::Take(const std::string& topic, const std::string& payload) {
    const auto under = [&](std::string_view levels) -> std::optional<std::string> {
        // A topic no longer than the suffix would leave an empty prefix, so it is passed over.
        if (topic.size() <= levels.size() || !topic.ends_with(levels)) {
            return std::nullopt;
        }
        std::string p = topic.substr(0, topic.size() - levels.size());
        return PrefixesOverlap(p, prefix_) ? std::optional<std::string>(std::move(p))
                                           : std::nullopt;
    };
    if (const auto p = under(kClaimLevels)) {
        // A payload that does not parse, an empty one included, clears the claim held for that
        // prefix; an answer, further down, is replaced only by one that parses.
        seen_[*p].claim = ParseClaim(payload);
    } else if (const auto p = under(kAvailabilityLevels)) {
        seen_[*p].availability = payload;
    } else if (const auto p = under(kHereLevels)) {
        if (auto c = ParseClaim(payload)) {
            seen_[*p].answer = std::move(c);
        }
    }
}

// The host is compared before the process is looked up, since a pid means something only on its
// own machine.
bool ClaimBoard::Own(const Claim& claim, ProcessAlive alive) const {
    return claim.clientId == self_.clientId && claim.host == self_.host &&
           (claim.pid == self_.pid || !alive(claim.pid));
}

std::vector<std::string> ClaimBoard::MustAnswer(ProcessAlive alive) const {
    std::vector<std::string> out;
    for (const auto& [prefix, seen] : seen_) {
        if (seen.availability != kOnline) {
            continue;  // stopped, or its last will said it died
        }
        // Without a claim only this bridge's own prefix counts: "site/hall" online but unclaimed
        // does not hold up a start at "site".
        if (seen.claim ? !Own(*seen.claim, alive) : prefix == prefix_) {
            out.push_back(prefix);
        }
    }
    return out;
}

std::optional<Claim> ClaimBoard::Answered(const std::string& prefix) const {
    const auto it = seen_.find(prefix);
    return it == seen_.end() ? std::nullopt : it->second.answer;
}

std::optional<Claim> ClaimBoard::ClaimAt(const std::string& prefix) const {
    const auto it = seen_.find(prefix);
    return it == seen_.end() ? std::nullopt : it->second.claim;
}

std::string RefusalText(const std::string& prefix, const std::string& other, const Claim& holder) {
    const std::string who = "the live bridge " + holder.clientId + " on " + holder.host;
    if (other == prefix) {
        return "topic prefix '" + prefix + "' is held by " + who;
    }
    return "topic prefix '" + prefix + "' overlaps '" + other + "' of " + who;
}

}  // namespace kt7604::bridge
